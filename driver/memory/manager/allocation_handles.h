// The device's live allocations by their kernel handles. A handle that comes from outside the driver is taken only when
// it names one of them.
#pragma once

#include "driver/memory/gpu_allocation.h"
#include "driver/services/containers/vector.h"
#include "driver/services/lock.h"

namespace qor {

class AllocationHandles {
 public:
  // An allocation that cannot be listed is only never found.
  void Add(GpuAllocation& allocation);
  void Remove(const GpuAllocation& allocation);
  bool Knows(u64 handle);

  // Runs `use` with the allocation that `handle` names, which stays alive meanwhile; false when there is none.
  template <typename Use>
  bool With(u64 handle, Use&& use) {
    const LockGuard guard(lock_);
    GpuAllocation* allocation = FindLocked(handle);
    if (allocation) use(*allocation);
    return allocation != nullptr;
  }

 private:
  struct Entry {
    KernelHandle handle;
    GpuAllocation* allocation;
  };

  GpuAllocation* FindLocked(u64 handle) const;
  // The first entry whose handle is not below `handle`.
  size_t LowerBound(KernelHandle handle) const;

  Lock lock_;
  Vector<Entry> entries_;  // by handle; the kernel hands out rising handles, so most are added at the end
};

}  // namespace qor
