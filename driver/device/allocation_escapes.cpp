#include "driver/device/allocation_escapes.h"

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "interface/allocation_escapes.h"
#include "interface/query_escapes.h"

namespace qor {
namespace {

constexpr u32 kScratchBytes = 4096;

HResult Query(CoreDevice& device, QueryAddressEscape escape, AddressAnswer& answer) {
  QOR_TRY(device.Device().SendEscape(&escape));
  answer.first = escape.firstAnswer;
  if (device.Memory().Paging().IsEnabled()) answer.second = escape.secondAnswer;
  return HResult::Ok;
}

HResult CheckAvailableMemory(CoreDevice& device, std::span<const ExportedAllocation> allocations) {
  u64 bytes = kScratchBytes;
  for (const ExportedAllocation& each : allocations) {
    bytes += each.allocation->GetSize() + (each.companion ? each.companion->GetSize() : 0);
  }
  QueryCapabilityEscape escape;
  const bool answered = Succeeded(device.Device().SendEscape(&escape));
  return answered && DivRoundUp(bytes, 1 << 20) <= escape.availableMiB ? HResult::Ok : HResult::Fail;
}

HResult TouchOnGpu(CoreDevice& device, std::span<const ExportedAllocation> allocations) {
  const AllocationPtr scratch = CreateAllocation(device.Memory(), {.size = kScratchBytes,
                                                                   .alignment = 256,
                                                                   .segments = {MemorySegment::LocalVisible},
                                                                   .usageFlags = UsageFlag::Flag22});
  if (!scratch) return HResult::Fail;
  const auto touch = [&](GpuAllocation* allocation) {
    return !allocation || device.Blits()->CopyMemory(*scratch, 0, *allocation, 0,
                                                     u32(std::min<u64>(allocation->GetSize(), kScratchBytes)),
                                                     MemoryCopyFlag::NoWait | MemoryCopyFlag::OnPrefetcher,
                                                     BlitPath::MemoryMover, BlitEngineSlot::Main);
  };
  CmdStream& stream = device.MainStream();
  stream.Flush(FlushReason::AllocationEscape);
  const bool copied = std::ranges::all_of(
      allocations, [&](const ExportedAllocation& each) { return touch(each.allocation) && touch(each.companion); });
  QOR_TRY(stream.WaitForFence(stream.OpenFenceId()));
  return copied ? HResult::Ok : HResult::Fail;
}

}  // namespace

HResult QueryAllocationAddressEscape(CoreDevice& device, AddressAnswer& answer) {
  return Query(device, {.value = answer.first}, answer);
}

HResult SendAllocationEscape(CoreDevice& device, const GpuAllocation& allocation) {
  AnnounceForeignEscape escape{.allocation = allocation.GetKernelHandle()};
  return device.Device().SendEscape(&escape);
}

// The queries are made whatever the kernel answered to the announcements, and the batch answers as they did, unless a
// query fails. Only a wrapped allocation keeps what they give, and the second answers only come with addresses.
HResult BatchAllocationEscapes(CoreDevice& device, std::span<const ForeignAllocation> batch) {
  HResult announced = HResult::Ok;
  for (const ForeignAllocation& each : batch) {
    AnnounceForeignEscape escape{.allocation = each.allocation->GetKernelHandle(),
                                 .word = each.word,
                                 .firstValue = each.firstValue,
                                 .secondValue = each.secondValue};
    const HResult sent = device.Device().SendEscape(&escape);
    if (Succeeded(announced)) announced = sent;
  }
  const bool addresses = device.Memory().Paging().IsEnabled();
  for (const ForeignAllocation& each : batch) {
    AddressAnswer a{each.firstValue}, b{each.secondValue};
    if (Failed(QueryAllocationAddressEscape(device, a)) || Failed(QueryAllocationAddressEscape(device, b))) {
      return HResult::Fail;
    }
    WrapState* wrap = each.allocation->Wrap();
    if (!wrap) continue;
    wrap->pairA = {a.first, b.first};
    if (addresses) wrap->pairB = {a.second, b.second};
  }
  return announced;
}

void ReferenceAllocationAndFlush(CoreDevice& device, GpuAllocation& allocation, u32 offset) {
  CmdStream& stream = device.MainStream();
  stream.Flush(FlushReason::AllocationEscape);
  stream.Reserve(0, 1);
  stream.AddAllocationReference(&allocation,
                                {.kind = ReferenceKind::Touched, .address = allocation.GetBaseGpuAddress() + offset});
}

HResult FillAllocationThenFlush(CoreDevice& device, GpuAllocation& allocation, u32 value, u32 offset) {
  BlitClient* blits = device.Blits();
  // The extra engine has a stream only once the application has asked for it.
  CmdStream* extra = device.Settings().extraEngineEnable ? device.Stream(EngineType::ExtraCopy) : nullptr;
  const bool filled = extra ? blits->FillMemory(allocation, offset, value, 1, FillFlag::Dwords, BlitPath::CopyEngine,
                                                BlitEngineSlot::ExtraCopy)
                            : blits->FillMemory(allocation, offset, value, 1, FillFlag::Dwords | FillFlag::OnPrefetcher,
                                                BlitPath::MemoryMover, BlitEngineSlot::Main);
  (extra ? *extra : device.MainStream()).Flush(FlushReason::AllocationEscape);
  return filled ? HResult::Ok : HResult::Fail;
}

HResult CopyAllocationsWithEscape(CoreDevice& device, std::span<ExportedAllocation> allocations) {
  QOR_TRY(CheckAvailableMemory(device, allocations));
  QOR_TRY(TouchOnGpu(device, allocations));
  // Each allocation is asked about; the last answer is the copy's.
  HResult asked = HResult::Ok;
  for (ExportedAllocation& each : allocations) {
    const GpuAllocation& allocation = each.companion ? *each.companion : *each.allocation;
    asked = Query(device,
                  {.key = QueryAddressEscape::Key::Allocation,
                   .value = allocation.GetKernelHandle(),
                   .allocationSize = allocation.GetSize()},
                  each.answer);
  }
  return asked;
}

// The record asks for the copy as one of whole surfaces, untouched on its way.
HResult CopyRegionBetweenResources(BlitClient& blits, Resource& resource, bool fromCompanion) {
  Subresource& own = resource.SubresourceAt(0);
  Subresource& companion = resource.Companion()->SubresourceAt(0);
  Subresource& destination = fromCompanion ? own : companion;
  Subresource& source = fromCompanion ? companion : own;
  const BlitRecord record{.destination = &destination,
                          .destinationBox = destination.Layout().WholeBox(),
                          .source = &source,
                          .sourceBox = source.Layout().WholeBox(),
                          .flags = BlitRecordFlag::WholeSurfaces,
                          .rotation = 1};
  return blits.CopyRegion(record, BlitEngineSlot::ExtraCopy) ? HResult::Ok : HResult::Fail;
}

}  // namespace qor
