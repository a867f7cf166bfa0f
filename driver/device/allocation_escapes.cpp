#include "driver/device/allocation_escapes.h"

#include <optional>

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

// The next resource of the ring, which goes back to its end; null when the ring has run out.
Resource* NextResource(ResourceRing& ring) {
  Resource* resource = ring.Pop();
  // Pushing back what was just taken needs no memory.
  if (resource) (void)ring.Push(resource);
  return resource;
}

GpuAllocation* FirstAllocationOf(const Resource* resource) {
  return resource && resource->SubresourceCount() != 0 ? resource->SubresourceAt(0).Allocation() : nullptr;
}

// The allocations that a resource to be shared brings: its own and, when it has one, its companion's, which the
// kernel-mode driver is asked about.
struct SharedAllocations {
  GpuAllocation* own = nullptr;
  GpuAllocation* companion = nullptr;
  GpuAllocation* Asked() const { return companion ? companion : own; }
};

std::optional<SharedAllocations> SharedAllocationsOf(const Resource* resource) {
  SharedAllocations shared{FirstAllocationOf(resource)};
  if (!shared.own) return std::nullopt;
  if (resource->Desc().Has(ResourceDescFlag::Flag11)) {
    shared.companion = FirstAllocationOf(resource->Companion());
    if (!shared.companion) return std::nullopt;
  }
  return shared;
}

// The allocations of the ring's first `count` resources, with the ring as it was; nothing when a resource is missing
// or has no memory.
std::optional<Vector<SharedAllocations>> TakeSharedAllocations(ResourceRing& ring, size_t count) {
  Vector<SharedAllocations> shared;
  if (!shared.Reserve(count)) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    const std::optional<SharedAllocations> each = SharedAllocationsOf(NextResource(ring));
    if (!each || !shared.PushBack(*each)) return std::nullopt;
  }
  return shared;
}

HResult Query(CoreDevice& device, QueryAddressEscape escape, AddressAnswer& answer) {
  QOR_TRY(device.Device().SendEscape(&escape));
  answer.first = escape.firstAnswer;
  if (device.Memory().Paging().IsEnabled()) answer.second = escape.secondAnswer;
  return HResult::Ok;
}

HResult CheckAvailableMemory(CoreDevice& device, std::span<const SharedAllocations> allocations) {
  u64 bytes = kScratchBytes;
  for (const SharedAllocations& each : allocations) {
    bytes += each.own->GetSize() + (each.companion ? each.companion->GetSize() : 0);
  }
  QueryCapabilityEscape escape;
  const bool answered = Succeeded(device.Device().SendEscape(&escape));
  return answered && DivRoundUp(bytes, 1 << 20) <= escape.availableMiB ? HResult::Ok : HResult::Fail;
}

// Each copy is tried, whatever became of the ones before it: a copy only brings the memory into place.
HResult TouchOnGpu(CoreDevice& device, std::span<const SharedAllocations> allocations) {
  const AllocationPtr scratch = CreateAllocation(device.Memory(), {.size = kScratchBytes,
                                                                   .alignment = 256,
                                                                   .segments = {MemorySegment::LocalVisible},
                                                                   .usageFlags = UsageFlag::Flag22});
  if (!scratch) return HResult::Fail;
  const auto touch = [&](GpuAllocation* allocation) {
    if (!allocation) return;
    (void)device.Blits()->CopyMemory(
        *scratch, 0, *allocation, 0, u32(std::min<u64>(allocation->GetSize(), kScratchBytes)),
        MemoryCopyFlag::NoWait | MemoryCopyFlag::OnPrefetcher, BlitPath::MemoryMover, BlitEngineSlot::Main);
  };
  CmdStream& stream = device.MainStream();
  stream.Flush(FlushReason::AllocationEscape);
  for (const SharedAllocations& each : allocations) {
    touch(each.own);
    touch(each.companion);
  }
  return stream.WaitForFence(stream.OpenFenceId());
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
HResult BatchAllocationEscapes(CoreDevice& device, std::span<const AllocationBatchRecord> batch,
                               ResourceRing& resources) {
  Vector<GpuAllocation*> allocations;
  if (!allocations.Reserve(batch.size())) return HResult::OutOfMemory;
  for (size_t i = 0; i < batch.size(); ++i) {
    GpuAllocation* allocation = FirstAllocationOf(NextResource(resources));
    if (!allocation) return HResult::InvalidArg;
    (void)allocations.PushBack(allocation);
  }
  HResult announced = HResult::Ok;
  for (size_t i = 0; i < batch.size(); ++i) {
    const AllocationBatchRecord& each = batch[i];
    AnnounceForeignEscape escape{.allocation = allocations[i]->GetKernelHandle(),
                                 .word = each.word,
                                 .firstValue = each.firstValue,
                                 .secondValue = each.secondValue};
    const HResult sent = device.Device().SendEscape(&escape);
    if (Succeeded(announced)) announced = sent;
  }
  const bool addresses = device.Memory().Paging().IsEnabled();
  for (size_t i = 0; i < batch.size(); ++i) {
    const AllocationBatchRecord& each = batch[i];
    AddressAnswer a{each.firstValue}, b{each.secondValue};
    if (Failed(QueryAllocationAddressEscape(device, a)) || Failed(QueryAllocationAddressEscape(device, b))) {
      return HResult::Fail;
    }
    WrapState* wrap = allocations[i]->Wrap();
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

HResult CopyAllocationsWithEscape(CoreDevice& device, std::span<const AllocationCopyRecord> copy,
                                  ResourceRing& resources) {
  std::optional<Vector<SharedAllocations>> allocations = TakeSharedAllocations(resources, copy.size());
  // The queue is handed back empty, whatever the answer.
  while (resources.Pop()) {
  }
  if (!allocations) return HResult::InvalidArg;
  QOR_TRY(CheckAvailableMemory(device, *allocations));
  QOR_TRY(TouchOnGpu(device, *allocations));
  // Each allocation is asked about; the last answer is the copy's.
  HResult asked = HResult::Ok;
  for (size_t i = 0; i < copy.size(); ++i) {
    const GpuAllocation& allocation = *(*allocations)[i].Asked();
    AddressAnswer answer = copy[i].answer ? *copy[i].answer : AddressAnswer{};
    asked = Query(device,
                  {.key = QueryAddressEscape::Key::Allocation,
                   .value = allocation.GetKernelHandle(),
                   .allocationSize = allocation.GetSize()},
                  answer);
    if (Succeeded(asked) && copy[i].answer) *copy[i].answer = answer;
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
