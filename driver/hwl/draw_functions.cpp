// The draw and dispatch packets, with what each draw must write before them.
#include "driver/hwl/draw_functions.h"

#include "driver/device/resource.h"
#include "driver/device/view_object.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/pipeline/stage_registers.h"
#include "driver/hwl/subresource_location.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// What every draw writes besides its packet: the two user-data values, the constant-engine handshake and the
// instance count.
constexpr u32 kCommonDwords = 9;
constexpr u32 kDrawDwords = kCommonDwords + 13;
constexpr u32 kIndexedDrawDwords = kCommonDwords + 15;
constexpr u32 kDrawAutoDwords = kCommonDwords + 25;
constexpr u32 kIndirectDrawDwords = kCommonDwords + 13;
constexpr u32 kDispatchDwords = kCommonDwords;
constexpr u32 kIndirectDispatchDwords = kCommonDwords + 2;
constexpr u32 kComputeModeDispatchDwords = 5;
constexpr u32 kComputeModeIndirectDwords = 7;
constexpr u32 kArgumentEntries = 2;
// The constant engine's half of the handshake.
constexpr u32 kConstantEngineDwords = 2;

constexpr u32 kDrawArguments = 16, kIndexedDrawArguments = 20, kDispatchArguments = 12;

HwlDevice& Hwl(CoreDevice& device) { return static_cast<HwlDevice&>(device); }

HwlCmdBuffer& ComputeStream(HwlDevice& device) { return HwlCmdBuffer::From(*device.Stream(EngineType::Compute)); }

// The constant engine may run ahead of the draw engine only by the tables that this draw does not read yet.
void WaitForConstantEngine(HwlCmdBuffer& stream) {
  if (!stream.HasConstantEngine()) return;
  stream.WriteConstEngineCounter();
  stream.WaitConstEngineCounter();
}

// Room in both engines' sub-streams: the constant engine's first, so that its reservation cannot flush the other.
void ReserveDraw(HwlCmdBuffer& stream, u32 dwords, u32 entries) {
  if (stream.HasConstantEngine()) stream.Reserve(kConstantEngineDwords, 0, SubStream::Constant);
  stream.ReserveWithPredication(dwords, entries);
}

DrawShape ShapeOf(HwlDevice& device, u32 count, u32 instances, bool indirect) {
  const HwlPipelineManager& pipelines = device.Pipelines();
  return {.vertexCount = count,
          .instanceCount = instances,
          .indirect = indirect,
          .hasGeometryShader = device.Bindings().Stage(StageCode::Geometry).shader != nullptr,
          .switchesAtEndOfInstance = pipelines.SwitchesAtEndOfInstance(),
          .primitivesPerGroup = pipelines.PrimitivesPerGroup()};
}

// Without a state tracker nothing else orders GPU writes to one resource. Before a draw or dispatch writes an output
// whose resource an access view writes or wrote since it was last made coherent, those writes are made visible.
template <typename Slots>
void SynchroniseWrittenOutputs(const Slots& slots, u64 written, bool onlyWrittenResources) {
  for (u32 slot = 0; slot < slots.count && (written >> slot) != 0; ++slot) {
    const ViewObject* view = slots.slots[slot];
    if (!view || ExtractBits(written, slot, 1) == 0) continue;
    Resource& resource = view->GetResource();
    const bool accessViewWrites =
        resource.OutputBindings() != 0 || resource.StateFlags().Has(ResourceStateFlag::WrittenSinceSync);
    if (!onlyWrittenResources || accessViewWrites) view->SynchroniseWrites();
  }
}

// The colour targets that the pixel program exports to and the output-merger slots whose UAVs a graphics program
// writes.
void MarkTargetsWritten(HwlDevice& device) {
  const HwlPipelineManager& pipelines = device.Pipelines();
  const u64 written = pipelines.GetPsOutputMask() | pipelines.GetStageFeatureMask();
  if (written != 0) SynchroniseWrittenOutputs(device.Bindings().renderTargets, written, true);
}

void MarkComputeUavsWritten(HwlDevice& device) {
  const u64 written = device.Pipelines().GetComputeUavMask();
  if (written != 0) SynchroniseWrittenOutputs(device.Bindings().computeUavs, written, false);
}

// Before any draw's packets: the bound targets learn that the draw writes them, and the variant steps in.
void PrepareDraw(HwlDevice& device, u32 count, u32 instances, bool indirect) {
  if (!device.StateTracker()) MarkTargetsWritten(device);
  device.OnDrawStateWritten(ShapeOf(device, count, instances, indirect));
}

// Before a dispatch's packets.
void PrepareDispatch(HwlDevice& device, u32 threadsPerGroup) {
  if (!device.StateTracker()) MarkComputeUavsWritten(device);
  device.BeforeDispatch(threadsPerGroup);
}

void WriteDrawUserData(HwlDevice& device, u32 baseVertex, u32 startInstance) {
  HwlCmdBuffer& stream = device.Commands();
  const ShReg first = device.Pipelines().BaseVertexRegister();
  stream.SetShReg(first, baseVertex);
  stream.SetShReg(first + 1, startInstance);
}

// Whether the hardware may reset its primitive groups itself in this configuration.
bool HasResetControl(const SettingsBlock& settings) {
  return settings.newPacketSet && settings.engineCount == kEnginesWithReset;
}

void WriteResetBit(HwlDevice& device, bool reset) {
  u32& shadow = device.RasterState().restartEnable;
  if ((shadow & 1) == u32(reset)) return;
  shadow = (shadow & ~1u) | u32(reset);
  device.Commands().SetContextReg(ContextReg::RestartEnable, shadow);
}

// The reset bit of the draws whose vertex count only the GPU knows.
void WriteUncountedResetBit(HwlDevice& device, bool indexed, u32 instances, bool indirect) {
  const SettingsBlock& settings = device.Settings();
  if (!HasResetControl(settings)) return;
  const u32 mode = settings.primitiveResetMode;
  const bool resets =
      mode == 0 || (indexed && mode <= 2) || device.CheckDrawLimit(ShapeOf(device, 0, instances, indirect));
  WriteResetBit(device, resets);
}

void CheckCachedControl(HwlDevice& device, bool instanced) {
  if (!device.Settings().newPacketSet) return;
  device.Pipelines().WriteVgtConfigIfChanged(instanced, false, device.RasterState().restartEnable & 1);
}

GpuAllocation* ArgumentAllocation(Resource* arguments) {
  return arguments && arguments->SubresourceCount() != 0 ? arguments->SubresourceAt(0).Allocation() : nullptr;
}

// Where the arguments lie from the start of their allocation, the base that the packets take; none when the buffer
// does not hold `bytes` of them from `offset`.
std::optional<GpuLocation> ArgumentsAt(Resource* arguments, u32 offset, u32 bytes) {
  if (!ArgumentAllocation(arguments) || u64{offset} + bytes > arguments->Desc().width) return {};
  return LocationIn(arguments->SubresourceAt(0), offset);
}

// A draw or dispatch with no program to run is dropped. One whose bound shader has none, because it was never
// compiled or its compile failed, is reported; with no shader bound there is nothing to run and nothing to report.
// One whose stages' data could not be written is dropped and reported too; the stages' constant buffers, which
// carry that data, are left to be committed again at the next draw or dispatch. So is a draw whose hull program would
// read beyond the patches that the topology makes, as an invalid one.
void DropForStageData(HwlDevice& device) {
  device.Device().SetError(HResult::OutOfMemory);
  for (u32 stage = 0; stage < kStageCodeCount; ++stage) {
    device.Bindings().dirty.Set(StageDirtyState(StageCode(stage), StageState::ConstantBuffers));
  }
}

// So is a draw that lacks a program made for it from a bound one, the pixel program's export variant or the vertex
// fetch subroutine: the two stages' programs are committed again at the next draw, which makes what is missing.
void DropForDrawTimeProgram(HwlDevice& device, HResult why) {
  device.Device().SetError(why);
  device.Bindings().dirty.Set({StageDirtyState(StageCode::Pixel, StageState::Shader), DirtyState::InputLayout});
}

bool CanDraw(HwlDevice& device) {
  const HwlPipelineManager& pipelines = device.Pipelines();
  if (pipelines.CanDraw()) return true;
  if (Failed(pipelines.DrawTimeProgramsResult())) DropForDrawTimeProgram(device, pipelines.DrawTimeProgramsResult());
  if (pipelines.UploadFailed(StageWork::Draws)) {
    DropForStageData(device);
  } else if (pipelines.LacksGraphicsProgram()) {
    device.Device().SetError(HResult::Fail);
  } else if (pipelines.ReadsPastThePatches()) {
    device.Device().SetError(HResult::InvalidArg);
  }
  return false;
}

bool CanDispatch(HwlDevice& device) {
  const HwlPipelineManager& pipelines = device.Pipelines();
  if (pipelines.CanDispatch()) return true;
  if (pipelines.UploadFailed(StageWork::Dispatches)) {
    DropForStageData(device);
  } else if (pipelines.LacksComputeProgram()) {
    device.Device().SetError(HResult::Fail);
  }
  return false;
}

// -- Draws

void DrawInstanced(CoreDevice& core, u32 count, u32 instances, u32 start, u32 startInstance) {
  HwlDevice& device = Hwl(core);
  if (count == 0 || instances == 0 || !CanDraw(device)) return;
  HwlCmdBuffer& stream = device.Commands();
  PrepareDraw(device, count, instances, false);
  ReserveDraw(stream, kDrawDwords, 0);
  WriteDrawUserData(device, start, startInstance);
  WaitForConstantEngine(stream);
  SetMultiPrimitiveControl(device, count, instances, 0, false);
  stream.DrawIndexAuto(count);
  stream.IncrementConstEngineCounter();
}

void DrawIndexedInstanced(CoreDevice& core, u32 count, u32 instances, u32 start, i32 baseVertex, u32 startInstance) {
  HwlDevice& device = Hwl(core);
  if (count == 0 || instances == 0 || !CanDraw(device)) return;
  HwlCmdBuffer& stream = device.Commands();
  PrepareDraw(device, count, instances, false);
  ReserveDraw(stream, kIndexedDrawDwords, 0);
  WriteDrawUserData(device, u32(baseVertex), startInstance);
  WaitForConstantEngine(stream);
  SetMultiPrimitiveControl(device, count, instances, 0, true);
  stream.DrawIndexOffset(start, count, device.InputAssembly().IndexCount());
  stream.IncrementConstEngineCounter();
}

void Draw(CoreDevice& device, u32 count, u32 start) { DrawInstanced(device, count, 1, start, 0); }

void DrawIndexed(CoreDevice& device, u32 count, u32 start, i32 baseVertex) {
  DrawIndexedInstanced(device, count, 1, start, baseVertex, 0);
}

// Draws as many vertices as stream output wrote into vertex buffer 0.
void DrawAuto(CoreDevice& core) {
  HwlDevice& device = Hwl(core);
  const HwlInputAssembly& input = device.InputAssembly();
  const Resource* source = input.VertexBuffer(0);
  if (!source || !source->HasBind(BindFlag::StreamOutput) || !CanDraw(device)) return;
  HwlCmdBuffer& stream = device.Commands();
  PrepareDraw(device, 0, 0, false);
  ReserveDraw(stream, kDrawAutoDwords, kArgumentEntries);
  WriteDrawUserData(device, 0, 0);
  WaitForConstantEngine(stream);
  stream.SetInstanceCount(1);
  WriteUncountedResetBit(device, false, 1, false);
  CheckCachedControl(device, true);
  const u32 stride = device.Bindings().vertexBuffers.slots[0].stride;
  const GpuLocation filledSize = StreamOutBufferPlace::Of(source->SubresourceAt(0), 0).filledSize;
  device.StreamOutput().SetupDrawAuto(filledSize, input.VertexOffset(0), stride);
  stream.DrawAuto();
  stream.IncrementConstEngineCounter();
}

void DrawIndirect(HwlDevice& device, Resource* arguments, u32 offset, bool indexed) {
  const std::optional<GpuLocation> at =
      ArgumentsAt(arguments, offset, indexed ? kIndexedDrawArguments : kDrawArguments);
  if (!at || !CanDraw(device)) return;
  HwlCmdBuffer& stream = device.Commands();
  PrepareDraw(device, 0, 0, true);
  ReserveDraw(stream, kIndirectDrawDwords, kArgumentEntries);
  WaitForConstantEngine(stream);
  stream.SetInstanceCount(1);
  WriteUncountedResetBit(device, indexed, 0, true);
  CheckCachedControl(device, false);
  stream.SetBaseAddress(*at->allocation, IndirectBase::Draw);
  const ShReg baseVertex = device.Pipelines().BaseVertexRegister();
  const u32 argumentOffset = u32(at->offset);
  indexed ? stream.DrawIndexIndirect(argumentOffset, baseVertex, baseVertex + 1)
          : stream.DrawIndirect(argumentOffset, baseVertex, baseVertex + 1);
  stream.IncrementConstEngineCounter();
}

void DrawInstancedIndirect(CoreDevice& device, Resource* arguments, u32 offset) {
  DrawIndirect(Hwl(device), arguments, offset, false);
}

void DrawIndexedInstancedIndirect(CoreDevice& device, Resource* arguments, u32 offset) {
  DrawIndirect(Hwl(device), arguments, offset, true);
}

// -- Dispatches

void Dispatch(CoreDevice& core, u32 x, u32 y, u32 z) {
  HwlDevice& device = Hwl(core);
  if (!CanDispatch(device)) return;
  HwlCmdBuffer& stream = device.Commands();
  const u32 threads = device.Pipelines().ComputeThreadsPerGroup();
  PrepareDispatch(device, threads);
  ReserveDraw(stream, kDispatchDwords, 0);
  WaitForConstantEngine(stream);
  stream.Dispatch(x, y, z);
  stream.IncrementConstEngineCounter();
  device.AfterDispatch(threads);
}

void DispatchIndirect(CoreDevice& core, Resource* arguments, u32 offset) {
  HwlDevice& device = Hwl(core);
  const std::optional<GpuLocation> at = ArgumentsAt(arguments, offset, kDispatchArguments);
  if (!at || !CanDispatch(device)) return;
  HwlCmdBuffer& stream = device.Commands();
  const u32 threads = device.Pipelines().ComputeThreadsPerGroup();
  PrepareDispatch(device, threads);
  ReserveDraw(stream, kIndirectDispatchDwords, kArgumentEntries);
  WaitForConstantEngine(stream);
  stream.SetBaseAddress(*at->allocation, IndirectBase::Dispatch);
  stream.DispatchIndirect(u32(at->offset));
  stream.IncrementConstEngineCounter();
  device.AfterDispatch(threads);
}

// The compute stream waits for the compute work before it, and sees what the CPU and other engines wrote.
void PrepareComputeStream(HwlCmdBuffer& stream) {
  constexpr u32 kSyncDwords = kEventDwords + kSurfaceSyncDwords;
  stream.WriteEventWrite(Event::ComputeIdle);
  stream.Reserve(kSyncDwords, 1);
  stream.SurfaceSync(CacheAction::Scalar | CacheAction::Vector, Stage::Executor);
}

void ComputeModeDispatch(CoreDevice& core, u32 x, u32 y, u32 z) {
  HwlCmdBuffer& stream = ComputeStream(Hwl(core));
  PrepareComputeStream(stream);
  stream.Reserve(kComputeModeDispatchDwords);
  stream.Dispatch(x, y, z);
}

void ComputeModeDispatchIndirect(CoreDevice& core, Resource* arguments, u32 offset) {
  const std::optional<GpuLocation> at = ArgumentsAt(arguments, offset, kDispatchArguments);
  if (!at) return;
  HwlCmdBuffer& stream = ComputeStream(Hwl(core));
  PrepareComputeStream(stream);
  stream.Reserve(kComputeModeIndirectDwords, kArgumentEntries);
  stream.SetBaseAddress(*at->allocation, IndirectBase::Dispatch);
  stream.DispatchIndirect(u32(at->offset));
}

}  // namespace

void SetMultiPrimitiveControl(HwlDevice& device, u32 count, u32 instances, u32 first, bool indexed) {
  device.Commands().SetInstanceCount(instances);
  const SettingsBlock& settings = device.Settings();
  if (HasResetControl(settings)) {
    const HwlPipelineManager& pipelines = device.Pipelines();
    bool reset = false;
    switch (settings.primitiveResetMode) {
      case 0: reset = true; break;
      case 1: reset = indexed; break;
      case 2:
        reset = indexed &&
                (u64{count} * instances <= 2 * u64{pipelines.PrimitivesPerGroup()} || pipelines.SwitchesAtEndOfDraw());
        break;
    }
    if (device.CheckDrawLimit(ShapeOf(device, count, instances, count == 0 && instances == 0))) reset = true;
    WriteResetBit(device, reset);
  }
  device.Pipelines().WriteVgtConfigIfChanged(first != 0, instances >= 2, device.RasterState().restartEnable & 1);
}

DrawEntries HwlDrawFunctions::Entries() {
  return {
      .draw = Draw,
      .drawIndexed = DrawIndexed,
      .drawInstanced = DrawInstanced,
      .drawIndexedInstanced = DrawIndexedInstanced,
      .drawAuto = DrawAuto,
      .dispatch = Dispatch,
      .dispatchIndirect = DispatchIndirect,
      .drawInstancedIndirect = DrawInstancedIndirect,
      .drawIndexedInstancedIndirect = DrawIndexedInstancedIndirect,
  };
}

DrawEntries HwlDrawFunctions::ComputeModeEntries() {
  DrawEntries entries = IdleDrawEntries();
  entries.dispatch = ComputeModeDispatch;
  entries.dispatchIndirect = ComputeModeDispatchIndirect;
  return entries;
}

}  // namespace qor
