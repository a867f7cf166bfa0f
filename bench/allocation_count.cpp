/*
 * Replaces the global operator new and delete so that C++ allocations are tallied while the memory
 * still comes from the C heap. The forms of new end in one of two CountedNew overloads, which
 * raise a shared atomic counter; the forms of delete pass the block to free. The sum that callers
 * read also includes the heap blocks counted by the platform's testing layer. It is a running
 * total, so a cost is the difference of two readings.
 */
#include "bench/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/posix/testing.h"

namespace {

std::atomic<size_t> newCalls;

void* CountedNew(size_t size) {
  // Counted before the attempt, so a failed allocation counts too. Relaxed order is enough, as the
  // counter guards no other data.
  newCalls.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would pass for exhausted memory here, so an empty request
  // takes one byte.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void* CountedNew(size_t size, std::align_val_t alignment) {
  newCalls.fetch_add(1, std::memory_order_relaxed);
  const size_t align = size_t(alignment);
  // aligned_alloc expects a multiple of the alignment: 40 bytes at 32 become (40 + 31) / 32 * 32 =
  // 64.
  if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) return block;
  throw std::bad_alloc();
}

}  // namespace

size_t qor::bench::AllocationsSoFar() { return newCalls + qor::platform::testing::AllocatedHeapBlocks(); }

void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void* operator new(size_t size, std::align_val_t alignment) { return CountedNew(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return CountedNew(size, alignment); }
// The standard library asks for temporary buffers without exceptions; they are freed by the deletes below, so they
// must come from the same heap.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // The exception must end here: leaving a noexcept function would terminate the process.
  try {
    return CountedNew(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// free takes blocks from both malloc and aligned_alloc, so size and alignment can be ignored
// throughout.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
