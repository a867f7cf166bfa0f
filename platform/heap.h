// Private heaps. All operations may be called from any thread.
#pragma once

#include "common/types.h"

namespace qor::platform {

struct Heap;

inline constexpr size_t kHeapAlignment = 16;

[[nodiscard]] Heap* CreateHeap();
void DestroyHeap(Heap* heap);

// A zero-filled block, or null.
[[nodiscard]] void* HeapAllocate(Heap* heap, size_t size);
// The same, for callers that fill the block themselves.
[[nodiscard]] void* HeapAllocateUninitialized(Heap* heap, size_t size);
void HeapFree(Heap* heap, void* block);

}  // namespace qor::platform
