/*
 * Keeps allocation pointers sorted by kernel handle, so that a handle is found by binary search.
 * Add, Remove and With take the lock, whereas LowerBound and FindLocked rely on their caller to
 * hold it.
 */
#include "driver/memory/manager/allocation_handles.h"

#include <algorithm>
#include <limits>

namespace qor {

size_t AllocationHandles::LowerBound(KernelHandle handle) const {
  return size_t(std::ranges::lower_bound(entries_, handle, {}, &Entry::handle) - entries_.begin());
}

void AllocationHandles::Add(GpuAllocation& allocation) {
  const KernelHandle handle = allocation.GetKernelHandle();
  if (handle == 0) return;
  const LockGuard guard(lock_);
  (void)entries_.Insert(LowerBound(handle), {handle, &allocation});
}

// A handle opened twice has an entry for each of its allocations.
void AllocationHandles::Remove(const GpuAllocation& allocation) {
  const KernelHandle handle = allocation.GetKernelHandle();
  const LockGuard guard(lock_);
  for (size_t index = LowerBound(handle); index < entries_.size() && entries_[index].handle == handle; ++index) {
    if (entries_[index].allocation == &allocation) return entries_.Erase(index);
  }
}

bool AllocationHandles::Knows(u64 handle) {
  return With(handle, [](GpuAllocation&) {});
}

GpuAllocation* AllocationHandles::FindLocked(u64 handle) const {
  // The range check comes before the narrowing cast: with 32-bit kernel handles, 0x100000005 would
  // otherwise find the allocation of handle 5.
  if (handle == 0 || handle > std::numeric_limits<KernelHandle>::max()) return nullptr;
  const size_t index = LowerBound(KernelHandle(handle));
  // Add inserts in front of equal handles, so the entry added last is the one found.
  return index < entries_.size() && entries_[index].handle == handle ? entries_[index].allocation : nullptr;
}

}  // namespace qor
