// What opens and closes every command buffer, so that each starts from the state in which the one before it ended.
#include "driver/hwl/device_profiler.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/memory/stream/chunk_manager.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// Flat takes one fixed bound that ignores the bindings, while Counted adds up the parts that the
// requested modes will write. A setting with any other value reserves nothing beyond the queries'
// room.
enum class ReserveMode : u32 { Flat, Counted };

constexpr StreamModes kStateModes = {StreamMode::Graphics, StreamMode::Registers, StreamMode::Compute};
constexpr StreamRoom kStateControlRoom{{3}};
constexpr StreamRoom kPredicationRoom{{3}, 2};
constexpr StreamRoom kEventRoom{{kEventDwords}};

// Bounds on what EmitInitialState writes.
constexpr StreamRoom kInitialStateRoom{{1024, 1024}, 512};

// What one bound view or target may name: a texture its memory, its fragment mask with the clear mask that it reads,
// and its metadata; a colour target its memory and three metadata surfaces; a depth view its memory and its
// hierarchical depth.
constexpr u32 kViewReferences = 4, kColorTargetReferences = 4, kDepthViewReferences = 2;

// Counts slots rather than views: a null slot within a stage's count is included, though
// ReferenceStageViews skips it, so the sum is an upper bound.
u32 GraphicsViewCount(const BindingState& bindings) {
  u32 count = 0;
  for (const StageCode stage : kStagesInPipelineOrder) count += bindings.Stage(stage).resourceViews.count;
  return count;
}

// A new buffer lists again every allocation that the bound views, targets and buffers name.
StreamRoom BoundReferenceRoom(const BindingState& bindings, StreamModes modes) {
  // With graphics alone, 10 shader views, 1 colour target, 3 vertex buffers and no compute access
  // views give 40 + 4 + 2 + 3 + 1 = 50 references. The depth view's 2 are counted even when none
  // is bound.
  u32 references = 0;
  if (modes.Has(StreamMode::Graphics)) {
    references += GraphicsViewCount(bindings) * kViewReferences + bindings.computeUavs.count +
                  bindings.renderTargets.count * kColorTargetReferences + kDepthViewReferences +
                  bindings.vertexBuffers.count + 1;
  }
  // When both modes are set the compute access views count twice, because the graphics and the
  // compute preamble each list them.
  if (modes.Has(StreamMode::Compute)) {
    references += bindings.Stage(StageCode::Compute).resourceViews.count * kViewReferences + bindings.computeUavs.count;
  }
  return {.entries = references * HwlCmdBuffer::kReferenceEntries};
}

// PreambleRoom and WriteRegisterPreamble both ask this, so that the large initial-state room is
// reserved whenever the state may be written out again.
bool RewritesState(const SettingsBlock& settings) {
  return StateShadowing(settings.stateShadowingMode) == StateShadowing::Rewrite;
}

StreamRoom FlatRoom(const SettingsBlock& settings) {
  return {{1024, settings.constantRamEnable ? 1024u : 0, settings.constantEnginePreambleEnable ? 16u : 0}, 1024};
}

}  // namespace

// Opens a buffer. All the room is reserved before the first packet, and when the reservation hands
// back something that is not empty the function returns false with nothing written. State control
// comes first, ahead of the shadow loads that the later preambles make.
bool HwlDevice::PrepareSubStreams(CmdStream& anyStream, StreamModes modes, StreamRoom room) {
  HwlCmdBuffer& stream = HwlCmdBuffer::From(anyStream);
  room += PreambleRoom(modes);
  if (!stream.ReserveAllSubStreams(room).Empty()) return false;

  if (modes.HasAny(kStateModes)) WriteStateControl(stream, modes);
  if (modes.Has(StreamMode::Graphics)) WriteGraphicsPreamble(stream);
  if (modes.Has(StreamMode::Registers)) WriteRegisterPreamble(stream);
  if (modes.Has(StreamMode::Compute)) WriteComputePreamble(stream);
  if (modes.Has(StreamMode::Queries)) WriteQueryBeginSegments();
  // The buffer is announced to the profiling session before its counters restart; OnStreamPreamble
  // undoes this in the opposite order, pausing first and ending the buffer after.
  if (activeSession_) {
    if (modes.Has(StreamMode::Queries)) {
      ++profiledBuffers_;
      activeSession_->OnBufferBegin(stream);
    }
    if (modes.Has(StreamMode::Profiler)) activeSession_->OnRestart(stream);
  }
  return true;
}

// The closing half of the pair with PrepareSubStreams: what is saved or stopped here under a mode
// is what the preamble of the next buffer restores or starts under the same mode.
void HwlDevice::OnStreamPreamble(CmdStream& anyStream, StreamModes modes) {
  HwlCmdBuffer& stream = HwlCmdBuffer::From(anyStream);
  // The active queries' counts of this buffer end before its statistics stop.
  if (modes.Has(StreamMode::Queries)) WriteQueryEndSegments();
  // The counters stop before they are read.
  if (activeSession_ && modes.Has(StreamMode::Profiler)) activeSession_->OnPause(stream);
  if (activeSession_ && modes.Has(StreamMode::Queries)) activeSession_->OnBufferEnd(stream);
  // The filled sizes saved here are those that WriteRegisterPreamble loads again, and its start
  // event is matched by this stop.
  if (modes.Has(StreamMode::Registers)) {
    stream.WriteEventWrite(Event::StopStatistics);
    streamOutput_.SaveFilledSizes();
  }
  // The dump and the counter save must reach the ending buffer, since WriteGraphicsPreamble loads
  // the resource table and restores the counters at the head of the next one.
  if (modes.Has(StreamMode::Graphics)) {
    resourceTable_.DumpAll();
    uavCounters_.SaveAll();
    initialState_.OnPreamblesInvalidated();
  }
  if (modes.Has(StreamMode::Compute)) stream.WriteEventWrite(Event::StopStatistics);
}

// A flush in the middle of a preamble would leave the next buffer with half of it.
StreamRoom HwlDevice::PreambleRoom(StreamModes modes) const {
  // Any packet or reference added to a preamble needs its room added here under the same mode, or
  // the counted sum falls short. The queries' room goes in before the reserve mode is looked at,
  // so every mode has it.
  StreamRoom room;
  if (modes.Has(StreamMode::Queries)) room += queryBeginRoom_;
  const auto reserveMode = ReserveMode(Settings().preambleReserveMode);
  if (reserveMode != ReserveMode::Counted) {
    if (reserveMode == ReserveMode::Flat) room += FlatRoom(Settings());
    return room;
  }

  const auto add = [&room](std::initializer_list<StreamRoom> parts) {
    for (const StreamRoom& part : parts) room += part;
  };
  // The graphics and the compute preamble each list constant buffers and pipeline programs, so
  // this part is added once for each of the two modes.
  const StreamRoom references{.entries = constantBuffers_.ReferenceEntries() + HwlPipelineManager::kReferenceEntries};
  // One call covers both kinds of binding, as BoundReferenceRoom tests the modes itself; for
  // registers alone it adds no entries.
  if (modes.HasAny(kStateModes)) add({kStateControlRoom, BoundReferenceRoom(Bindings(), modes)});
  if (modes.Has(StreamMode::Graphics)) {
    add({references, InteropRoom(), HwlStreamOutput::kReferenceRoom, HwlBorderColorTable::kReferenceRoom,
         uavCounters_.RestoreAllRoom(), resourceTable_.LoadRoom(), HwlRegisterShadow::kConfigLoadRoom,
         initialState_.ArrayRegisterRoom()});
  }
  if (modes.Has(StreamMode::Registers)) {
    // These parts are counted whether or not the register shadow is in use, which makes the sum a
    // bound and not an exact size.
    add({HwlRegisterShadow::kStateLoadRoom, HwlInputAssembly::kEmitRoom, HwlPipelineManager::kPrimitiveStateRoom,
         kPredicationRoom, HwlStreamOutput::kLoadRoom, kEventRoom});
    if (RewritesState(Settings())) add({kInitialStateRoom});
  }
  if (modes.Has(StreamMode::Compute)) {
    add({references, InteropRoom(), HwlRegisterShadow::kComputeLoadRoom, HwlInitialStateImage::kUnitMaskRoom,
         kEventRoom});
  }
  return room;
}

// With shadowing on, alwaysLoadShadows off and no load pending, updatesLoads is false and the load
// selection is left as it was. A pending load, or shadowing being off, makes it true. Shadow
// updates are turned off as soon as the modes include compute, even beside graphics.
void HwlDevice::WriteStateControl(HwlCmdBuffer& stream, StreamModes modes) {
  const bool wasAway = stream.TakePendingStateLoad();
  stream.WriteStateControl({.updatesLoads = wasAway || !UsesRegisterShadow(Settings()) || Settings().alwaysLoadShadows,
                            .loads = registerShadow_.Kinds().Bits(),
                            .updatesShadows = !modes.Has(StreamMode::Compute),
                            .shadows = registerShadow_.Kinds().Bits()});
}

// References are listed first, then counters and resource tables are brought back. The config
// loads and array registers at the end apply only with a register shadow, so nothing that every
// configuration needs may be placed after the early return.
void HwlDevice::WriteGraphicsPreamble(HwlCmdBuffer& stream) {
  for (const StageCode stage : kStagesInPipelineOrder) ReferenceStageViews(stream, stage);
  ReferenceComputeUavs(stream);
  ReferenceBoundOutputs();
  for (StageCode stage : kStagesInPipelineOrder) constantBuffers_.AddReferences(stream, stage);
  inputAssembly_.AddReferences(stream);
  streamOutput_.AddReferences();
  pipelines_.AddGraphicsReferences();
  borderColors_.AddReference();
  EmitInteropRefs(stream);
  uavCounters_.RestoreAll();
  resourceTable_.LoadAll();
  if (!UsesRegisterShadow(Settings())) return;
  registerShadow_.WriteConfigLoads();
  initialState_.EmitArrayRegisters();
}

// Each array's first allocation is listed where it is still alive; the fence value goes to the kernel in two records,
// its high half first.
void HwlDevice::EmitInteropRefs(HwlCmdBuffer& stream) {
  const SubmitCaptureRegionArgs& interop = computeMode_.allocations;
  for (const u64 handle : {interop.first[0], interop.second[0]}) {
    (void)Memory().Handles().With(handle, [&stream](GpuAllocation& allocation) {
      stream.AddAllocationReference(&allocation, {.kind = ReferenceKind::InteropAllocation});
    });
  }
  // A fence of 0 means there is none. The address field carries half of the value, not an address:
  // 0x0000000500000007 is sent as 5 with the high code, then 7 with the low code, both without an
  // allocation.
  const u64 fence = computeMode_.interopFence;
  if (fence == 0) return;
  constexpr u32 kFenceHighCode = 0x2AC04, kFenceLowCode = 0x2AC03;
  CmdStreamChunkManager& chunks = stream.Chunks();
  (void)chunks.AddAllocationEntry(
      nullptr, {.kind = ReferenceKind::InteropFence, .address = High32(fence), .driverFlags = kFenceHighCode});
  (void)chunks.AddAllocationEntry(
      nullptr, {.kind = ReferenceKind::InteropFence, .address = Low32(fence), .driverFlags = kFenceLowCode});
}

StreamRoom HwlDevice::InteropRoom() const {
  const SubmitCaptureRegionArgs& interop = computeMode_.allocations;
  constexpr u32 kFenceRecords = 2;
  // Follows the conditions of EmitInteropRefs: one handle and a fence make 1 + 0 + 2 = 3
  // references. A handle whose allocation has gone still counts, which only leaves room over.
  const u32 references =
      (interop.first[0] != 0) + (interop.second[0] != 0) + (computeMode_.interopFence != 0 ? kFenceRecords : 0);
  return {.entries = references * HwlCmdBuffer::kReferenceEntries};
}

// What only packets set is in no shadow.
void HwlDevice::WriteRegisterPreamble(HwlCmdBuffer& stream) {
  // The shadow takes precedence over rewriting. If neither applies, no register state is restored
  // here, and only predication, the filled sizes and the statistics event follow.
  if (UsesRegisterShadow(Settings())) {
    registerShadow_.WriteStateLoads();
    inputAssembly_.Emit();
    pipelines_.WritePrimitiveState();
  } else if (RewritesState(Settings())) {
    EmitInitialState();
  }
  // Predication is cleared on each path, so a predicate left by the previous buffer does not carry
  // over into this one.
  stream.SetPredicated(false);
  stream.SetPredication({}, nullptr);
  streamOutput_.LoadFilledSizes();
  stream.WriteEventWrite(Event::StartStatistics);
}

// Unlike the graphics preamble, this one asks for its register load without testing the shadow
// setting. The start event pairs with the stop that OnStreamPreamble writes for compute.
void HwlDevice::WriteComputePreamble(HwlCmdBuffer& stream) {
  ReferenceStageViews(stream, StageCode::Compute);
  ReferenceComputeUavs(stream);
  constantBuffers_.AddReferences(stream, StageCode::Compute);
  pipelines_.AddComputeReferences(stream);
  EmitInteropRefs(stream);
  registerShadow_.WriteComputeLoad(stream);
  initialState_.EmitComputeUnitMasks(stream);
  stream.WriteEventWrite(Event::StartStatistics);
}

// Bound tables may have holes, so null views are skipped, but the slot number passed on is still
// the view's own position in the table.
void HwlDevice::ReferenceStageViews(CmdStream& stream, StageCode stage) {
  const std::span<ViewObject* const> views = Bindings().Stage(stage).resourceViews.Used();
  for (u32 slot = 0; slot < views.size(); ++slot) {
    if (views[slot]) static_cast<HwlShaderView*>(views[slot])->AddReferences(stream, stage, slot);
  }
}

void HwlDevice::ReferenceComputeUavs(CmdStream& stream) {
  const std::span<ViewObject* const> views = Bindings().computeUavs.Used();
  for (u32 slot = 0; slot < views.size(); ++slot) {
    if (views[slot]) static_cast<HwlShaderView*>(views[slot])->AddReferences(stream, StageCode::Compute, slot);
  }
}

// The output merger's access views are the pixel stage's.
void HwlDevice::ReferenceBoundOutputs() {
  // A render target slot may hold either a colour target or an access view. The type test must
  // come before the cast, since the two are different classes. An access view is listed under its
  // slot number among the targets.
  const BindingState& bindings = Bindings();
  const std::span<ViewObject* const> outputs = bindings.renderTargets.Used();
  for (u32 slot = 0; slot < outputs.size(); ++slot) {
    ViewObject* view = outputs[slot];
    if (!view) continue;
    if (view->IsUnorderedAccess()) {
      static_cast<HwlShaderView*>(view)->AddReferences(MainStream(), StageCode::Pixel, slot);
    } else {
      static_cast<HwlColorTargetView*>(view)->AddAllReferences();
    }
  }
  if (auto* depth = static_cast<HwlDepthStencilView*>(bindings.depthStencilView)) depth->AddAllReferences();
}

// Writes the whole state again from what the device holds. The initial state goes out before the
// viewports, scissors and bound objects, so that where both set a register the bound value is the
// one that stays. Everything written here has to fit in kInitialStateRoom.
void HwlDevice::EmitInitialState() {
  HwlCmdBuffer& stream = Commands();
  inputAssembly_.ResetAll();
  pipelines_.ReemitAll();
  initialState_.Emit();
  viewports_.WriteAll();
  scissors_.WriteAll(stream);
  streamOutput_.WriteAll();
  constantBuffers_.CommitAll();
  borderColors_.WriteBase();
  EmitBoundOutputs(stream);
  rasterState_.WriteAll(stream);
}

// The targets were bound before, so the biases that binding hands back are the device's own already.
void HwlDevice::EmitBoundOutputs(HwlCmdBuffer& stream) {
  // An unbound rasteriser, blend or depth object is skipped, and this function writes nothing in
  // its place.
  const BindingState& bindings = Bindings();
  WriteDepthStencilState();
  if (const auto* rasterizer = static_cast<const HwlRasterizerState*>(bindings.rasterizerState))
    rasterizer->WriteRegisters(stream, clipControl_);
  if (const auto* blend = static_cast<const HwlBlendState*>(bindings.blendState)) blend->WriteRegisters(stream);
  // Null targets go first and the bound ones after them, so a real target replaces the null one in
  // its slot. After the opposite order the null writes could undo the bindings.
  WriteNullTargets(stream);
  if (auto* depth = static_cast<HwlDepthStencilView*>(bindings.depthStencilView))
    (void)depth->Bind(polygonOffsetScale_);
  // A slot that holds an access view is passed over here, as that view is not a colour target and
  // must not be cast to one.
  for (u32 slot = 0; slot < bindings.renderTargets.count; ++slot) {
    ViewObject* view = bindings.renderTargets.slots[slot];
    if (view && !view->IsUnorderedAccess()) (void)static_cast<HwlColorTargetView*>(view)->Bind(slot, colorBias_);
  }
}

}  // namespace qor
