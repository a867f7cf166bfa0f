// The hardware layer's device: its lifetime and its small operations.
#include "driver/hwl/hwl_device.h"

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/subresource.h"
#include "driver/formats/sample_pattern.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

// The border colour table receives a device still under construction, so its constructor must not
// touch members declared after it.
HwlDevice::HwlDevice(DdiDevice& device) : CoreDevice(device), borderColors_(*this, device.IsThreadSafe()) {}

// The preambles are closed while the objects that write them exist, and none is begun afterwards. The present filter's
// shaders leave the pipeline cache while it stands.
HwlDevice::~HwlDevice() {
  ReleaseDrawHelper();
  uavCounters_.StopSaving();
  for (u32 engine = 0; engine < kStreamCount; ++engine) {
    // An engine may have no stream, hence the null test. The modes are cleared on every stream
    // before FinishStreams runs.
    if (CmdStream* stream = Stream(EngineType(engine))) stream->SetRequiredModes({});
  }
  FinishStreams();
}

bool HwlDevice::HasStage(StageCode stage) const {
  if (Device().Kind() >= RuntimeKind::Tier3) return true;
  // Below Tier3 each stage except hull, domain and compute is present. Compute depends on the next
  // line, which wants both the interface level and the adapter's extended pipeline.
  if (stage != StageCode::Compute) return stage != StageCode::Hull && stage != StageCode::Domain;
  return Device().Level() >= InterfaceLevel::D3d11 && Device().GetAdapter().HasExtendedPipeline();
}

HResult HwlDevice::GetGammaCaps(GammaCaps& caps) {
  constexpr u32 kControlPoints = 1024;
  caps.supportsScaleAndOffset = false;
  caps.maxValue = 1.0f;
  caps.controlPointCount = kControlPoints;
  // An identity ramp. Dividing by 1023 rather than 1024 makes the last point exactly 1.0, equal to
  // maxValue.
  for (u32 i = 0; i < kControlPoints; ++i) caps.controlPoints[i] = float(i) / (kControlPoints - 1);
  return HResult::Ok;
}

void HwlDevice::FillSurfaceLayoutInfo(SurfaceLayoutPair& record) {
  // A missing subresource counts as whole. For a 256 by 256 layout, a box from 0, 0 to 128, 256 is
  // partial because 128 is less than 256. Depth is not compared.
  const auto partial = [&](u32 i) {
    if (!record.subresources[i]) return false;
    const SubresourceLayout& layout = record.subresources[i]->Layout();
    const ddi::Box& box = record.boxes[i];
    return box.left != 0 || box.top != 0 || box.right < layout.width || box.bottom < layout.height;
  };
  // One partial box is enough to leave both as they are, so a pair is never half replaced.
  if (record.keepPartialBoxes && (partial(0) || partial(1))) return;
  for (u32 i = 0; i < record.subresources.size(); ++i) {
    if (record.subresources[i]) record.boxes[i] = record.subresources[i]->Layout().WholeBox();
  }
}

// A compile that is retried asks again for the same buffer. A buffer of no bytes needs no memory, and the kernel-mode
// driver refuses an allocation without a size.
void* HwlDevice::AllocateCompileOutput(sc::SCOutputBufferDesc& buffer, u32 size) {
  // The downcast relies on the compilers being given ShaderCode buffers alone.
  auto& code = static_cast<ShaderCode&>(buffer);
  if (size == 0) {
    code.allocation.reset();
    code.address = nullptr;
    code.size = 0;
    return nullptr;
  }
  // On a retry the assignment drops the buffer's earlier allocation, so an address returned before
  // must not be used again.
  code.allocation = CreateShaderCodeAllocation(size);
  code.address = code.allocation ? code.allocation->Map() : nullptr;
  code.size = code.address ? size : 0;
  // A failed mapping ends in the same state as a failed allocation: no memory, a null address and
  // size 0.
  if (!code.address) code.allocation.reset();
  return code.address;
}

AllocationPtr HwlDevice::CreateShaderCodeAllocation(u32 size) {
  return CreateAllocation(Memory(), {.size = size,
                                     .alignment = 256,
                                     .flags = AllocationFlag::CpuVisible | AllocationFlag::Flag49,
                                     .segments = UnpackSegmentList(Settings().shaderCodeSegments)});
}

// Goes through the blit client without testing for it, so the client must exist before the first
// call.
bool HwlDevice::FillMemory(GpuAllocation& allocation, u32 offset, u32 value, u32 dwords) {
  return Blits()->FillMemory(allocation, offset, value, dwords, FillFlag::Dwords | FillFlag::OnPrefetcher,
                             BlitPath::MemoryMover);
}

HResult HwlDevice::CreateFenceWord(AllocationPtr& word) {
  using enum MemorySegment;
  word = CreateAllocation(Memory(), {.size = sizeof(u32), .alignment = 4, .segments = {LocalInvisible, LocalVisible}});
  if (!word) return HResult::OutOfMemory;
  // This runs before the objects that write the preambles exist.
  const ModeScope noMode(Commands());
  // If the fill fails, the caller still holds the allocation in `word`, but its content is not
  // known to be 0.
  return FillMemory(*word, 0, 0, 1) ? HResult::Ok : HResult::Fail;
}

i32 HwlDevice::QuerySampleCount(u32 sampleCount) const { return i32(FindCoverageQualityLevel(sampleCount)); }

void HwlDevice::SetForcedSampleValue(u32 value) {
  // Setting the value already held marks nothing dirty, so repeated calls cause no new state
  // writes.
  if (std::exchange(forcedSampleValue_, value) != value) MarkDirty(DirtyState::ForcedSamples);
}

bool HwlDevice::CopyUavCounter(Resource& destination, ViewObject* view, u32 offset) {
  // The cast gives null for a null view as well as for a view of another class, and both answer
  // false.
  auto* uav = dynamic_cast<BufferUnorderedAccessView*>(view);
  return uav && uav->CopyCounter(destination, offset);
}

HResult HwlDevice::ExpandAndNotify(HwlSubresource& subresource) {
  subresource.ExpandWhole();
  if (Settings().setting405 && expandNotice_.notify)
    Commands().CopyImmediateToReg(expandNotice_.reg, expandNotice_.value);
  return HResult::Ok;
}

void HwlDevice::WaitForRing() {
  if (Settings().variantA) Commands().WaitForRegister(pm4::config::kRingStatus, 0, 1);
}

void HwlDevice::TrimHardwareCaches() {
  // The ring sits in an optional, which must have been filled before this is called.
  allocationRing_->ReleaseAll();
  pipelines_.ReleaseRings();
}

HResult HwlDevice::WaitForIdle() {
  constexpr u32 kFlushDwords = pm4::kEventDwords + pm4::kSurfaceSyncDwords;
  HwlCmdBuffer& stream = Commands();
  // Room for both packets is taken at once, so the event and the sync that depends on it stay in
  // one command buffer.
  stream.Reserve(kFlushDwords, 1);
  // Where the shared cache holds writes back, the CPU sees them only once that cache has written them out too.
  const Flags<pm4::CacheAction> actions =
      Settings().variantB ? pm4::kAllCacheActions | pm4::CacheAction::WriteBackShared : pm4::kAllCacheActions;
  // The compute event comes first: dispatches still running could otherwise write to the caches
  // after the sync had flushed them.
  stream.WriteEventWrite(pm4::Event::ComputeIdle);
  stream.SurfaceSync(actions, pm4::Stage::Executor);
  // Read before the flush, while the buffer that holds these packets is still the open one.
  // Afterwards the id could belong to the next buffer.
  const u32 fence = stream.OpenFenceId();
  // When Flush returns false there is no wait, and the answer is Ok.
  return stream.Flush(FlushReason::CpuWaits) ? stream.WaitForFence(fence) : HResult::Ok;
}

void HwlDevice::WriteLocalProgramWord2(u32 value) {
  // Recorded in the main stream at once, without marking any state dirty.
  Commands().SetShReg(pm4::StageReg(pm4::HwStage::Local, pm4::StageField::Resources2), value);
}

}  // namespace qor
