// Lookups in the recycle cache, and its trimming.
#include "driver/memory/manager/recycle_cache.h"

#include "driver/memory/allocation/vid_mem_allocation.h"
#include "driver/services/trace/trace.h"

namespace qor {
namespace {

enum class Lookup : u32 { Miss = 0, Hit = 1, Empty = 2 };

void Trace(Lookup lookup) { TraceEvent(TraceId::RecycleHandleLookup, lookup); }

}  // namespace

void RecycleCache::Stop() {
  // Cleared before the trim, so that Add refuses whatever is released from then on.
  enabled_ = false;
  Trim(0);
}

bool RecycleCache::Add(VidMemAllocation& allocation) {
  if (!enabled_) return false;
  // Makes room for one more entry. Trim takes the lock itself, so it runs before the guard.
  Trim(kCapacity - 1);
  const LockGuard guard(lock_);
  return allocations_.PushFront(&allocation) != nullptr;
}

VidMemAllocation* RecycleCache::Take(const AllocationDescriptor& descriptor) {
  if (!enabled_) return nullptr;
  // Matching checks fences, which takes the stream lock; that one comes first.
  const LockGuard streamGuard(streamLock_);
  const LockGuard guard(lock_);
  // Add pushes to the front, so the search meets the newest entries first, while RemoveOldest
  // takes from the tail.
  for (auto* node = allocations_.Head(); node; node = node->next) {
    if (!node->value->MatchesDescriptor(descriptor)) continue;
    Trace(Lookup::Hit);
    node->value->TakeOver(descriptor);
    return allocations_.Remove(node);
  }
  // Tells a cache with nothing in it from one where no entry matched.
  Trace(allocations_.Empty() ? Lookup::Empty : Lookup::Miss);
  return nullptr;
}

void RecycleCache::Trim(u32 keep) {
  while (VidMemAllocation* allocation = RemoveOldest(keep)) {
    // Must come before the release, which could otherwise return the allocation to the cache and
    // keep this loop going. The cache lock is held only while an entry is removed, not during its
    // release.
    allocation->ForbidRecycling();
    ReleaseAllocation(allocation);
  }
}

void RecycleCache::Empty() {
  Trim(0);
  const LockGuard guard(lock_);
  allocations_.Clear();
}

VidMemAllocation* RecycleCache::RemoveOldest(u32 keep) {
  const LockGuard guard(lock_);
  return allocations_.Count() > keep ? allocations_.Remove(allocations_.Tail()) : nullptr;
}

}  // namespace qor
