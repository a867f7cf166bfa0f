// Working beside a caller's own GPU work: the compute-only mode, the submissions that hand over the caller's
// allocations, the escapes that tell the kernel-mode driver what that work needs, and the chip codes it asks for.
#include <algorithm>
#include <cstring>
#include <thread>

#include "driver/device/layer_chain.h"
#include "driver/device/subresource.h"
#include "driver/hwl/draw_functions.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kMainStreamSelector = 1;
constexpr u32 kResourceRecordsBase = 96;

// The caches that a flush request names, by its bits 0 to 3.
constexpr CacheAction kFlushRequestCaches[] = {CacheAction::Instruction, CacheAction::Scalar, CacheAction::Vector,
                                               CacheAction::Shared};
constexpr u32 kKernelFlushBits = 0b0011, kDeviceFlushBits = 0b1100;

}  // namespace

// Before the compute stream exists, the caller's work and the device's share the main stream.
CmdStream& HwlDevice::ComputeModeStream() const {
  CmdStream* compute = Stream(EngineType::Compute);
  return computeMode_.selector == kMainStreamSelector || !compute ? MainStream() : *compute;
}

// A stream that has no room, not even in a fresh buffer, takes no padding.
void HwlDevice::FlushAndWait(CmdStream& stream, FlushReason reason) {
  const std::span<u32> padding = stream.GetSpace(1);
  stream.WritePadding(padding);
  stream.Advance(u32(padding.size()));
  const u32 fence = stream.OpenFenceId();
  (void)stream.Flush(reason);
  (void)stream.WaitForFence(fence);
}

// The compute stage's samplers whose border colour is the table's are written again, with or without it: the compute
// pipeline cannot reach the table while the mode is on.
void HwlDevice::ReapplyComputeSamplers() {
  const auto& samplers = Bindings().Stage(StageCode::Compute).samplers;
  for (u32 slot = 0; slot < samplers.count; ++slot) {
    const auto* sampler = static_cast<const HwlSampler*>(samplers.slots[slot]);
    if (sampler && sampler->UsesBorderTable()) MarkSamplerDirty(StageCode::Compute, slot, samplers.slots[slot]);
  }
}

// Dispatches of the mode go to the compute stream, which the frame value's escape makes.
HResult HwlDevice::EnterComputeMode(u32 value, u32 selector) {
  CmdStream* compute = Stream(EngineType::Compute);
  if (!compute || computeMode_.on) return HResult::Fail;
  computeMode_.on = true;
  computeMode_.selector = selector;
  computeMode_.value = value;
  SetCaptureMode(true);
  if (selector == kMainStreamSelector) ReapplyComputeSamplers();
  if (Settings().replayStateEachDraw) ReplayState(Device().Chain().PositionOf(*this), DirtyState::Everything);
  if (!Bindings().dirty.Empty()) CommitState();
  if (selector != kMainStreamSelector) {
    computeMode_.savedModes = compute->RequiredModes();
    compute->SetRequiredModes({});
    return HResult::Ok;
  }
  FlushAndWait(MainStream(), FlushReason::ComputeModeBegins);
  computeMode_.savedModes = MainStream().RequiredModes();
  MainStream().SetRequiredModes({});
  SetDrawEntries(HwlDrawFunctions::ComputeModeEntries());
  return HResult::Ok;
}

HResult HwlDevice::LeaveComputeMode() {
  if (!computeMode_.on) return HResult::Fail;
  MarkDirty(StageDirtyState(StageCode::Compute, StageState::Shader));
  computeMode_.on = false;
  computeMode_.allocations = {};
  SetCaptureMode(false);
  if (computeMode_.selector != kMainStreamSelector) {
    Stream(EngineType::Compute)->SetRequiredModes(computeMode_.savedModes);
    return HResult::Ok;
  }
  FlushAndWait(*Stream(EngineType::Compute), FlushReason::ComputeModeEnds);
  MainStream().SetRequiredModes(computeMode_.savedModes);
  ReapplyComputeSamplers();
  SetDrawEntries(HwlDrawFunctions::Entries());
  return HResult::Ok;
}

// The caller names each allocation by its kernel handle; one that names no allocation of this device is refused.
HResult HwlDevice::SetInteropAllocationsAndSubmit(const SubmitCaptureRegionArgs& allocations) {
  for (const auto& array : {allocations.first, allocations.second}) {
    for (const u64 handle : array) {
      if (handle != 0 && !Memory().Handles().Knows(handle)) return HResult::InvalidArg;
    }
  }
  computeMode_.allocations = allocations;
  if (allocations.first[0] != 0) MarkDirty(StageDirtyState(StageCode::Compute, StageState::Shader));
  CmdStream& stream = MainStream();
  stream.InvalidatePreambles(stream.RequiredModes());
  const LockGuard guard(Streams().StreamLock());
  const u32 fence = stream.OpenFenceId();
  if (stream.Flush(FlushReason::InteropSubmission) && Settings().flushWaitsForFence && stream.Desc().chunkSubmit) {
    (void)stream.WaitForFence(fence);
  }
  return HResult::Ok;
}

// Where each resource's named subresource lies, as the caller's work addresses it.
HResult HwlDevice::SendResourceInfoEscape(const SendCaptureEscapeArgs& request) {
  if (request.count == 0 || !request.entries || !request.resources) return HResult::InvalidArg;
  // A larger count would wrap the payload's size, and the records would be written past it.
  if (request.count > ResourceInfoEscape::kMaxCount) return HResult::InvalidArg;
  const u32 size = ResourceInfoEscape::SizeFor(request.count);
  Vector<std::byte> payload;
  if (!payload.Resize(size)) return HResult::OutOfMemory;
  std::ranges::fill(payload, std::byte{0});
  ResourceInfoEscape head;
  head.recordsSize = head.recordsSizeAgain = kResourceRecordsBase + 64 * (request.count - 1);
  head.count = request.count;
  std::memcpy(payload.data(), &head, sizeof(head));
  // The records follow the head at an offset of four bytes' alignment: each is copied in whole.
  std::byte* const records = payload.data() + sizeof(head);
  for (u32 i = 0; i < request.count; ++i) {
    const Resource* resource = request.resources[i];
    const ResourceInfoEntry& entry = request.entries[i];
    if (!resource) continue;
    if (entry.subresource >= resource->SubresourceCount() || entry.kind > 3) return HResult::InvalidArg;
    const Subresource& subresource = resource->SubresourceAt(entry.subresource);
    const GpuAllocation* allocation = subresource.Allocation();
    const ResourceInfoRecord record{.allocation = allocation ? Low32(allocation->GetKernelHandle()) : 0,
                                    .address = ResourceInfoAddress(*resource, subresource, entry),
                                    .value = entry.value,
                                    .kind = entry.kind};
    std::memcpy(records + i * sizeof(record), &record, sizeof(record));
  }
  return Device().SendEscape({Device().RuntimeDevice(), {}, payload.data(), size, 0});
}

GpuAddress HwlDevice::ResourceInfoAddress(const Resource& resource, const Subresource& subresource,
                                          const ResourceInfoEntry& entry) const {
  if (resource.Desc().dimension == ResourceDimension::Buffer) return entry.address;
  const auto& addressing = static_cast<const HwlSurfaceAddressingClient&>(Addressing());
  const ElementCoord coord{entry.x, entry.y, entry.slice, entry.sample};
  return subresource.GpuAddress() + addressing.ElementOffset(resource, subresource.Layout(), coord);
}

// Values past the first's five and the second's three have no code of their own; they are sent as the largest.
HResult HwlDevice::SendDisplayConfigEscape(const GetCaptureCapabilityArgs& config) {
  constexpr u32 kSecondCodes[] = {0, 1, 3};
  DisplayConfigEscape escape;
  escape.first = std::clamp(config.first, 1u, 5u);
  escape.second = kSecondCodes[std::min(config.second, 2u)];
  const auto& c = config.fields;
  const u32 packed = (((((c[0] & 1) * 2 | (c[1] & 1)) * 16 | (c[2] & 15)) * 4 | (c[3] & 3)) * 16) | (c[4] & 15);
  constexpr BitField kPacked{14, 14};
  kPacked.Set(escape.packed, packed);
  return Device().SendEscape(&escape);
}

HResult HwlDevice::SendCacheFlushEscape(u32 flags) {
  if ((flags & kKernelFlushBits) != 0 && (flags & kDeviceFlushBits) == 0) {
    CacheFlushEscape escape;
    escape.mode = flags & kKernelFlushBits;
    return Device().SendEscape(&escape);
  }
  Flags<CacheAction> caches;
  for (u32 bit = 0; bit < std::size(kFlushRequestCaches); ++bit) {
    if (flags >> bit & 1) caches |= kFlushRequestCaches[bit];
  }
  if (caches.Empty()) return HResult::Ok;
  HwlCmdBuffer& stream = HwlCmdBuffer::From(ComputeModeStream());
  stream.Reserve(kSurfaceSyncDwords, 1);
  stream.SurfaceSync(caches, Stage::Executor);
  const u32 fence = stream.OpenFenceId();
  // A flush that submitted nothing leaves the fence open for good: the caches were not flushed.
  if (!stream.Flush(FlushReason::CacheFlush)) return HResult::Fail;
  while (!stream.IsFenceComplete(fence)) std::this_thread::yield();
  return HResult::Ok;
}

HResult HwlDevice::SendFrameInfoEscape(const SynchronizeCaptureArgs& values) {
  computeMode_.interopFence = values.fence;
  FrameValueEscape escape;
  escape.device = reinterpret_cast<uintptr_t>(Device().RuntimeDevice());
  escape.value = values.frame;
  QOR_TRY(Device().SendEscape(&escape));
  // The caller's work reads the compute scratch ring, which the compute program is bound with again.
  pipelines_.MarkComputeChanged();
  if (auto& scratch = pipelines_.Rings().computeScratch) scratch->MakeCpuVisible(true);
  computeMode_.reservedUnits = initialState_.ComputeReservedUnitMasks();
  if (Stream(EngineType::Compute)) return HResult::Ok;
  QOR_TRY(CreateStream(EngineType::Compute, StreamKind::Compute));
  constexpr u32 kCallerFixedDwords = 2;
  Stream(EngineType::Compute)->AddFixedRoom(kCallerFixedDwords);
  return HResult::Ok;
}

namespace {

struct GenerationRow {
  ChipFamily family;
  u32 familyCode;
  struct Range {
    u32 first, last, code;
  };
  std::array<Range, 5> revisions;
};

constexpr u32 kAny = ~0u;
constexpr GenerationRow kGenerations[] = {
    {ChipFamily{110}, 12, {{{0, 19, 28}, {20, 39, 29}, {40, 59, 30}, {60, 69, 31}, {70, kAny, 37}}}},
    {ChipFamily{120}, 13, {{{0, 19, 32}, {20, 39, 33}, {40, 59, 38}}}},
    {ChipFamily{125}, 14, {{{1, 64, 34}, {65, 128, 35}, {129, 254, 36}}}},
    {ChipFamily{130}, 15, {{{0, 19, 39}, {20, 39, 40}, {60, 79, 41}}}},
    {ChipFamily{135}, 16, {{{1, 32, 42}, {33, 64, 43}}}},
};

}  // namespace

HResult HwlDevice::FillChipInfo(GetDeviceInfoArgs& args, u32 /*entryOffset*/) {
  if (!args.block || args.index >= DeviceInfoBlock::kEntryCount) return HResult::InvalidArg;
  const AdapterChipBlock& chip = Device().GetAdapter().Chip();
  ChipInfoEntry& entry = args.block->entries[args.index];
  for (const GenerationRow& row : kGenerations) {
    if (row.family != chip.family) continue;
    entry.familyCode = row.familyCode;
    for (const GenerationRow::Range& range : row.revisions) {
      if (range.last != 0 && chip.revision >= range.first && chip.revision <= range.last) {
        entry.revisionCode = range.code;
      }
    }
  }
  return HResult::Ok;
}

}  // namespace qor
