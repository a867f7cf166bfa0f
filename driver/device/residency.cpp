// The display and residency operations of the layer interface, shaped after the runtime's DXGI functions.
#include <algorithm>

#include "driver/device/core_device.h"
#include "driver/device/subresource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/containers/inline_vector.h"
#include "driver/services/ddi_device.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

// The lists that offers and reclaims usually need fit in the operation itself: only longer ones ask the heap.
constexpr size_t kResourcesOnStack = 16;
constexpr size_t kAllocationsOnStack = 128;  // 512 bytes of handles
constexpr size_t kRangesOnStack = 16;

RuntimeHandle RuntimeHandleOf(const Resource& resource) {
  return reinterpret_cast<RuntimeHandle>(resource.RuntimeHandle());
}

bool IsVisibleShared(const Resource& resource) { return resource.Desc().Has(ResourceDescFlag::VisibleShared); }

// The runtime's lists name a resource in every entry; one that does not is refused whole.
bool NamesEveryResource(DdiLayer::Resources resources) {
  // An empty list passes; the callers deal with it themselves.
  return std::ranges::find(resources, nullptr) == resources.end();
}

}  // namespace

HResult CoreDevice::SetDisplayMode(Resource* primary, u32 subresource) {
  if (!primary || subresource >= primary->SubresourceCount()) return HResult::InvalidArg;
  // A subresource without an allocation is not refused: the kernel-mode driver is then given the
  // handle 0.
  const GpuAllocation* allocation = primary->SubresourceAt(subresource).Allocation();
  const SetDisplayModeArgs args{allocation ? allocation->GetKernelHandle() : 0, 0};
  return Device().Kernel().setDisplayMode(Device().RuntimeDevice(), &args);
}

HResult CoreDevice::SetResourcePriority(Resource* resource, u32 priority) {
  return resource ? resource->SetPriority(priority) : HResult::InvalidArg;
}

HResult CoreDevice::QueryResourceResidency(Resources resources, ResidencyStatus* statuses) {
  if (!NamesEveryResource(resources)) return HResult::InvalidArg;
  for (size_t i = 0; i < resources.size(); ++i) {
    Resource& resource = *resources[i];
    // The query points into the two lists below, so all three live for one turn of the loop and
    // each resource gets a kernel call of its own.
    QueryResidencyArgs query{};
    InlineVector<KernelHandle, 1> handles;
    InlineVector<ResidencyStatus, 1> answers;
    // A shared resource is asked about by its runtime handle and gets one answer; any other gets
    // one answer for each allocation.
    if (IsVisibleShared(resource)) {
      query.resource = RuntimeHandleOf(resource);
      if (!answers.Resize(1)) return HResult::OutOfMemory;
    } else {
      const u32 count = resource.GetAllocationCount();
      // A resource with no allocations ends the whole operation with OutOfMemory. Statuses of the
      // resources before it have already been written.
      if (count == 0 || !handles.Resize(count) || !answers.Resize(count)) return HResult::OutOfMemory;
      resource.FillAllocationHandles(std::span(handles.data(), count));
      query.allocationCount = count;
      query.allocations = handles.data();
    }
    query.statuses = answers.data();
    QOR_TRY(Device().Kernel().queryResidency(Device().RuntimeDevice(), &query));
    // The worst answer stands for the whole resource: GpuMemory, SharedMemory and GpuMemory give
    // SharedMemory, and a single NotResident outweighs the rest and ends the search.
    ResidencyStatus status = ResidencyStatus::GpuMemory;
    for (ResidencyStatus answer : answers) {
      if (answer == ResidencyStatus::NotResident) {
        status = answer;
        break;
      }
      if (answer == ResidencyStatus::SharedMemory) status = answer;
    }
    statuses[i] = status;
  }
  return HResult::Ok;
}

HResult CoreDevice::RotateResourceIdentities(Resources resources) {
  if (!NamesEveryResource(resources)) return HResult::InvalidArg;
  if (resources.size() < 2) return HResult::Ok;
  // Swapping neighbours in order moves each identity one place forward and the first to the end:
  // A, B, C becomes B, A, C and then B, C, A.
  for (size_t i = 0; i + 1 < resources.size(); ++i) Resource::SwapIdentity(*resources[i], *resources[i + 1]);
  // Views are rebound only after the last swap, because a resource in the middle of the list
  // changes identity twice.
  for (Resource* resource : resources) resource->RebindViews();
  return HResult::Ok;
}

// The resource is not looked at: the main stream is flushed whichever one is named, and the
// flush's own result is not passed on.
HResult CoreDevice::ResolveSharedResource(Resource*) {
  (void)MainStream().Flush(FlushReason::SharedResource);
  return HResult::Ok;
}

// Shared resources are offered whole by their runtime handles; others allocation by allocation.
HResult CoreDevice::OfferResources(Resources resources, OfferPriority priority) {
  if (!NamesEveryResource(resources)) return HResult::InvalidArg;
  if (resources.empty()) return HResult::Ok;
  OfferAllocationsArgs offer{.priority = priority};
  InlineVector<RuntimeHandle, kResourcesOnStack> resourceHandles;
  InlineVector<KernelHandle, kAllocationsOnStack> allocationHandles;
  // The first resource chooses the form of the call for the whole list, so a list is taken to be
  // of one kind.
  if (IsVisibleShared(*resources[0])) {
    for (Resource* resource : resources) {
      bool offered = true;
      for (u32 i = 0; i < resource->GetAllocationCount(); ++i) {
        GpuAllocation* allocation = resource->SubresourceAt(i).Allocation();
        // The &= does not stop at the first false, so every allocation is marked. A subresource
        // without an allocation does not hold the offer back, but one allocation that answers
        // false keeps the whole resource out of the kernel call.
        offered &= !allocation || allocation->MarkOfferInStreams(priority);
      }
      if (offered && !resourceHandles.PushBack(RuntimeHandleOf(*resource))) return HResult::OutOfMemory;
    }
    offer.resources = resourceHandles.data();
    offer.count = u32(resourceHandles.size());
  } else {
    for (Resource* resource : resources) {
      const size_t start = allocationHandles.size();
      // Room is made for every allocation and cut back to those collected. With 5 handles listed,
      // a resource of 4 allocations that yields 3 grows the list to 9 and shrinks it to 8, where
      // the next resource starts.
      if (!allocationHandles.Resize(start + resource->GetAllocationCount())) return HResult::OutOfMemory;
      const u32 collected = resource->CollectOfferHandles(
          std::span(allocationHandles.data() + start, resource->GetAllocationCount()), priority);
      (void)allocationHandles.Resize(start + collected);
    }
    // The pointer is taken after the last resize, since growing past the inline room moves the
    // list to the heap.
    offer.allocations = allocationHandles.data();
    offer.count = u32(allocationHandles.size());
  }
  return offer.count == 0 ? HResult::Ok : Device().Kernel().offerAllocations(Device().RuntimeDevice(), &offer);
}

// What comes back discarded has lost its contents. A resource of which an allocation was never offered to the
// kernel-mode driver is not asked about and keeps them.
HResult CoreDevice::ReclaimResources(Resources resources, u32* discarded) {
  if (!NamesEveryResource(resources)) return HResult::InvalidArg;
  if (resources.empty()) return HResult::Ok;
  // The caller's array is read as well as written: an entry of 0 leaves its resource out, and
  // without an array every resource takes part.
  const auto takesPart = [&](size_t i) { return !discarded || discarded[i] != 0; };
  ReclaimAllocationsArgs reclaim{};
  if (IsVisibleShared(*resources[0])) {
    InlineVector<RuntimeHandle, kResourcesOnStack> handles;
    // The kernel's answers follow the shortened handle list, and listed leads back to the caller's
    // entries. With entries 1, 0, 1, 1 and resource 2 not wholly offered, listed holds 0 and 3, so
    // results[1] goes to discarded[3].
    InlineVector<u32, kResourcesOnStack> listed, results;
    for (size_t i = 0; i < resources.size(); ++i) {
      if (!takesPart(i)) continue;
      bool offered = true;
      for (u32 a = 0; a < resources[i]->GetAllocationCount(); ++a) {
        GpuAllocation* allocation = resources[i]->SubresourceAt(a).Allocation();
        // As with offers, every allocation is unmarked even after one has answered false.
        offered &= !allocation || allocation->UnmarkOfferInStreams();
      }
      if (!offered) {
        if (discarded) discarded[i] = 0;
        continue;
      }
      if (!handles.PushBack(RuntimeHandleOf(*resources[i])) || !listed.PushBack(u32(i))) return HResult::OutOfMemory;
    }
    if (handles.empty()) return HResult::Ok;
    if (!results.Resize(handles.size())) return HResult::OutOfMemory;
    reclaim = {handles.data(), nullptr, results.data(), u32(handles.size()), 0};
    const HResult result = Device().Kernel().reclaimAllocations(Device().RuntimeDevice(), &reclaim);
    if (discarded) {
      for (size_t k = 0; k < listed.size(); ++k) discarded[listed[k]] = results[k];
    }
    return result;
  }

  // The handles from first up to, but not including, end belong to one resource; resource is its
  // index in the caller's list.
  struct Range {
    size_t resource;
    u32 first;
    u32 end;
  };
  InlineVector<KernelHandle, kAllocationsOnStack> handles;
  InlineVector<Range, kRangesOnStack> ranges;
  for (size_t i = 0; i < resources.size(); ++i) {
    if (!takesPart(i)) continue;
    const u32 first = u32(handles.size());
    for (u32 a = 0; a < resources[i]->GetAllocationCount(); ++a) {
      GpuAllocation* allocation = resources[i]->SubresourceAt(a).Allocation();
      // The handle is added only if the unmarking answers true, so the error return is reached
      // only when the list cannot grow.
      if (allocation && allocation->UnmarkOfferInStreams() && !handles.PushBack(allocation->GetKernelHandle())) {
        return HResult::OutOfMemory;
      }
    }
    // A range is kept even when empty. Resources with 3, 0 and 2 handles give 0 to 3, 3 to 3 and 3
    // to 5, and the empty one is later answered 0, not discarded.
    if (!ranges.PushBack({i, first, u32(handles.size())})) return HResult::OutOfMemory;
  }
  InlineVector<u32, kAllocationsOnStack> lost;
  if (discarded && !lost.Resize(handles.size())) return HResult::OutOfMemory;
  HResult result = HResult::Ok;
  if (!handles.empty()) {
    reclaim = {nullptr, handles.data(), discarded ? lost.data() : nullptr, u32(handles.size()), 0};
    result = Device().Kernel().reclaimAllocations(Device().RuntimeDevice(), &reclaim);
  }
  // Only a resource that the caller asked about with a 1 is answered.
  if (discarded) {
    for (const Range& range : ranges) {
      // This is narrower than takesPart: an entry of 2 has its resource reclaimed but keeps its 2.
      if (discarded[range.resource] != 1) continue;
      // One lost allocation is enough to report the whole resource as discarded.
      discarded[range.resource] =
          std::any_of(lost.begin() + range.first, lost.begin() + range.end, [](u32 each) { return each != 0; });
    }
  }
  return result;
}

}  // namespace qor
