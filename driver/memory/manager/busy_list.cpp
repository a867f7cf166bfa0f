// Deferring the release of allocations that are still referenced.
#include "driver/memory/manager/busy_list.h"

#include <utility>

#include "driver/memory/gpu_allocation.h"
#include "driver/services/heap.h"
#include "platform/thread.h"

namespace qor {

void BusyList::Start(u32 drainLength) {
  enabled_ = true;
  drainLength_ = drainLength;
}

void BusyList::Stop() {
  // Cleared first, so that an allocation released from now on is no longer deferred to the list.
  enabled_ = false;
  DestroyEverything();
}

bool BusyList::DeferIfBusy(GpuAllocation& allocation, bool mustGoNow, bool offer) {
  constexpr u32 kAttempts = 20;
  for (u32 attempt = 0; enabled_ && !mustGoNow && attempt < kAttempts; ++attempt) {
    if (!allocation.IsReferencedByOpenStream()) return false;
    // The exchange clears `offer`, so the allocation is offered once however many attempts follow.
    if (std::exchange(offer, false)) allocation.Offer(OfferPriority::Normal);
    if (attempt > 0) platform::Sleep(1);
    if (Count() > drainLength_) Drain();
    if (Push(allocation)) return true;
    Drain();
    if (Push(allocation)) return true;
  }
  // Reached when deferring is off, not allowed or failed 20 times; the flush then ends the open
  // references.
  allocation.FlushReferencingStreams();
  return false;
}

void BusyList::Drain(bool force) {
  // A release made by the drain can lead back here through DeferIfBusy; the flag makes such a
  // nested call return at once.
  if (draining_.exchange(true)) return;
  // The count is taken once, so allocations that come back during the drain wait for the next one
  // instead of keeping this loop running.
  for (u32 count = Count(); count > 0; --count) {
    if (force) {
      // Delete skips Release, which could put the allocation back on the list.
      Delete(Pop());
    } else {
      ReleaseAllocation(Pop());
    }
  }
  draining_ = false;
}

bool BusyList::Push(GpuAllocation& allocation) {
  const LockGuard guard(lock_);
  return allocations_.Push(&allocation);
}

GpuAllocation* BusyList::Pop() {
  const LockGuard guard(lock_);
  return allocations_.Pop();
}

u32 BusyList::Count() {
  const LockGuard guard(lock_);
  return allocations_.Count();
}

}  // namespace qor
