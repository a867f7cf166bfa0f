/*
 * Turns the runtime's lists of pageable objects into lists of kernel allocation handles and passes
 * these to residency callbacks. Objects without GPU memory drop out on the way, so a list of
 * handles can be shorter than its list of objects. Evict and Offer send their handles in batches
 * from a fixed array, whereas MakeResident and Reclaim gather them into one request, which comes
 * back with a paging fence value. MakeResident also has the metadata initialised that newly
 * resident heaps still lack.
 */
#include "driver/d3d12/resource/residency.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/metadata_init.h"
#include "driver/d3d12/resource/heap.h"
#include "driver/memory/vid_mem_manager.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

using Objects = std::span<const ddi::Pageable>;

// MakeResident takes the paging queue of this one node, whichever GPU the heaps were created for.
constexpr u32 kPagingNode = 0;

// object.memory points to a slot that holds the pointer to the driver's object, hence the two
// dereferences. Nothing here checks T, so the caller must have matched object.type first.
template <typename T>
T& ObjectOf(const ddi::Pageable& object) {
  return **static_cast<T**>(object.memory);
}

// 0 for an object without GPU memory.
KernelHandle AllocationOf(const ddi::Pageable& object) {
  const auto handleOf = [](const GpuMemory& memory) { return memory ? memory.GetKernelHandle() : 0; };
  switch (object.type) {
    case ddi::PageableType::Heap: return handleOf(ObjectOf<DdiHeap>(object).Memory());
    case ddi::PageableType::DescriptorHeap: return handleOf(ObjectOf<DdiDescriptorHeap>(object).Memory());
    case ddi::PageableType::QueryHeap: return handleOf(ObjectOf<DdiQueryHeap>(object).Memory());
  }
  // Types outside the cases above count as having no memory, so callers pass over them instead of
  // failing.
  return 0;
}

// Keeps the order of the objects but leaves out those without memory, so allocation i need not
// belong to object i. Reclaim has to undo this shift.
HResult CollectAllocations(Objects objects, Vector<KernelHandle>& allocations) {
  for (const ddi::Pageable& object : objects) {
    const KernelHandle allocation = AllocationOf(object);
    if (allocation != 0 && !allocations.PushBack(allocation)) return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

// Calls send(allocations, count) for each batch, until one fails.
template <typename Send>
HResult SendInBatches(const Ddi12Device& device, Objects objects, Send send) {
  if (!device.Settings().residencyCallsEnable) return HResult::Ok;
  std::array<KernelHandle, 255> batch;
  u32 count = 0;
  for (const ddi::Pageable& object : objects) {
    if (const KernelHandle allocation = AllocationOf(object)) batch[count++] = allocation;
    // The exchange passes the full count and empties the batch in one step, so batch[count++]
    // cannot run past the end. 600 allocations go out as 255, 255 and 90; with exactly 255 there
    // is one call and no empty one after it.
    if (count == batch.size()) QOR_TRY(send(batch.data(), std::exchange(count, 0)));
  }
  return count == 0 ? HResult::Ok : send(batch.data(), count);
}

// MakeResident walks its objects twice with this: first to collect the resources, then to mark
// their heaps once the work has succeeded.
template <typename Visit>
void ForEachUninitializedHeap(Objects objects, Visit visit) {
  for (const ddi::Pageable& object : objects) {
    if (object.type != ddi::PageableType::Heap) continue;
    if (DdiHeap& heap = ObjectOf<DdiHeap>(object); heap.UninitializedResource()) visit(heap);
  }
}

}  // namespace

// The lists are allocated before the callback, so running out of memory for them is reported while
// nothing has been requested yet.
HResult MakeResident(Ddi12Device& device, ddi::MakeResidentArgs& args) {
  if (!device.Settings().residencyCallsEnable) return HResult::Ok;
  const Objects objects(args.objects, args.objectCount);
  Vector<KernelHandle> allocations;
  if (objects.empty()) return HResult::Ok;
  QOR_TRY(CollectAllocations(objects, allocations));

  Vector<const HwlZuResource*> uninitialized;
  bool listed = true;
  // The visitor cannot stop the walk, so &= keeps an earlier failure of PushBack from being hidden
  // by a later success.
  ForEachUninitializedHeap(objects,
                           [&](DdiHeap& heap) { listed &= uninitialized.PushBack(heap.UninitializedResource()); });
  Vector<u32> priorities;
  if (!listed || !priorities.Resize(allocations.size())) return HResult::OutOfMemory;
  std::ranges::fill(priorities, 1);

  GpuPaging& paging = device.MemoryManager().Paging();
  MakeResidentArgs request{0, u32(allocations.size()), allocations.data(), priorities.data(),
                           Flags<MakeResidentFlag>::FromBits(args.flags)};
  QOR_TRY(paging.GetQueue(kPagingNode, request.pagingQueue));
  // The runtime defers what it is asked for; the driver's own work needs the kernel's answer.
  const DdiDevice& front = device.Front();
  const auto callback = uninitialized.empty() ? front.CoreLayer().makeResident : front.Kernel().makeResident;
  const HResult result = callback(front.RuntimeDevice(), &request);
  *args.pagingFenceValue = request.pagingFence;
  // Pending is told apart from real failures here, because the early return below must not treat
  // it as one.
  args.pending = result == HResult::Pending;
  // Memory that was not made resident is not touched: its metadata waits for a later request.
  if (uninitialized.empty() || (Failed(result) && !args.pending)) return result;

  // The objects are resident whatever becomes of the driver's own work, and the runtime must hear so: metadata that
  // could not be initialised is tried again the next time its heap is made resident.
  const std::optional<u64> pagingFence = args.pending ? std::optional(request.pagingFence) : std::nullopt;
  // A fence value goes along only while paging is still under way; otherwise the argument is
  // empty.
  const HResult initialized = InitializeNewMetadata(device, uninitialized, pagingFence);
  args.pending = false;
  if (Succeeded(initialized)) ForEachUninitializedHeap(objects, [](DdiHeap& heap) { heap.MetadataInitialized(); });
  return HResult::Ok;
}

// If a later batch fails, the earlier ones stay evicted: SendInBatches undoes nothing.
HResult Evict(Ddi12Device& device, const ddi::EvictArgs& args) {
  return SendInBatches(device, {args.objects, args.objectCount}, [&](const KernelHandle* allocations, u32 count) {
    const EvictArgs request{count, allocations, args.flags};
    return device.Front().CoreLayer().evict(device.Front().RuntimeDevice(), &request);
  });
}

HResult Offer(Ddi12Device& device, const ddi::OfferArgs& args) {
  return SendInBatches(device, {args.objects, args.objectCount}, [&](const KernelHandle* allocations, u32 count) {
    const OfferAllocationsArgs request{nullptr, allocations, count, OfferPriority(args.priority)};
    return device.Front().CoreLayer().offerAllocations(device.Front().RuntimeDevice(), &request);
  });
}

// One request covers the whole list, with discarded running parallel to allocations, so that the
// answers can be matched to the objects afterwards.
HResult Reclaim(Ddi12Device& device, ddi::ReclaimArgs& args) {
  const Objects objects(args.objects, args.objectCount);
  Vector<KernelHandle> allocations;
  Vector<u32> discarded;
  QOR_TRY(CollectAllocations(objects, allocations));
  if (!discarded.Resize(allocations.size())) return HResult::OutOfMemory;

  ReclaimAllocationsArgs request{nullptr, allocations.data(), discarded.data(), u32(allocations.size())};
  const HResult result = device.Front().CoreLayer().reclaimAllocations(device.Front().RuntimeDevice(), &request);
  *args.pagingFenceValue = request.pagingFence;
  args.pending = result == HResult::Pending;
  // The answers are by allocation, and not every object has one.
  for (size_t i = 0, answer = 0; args.discarded && i < objects.size(); ++i) {
    // The && stops before discarded[answer++] for an object without memory, so answer moves on
    // only for the others. For objects A, B and C, where B has no memory and the answers are {0,
    // 1}, the runtime gets false, false, true.
    args.discarded[i] = AllocationOf(objects[i]) != 0 && discarded[answer++];
  }
  return result;
}

}  // namespace qor
