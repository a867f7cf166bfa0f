// The private heap, which exists from the library's attach until it is unloaded.
#include "driver/services/heap_blocks.h"

#include <utility>

#include "platform/heap.h"

namespace qor {
namespace {

static_assert(kDriverHeapAlignment <= platform::kHeapAlignment);

platform::Heap* privateHeap = nullptr;

}  // namespace

bool PrivateHeapCreate() {
  if (privateHeap) return false;
  privateHeap = platform::CreateHeap();
  return privateHeap != nullptr;
}

void PrivateHeapDestroy() {
  if (privateHeap) platform::DestroyHeap(std::exchange(privateHeap, nullptr));
}

void* DriverAlloc(size_t size) { return size == 0 ? nullptr : platform::HeapAllocate(privateHeap, size); }

void* DriverAllocUninitialized(size_t size) {
  return size == 0 ? nullptr : platform::HeapAllocateUninitialized(privateHeap, size);
}

void DriverFree(void* block) {
  if (block) platform::HeapFree(privateHeap, block);
}

}  // namespace qor
