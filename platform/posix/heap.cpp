// Private heaps as counted views of the C library's heap. They all share one state, so blocks can also be had from a
// null heap, as unit tests do that never attach the library.
#include "platform/heap.h"

#include <malloc.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "platform/posix/testing.h"

namespace qor::platform {

struct Heap {};

namespace {

static_assert(alignof(std::max_align_t) >= kHeapAlignment);

enum class Fill { Zero, None };

#ifdef __SANITIZE_ADDRESS__
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Keeps freed large blocks, in sizes of powers of two. The C library would give their pages back to the kernel, and a
// compile would then spend most of its time faulting the same pages in again.
class LargeBlocks {
 public:
  static constexpr size_t kMinSize = 16 << 10;
  static constexpr size_t kMaxSize = 16 << 20;

  // Rounded and kept blocks would hide overruns and stale pointers from the sanitizer.
  static bool Serves(size_t size) { return !kAddressSanitizer && size >= kMinSize && size <= kMaxSize; }

  void* Allocate(size_t size, Fill fill) {
    const size_t capacity = std::bit_ceil(size);
    if (void* block = TakeKept(capacity)) return fill == Fill::Zero ? std::memset(block, 0, size) : block;
    return fill == Fill::Zero ? std::calloc(1, capacity) : std::malloc(capacity);
  }

  void Free(void* block, size_t capacity) {
    if (!Keep(block, capacity)) std::free(block);
  }

  // The result is their size in all.
  size_t ReleaseKept() {
    const std::lock_guard guard(mutex_);
    for (KeptBlock*& first : kept_) {
      while (first) std::free(std::exchange(first, first->next));
    }
    return std::exchange(keptBytes_, 0);
  }

 private:
  struct KeptBlock {
    KeptBlock* next;
  };

  static constexpr size_t kMaxKeptBytes = 64 << 20;

  KeptBlock*& ListFor(size_t capacity) { return kept_[size_t(std::countr_zero(capacity / kMinSize))]; }

  void* TakeKept(size_t capacity) {
    const std::lock_guard guard(mutex_);
    KeptBlock*& first = ListFor(capacity);
    if (!first) return nullptr;
    keptBytes_ -= capacity;
    return std::exchange(first, first->next);
  }

  bool Keep(void* block, size_t capacity) {
    const std::lock_guard guard(mutex_);
    if (keptBytes_ + capacity > kMaxKeptBytes) return false;
    keptBytes_ += capacity;
    KeptBlock*& first = ListFor(capacity);
    first = new (block) KeptBlock{first};
    return true;
  }

  std::mutex mutex_;
  std::array<KeptBlock*, std::bit_width(kMaxSize / kMinSize)> kept_{};
  size_t keptBytes_ = 0;
};

Heap theHeap;
constinit LargeBlocks largeBlocks;
// Live blocks are the difference of the two.
std::atomic<size_t> allocatedBlocks;
std::atomic<size_t> freedBlocks;
// What the C library gave the live blocks, and the most that it has been since the peak was last reset.
std::atomic<size_t> liveBytes;
std::atomic<size_t> peakBytes;
std::atomic<i64> successesBeforeFailure = -1;

void CountAllocated(void* block) {
  allocatedBlocks.fetch_add(1, std::memory_order_relaxed);
  const size_t bytes = malloc_usable_size(block);
  const size_t live = liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  size_t peak = peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void CountFreed(size_t bytes) {
  freedBlocks.fetch_add(1, std::memory_order_relaxed);
  liveBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

bool FailsOnPurpose() {
  return successesBeforeFailure.load(std::memory_order_relaxed) >= 0 && successesBeforeFailure.fetch_sub(1) == 0;
}

void* Allocate(size_t size, Fill fill) {
  if (FailsOnPurpose()) return nullptr;
  void* block = LargeBlocks::Serves(size) ? largeBlocks.Allocate(size, fill)
                : fill == Fill::Zero      ? std::calloc(1, size)
                                          : std::malloc(size);
  if (block) CountAllocated(block);
  return block;
}

}  // namespace

Heap* CreateHeap() { return FailsOnPurpose() ? nullptr : &theHeap; }

void DestroyHeap(Heap*) { largeBlocks.ReleaseKept(); }

void* HeapAllocate(Heap*, size_t size) { return Allocate(size, Fill::Zero); }

void* HeapAllocateUninitialized(Heap*, size_t size) { return Allocate(size, Fill::None); }

void HeapFree(Heap*, void* block) {
  const size_t bytes = malloc_usable_size(block);
  CountFreed(bytes);
  const size_t capacity = std::bit_floor(bytes);
  if (LargeBlocks::Serves(capacity)) return largeBlocks.Free(block, capacity);
  std::free(block);
}

size_t testing::LiveHeapBlocks() {
  // Every block counted as freed has been counted as allocated before.
  const size_t freed = freedBlocks;
  return allocatedBlocks - freed;
}

size_t testing::AllocatedHeapBlocks() { return allocatedBlocks; }

size_t testing::ResetPeakHeapBytes() { return peakBytes = liveBytes.load(); }

size_t testing::PeakHeapBytes() { return peakBytes; }

size_t testing::ReleaseKeptHeapBlocks() { return largeBlocks.ReleaseKept(); }

void testing::FailHeapAllocationAfter(std::optional<size_t> successes) {
  successesBeforeFailure = successes ? i64(*successes) : -1;
}

bool testing::HeapFailurePending() { return successesBeforeFailure >= 0; }

}  // namespace qor::platform
