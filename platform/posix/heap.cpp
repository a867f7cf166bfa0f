// Private heaps as counted views of the C library's heap. They have no state of their own, so blocks can also be
// had from a null heap, as unit tests do that never attach the library.
#include "platform/heap.h"

#include <atomic>
#include <cstdlib>

#include "platform/posix/testing.h"

namespace qor::platform {

struct Heap {};

namespace {

static_assert(alignof(std::max_align_t) >= kHeapAlignment);

Heap theHeap;
std::atomic<size_t> liveBlocks;
std::atomic<i64> successesBeforeFailure = -1;

bool FailsOnPurpose() {
  return successesBeforeFailure.load(std::memory_order_relaxed) >= 0 && successesBeforeFailure.fetch_sub(1) == 0;
}

}  // namespace

Heap* CreateHeap() { return FailsOnPurpose() ? nullptr : &theHeap; }

void DestroyHeap(Heap*) {}

void* HeapAllocate(Heap*, size_t size) {
  void* block = FailsOnPurpose() ? nullptr : std::calloc(1, size);
  if (block) liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void HeapFree(Heap*, void* block) {
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

size_t testing::LiveHeapBlocks() { return liveBlocks; }

void testing::FailHeapAllocationAfter(std::optional<size_t> successes) {
  successesBeforeFailure = successes ? i64(*successes) : -1;
}

bool testing::HeapFailurePending() { return successesBeforeFailure >= 0; }

}  // namespace qor::platform
