// Raw blocks of the driver's private heap. Objects come from heap.h.
#pragma once

#include "common/types.h"

namespace qor {

inline constexpr size_t kDriverHeapAlignment = 16;

// False when the heap exists already or cannot be made.
[[nodiscard]] bool PrivateHeapCreate();
void PrivateHeapDestroy();

// A zero-filled block; null for size 0 and when the heap is exhausted.
[[nodiscard]] void* DriverAlloc(size_t size);
// The same, not filled: for callers that write the whole block before reading it.
[[nodiscard]] void* DriverAllocUninitialized(size_t size);
// Does nothing for null.
void DriverFree(void* block);

}  // namespace qor
