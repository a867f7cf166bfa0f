/*
 * Keeps a fixed array in which 0 marks a free slot, so that adding and removing are both one
 * Replace under the lock.
 */
#include "driver/memory/manager/primary_allocations.h"

#include <algorithm>

namespace qor {

void PrimaryAllocations::Replace(KernelHandle from, KernelHandle to) {
  LockGuard guard(lock_);
  // Without a match nothing changes, so a full array ignores a further handle.
  if (const auto entry = std::ranges::find(allocations_, from); entry != allocations_.end()) *entry = to;
}

u32 PrimaryAllocations::CopyTo(std::span<KernelHandle, kCapacity> allocations) {
  LockGuard guard(lock_);
  return u32(std::ranges::remove_copy(allocations_, allocations.begin(), KernelHandle{}).out - allocations.begin());
}

}  // namespace qor
