// The driver's private heap, and the owners of what lives on it. Every allocation may fail.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "common/types.h"
#include "driver/services/containers/vector.h"
#include "driver/services/heap_blocks.h"

namespace qor {

// Null when the heap is exhausted.
template <typename T, typename... Args>
[[nodiscard]] T* New(Args&&... args) {
  static_assert(alignof(T) <= kDriverHeapAlignment);
  void* block = DriverAlloc(sizeof(T));
  return block ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Ends what New made. Does nothing for null.
template <typename T>
void Delete(T* object) {
  if (!object) return;
  const void* block = object;
  if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<const void*>(object);
  object->~T();
  DriverFree(const_cast<void*>(block));
}

struct DriverDeleter {
  template <typename T>
  void operator()(T* object) const {
    Delete(object);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, DriverDeleter>;

template <typename T, typename... Args>
[[nodiscard]] Owned<T> MakeOwned(Args&&... args) {
  return Owned<T>(New<T>(std::forward<Args>(args)...));
}

}  // namespace qor
