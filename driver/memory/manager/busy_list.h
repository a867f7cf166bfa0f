// Keeps released allocations alive while an open command buffer references them, so that releasing forces no flush.
#pragma once

#include <atomic>

#include "driver/services/containers/ptr_queue.h"
#include "driver/services/lock.h"

namespace qor {

class GpuAllocation;

// Thread-safe. Its lock is never held while an allocation is called, since that may flush a stream.
class BusyList {
 public:
  // The lock is the memory manager's, which it shares with the release queue.
  explicit BusyList(Lock& lock) : lock_(lock) {}

  // The list is drained before it grows past `drainLength`.
  void Start(u32 drainLength);
  void Stop();

  // True when the list has taken the allocation. Otherwise no open buffer references it any more. An allocation that
  // is to be offered while it waits is offered before the list takes it, since another thread may release it then.
  [[nodiscard]] bool DeferIfBusy(GpuAllocation& allocation, bool mustGoNow, bool offer = false);
  // Releases again what is on the list; what is still referenced comes back.
  void Drain() { Drain(false); }
  // Destroys all that is on the list, which flushes the streams that reference it.
  void DestroyEverything() { Drain(true); }

 private:
  void Drain(bool force);
  bool Push(GpuAllocation& allocation);
  GpuAllocation* Pop();
  u32 Count();

  bool enabled_ = false;
  u32 drainLength_ = 0;
  std::atomic<bool> draining_ = false;
  Lock& lock_;
  PtrQueue<GpuAllocation> allocations_;
};

}  // namespace qor
