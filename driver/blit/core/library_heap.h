// The blit library's memory, which comes from its client. All devices of a process have the same two callbacks.
#pragma once

#include <memory>
#include <new>

namespace qor {

// Null on failure, and before any library exists.
void* LibraryAllocate(std::size_t size);
void LibraryFree(void* block);

template <typename T, typename... Args>
[[nodiscard]] T* LibraryNew(Args&&... args) {
  void* block = LibraryAllocate(sizeof(T));
  return block ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T>
void LibraryDelete(T* object) {
  if (!object) return;
  object->~T();
  LibraryFree(object);
}

struct LibraryFreer {
  void operator()(void* block) const { LibraryFree(block); }
};

// Of items that need no destructor.
template <typename T>
using LibraryArray = std::unique_ptr<T[], LibraryFreer>;

}  // namespace qor
