// Keeps released allocations, with their kernel memory, for later requests that they match.
#pragma once

#include "driver/services/containers/ptr_list.h"
#include "driver/services/lock.h"

namespace qor {

struct AllocationDescriptor;
class VidMemAllocation;

class RecycleCache {
 public:
  static constexpr u32 kCapacity = 64;

  RecycleCache(Lock& streamLock, bool threadSafe) : streamLock_(streamLock), lock_(threadSafe) {}

  void Start() { enabled_ = true; }
  void Stop();
  bool IsEnabled() const { return enabled_; }

  // True when the cache has taken the allocation.
  [[nodiscard]] bool Add(VidMemAllocation& allocation);
  // The newest idle allocation that matches, handed over to the request's owner; or null.
  VidMemAllocation* Take(const AllocationDescriptor& descriptor);
  // Releases the oldest allocations.
  void Trim(u32 keep);
  // Releases every allocation, and the list's spare node with them.
  void Empty();

 private:
  VidMemAllocation* RemoveOldest(u32 keep);

  Lock& streamLock_;
  CheckedLock lock_;
  bool enabled_ = false;
  PtrList<VidMemAllocation> allocations_;  // owned, the newest first
};

}  // namespace qor
