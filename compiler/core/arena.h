// The bump allocator that all memory of a compile comes from.
#pragma once

#include <new>
#include <span>
#include <utility>

#include "common/types.h"

namespace qor::sc {

class SCCompiler;

// Takes zero-filled chunks from the compiler's client and gives them back all at once. Nothing is freed singly and no
// destructor runs, so an arena object owns nothing outside an arena. Running out of memory fails the compile.
class SCArena {
 public:
  static constexpr size_t kAlignment = 8;
  static constexpr size_t kMinChunkPayload = 32700;

  explicit SCArena(SCCompiler& owner) : owner_(owner) {}
  SCArena(const SCArena&) = delete;
  SCArena& operator=(const SCArena&) = delete;
  ~SCArena() { Reset(); }

  SCCompiler& Owner() const { return owner_; }

  // Zero-filled storage for `count` objects of type T, none of them constructed.
  template <typename T>
  T* Alloc(size_t count = 1) {
    static_assert(alignof(T) <= kAlignment);
    if (count > kMaxRequest / sizeof(T)) [[unlikely]]
      FailOutOfMemory();
    const size_t size = (count * sizeof(T) + kAlignment - 1) & ~(kAlignment - 1);
    if (size > size_t(limit_ - cursor_)) [[unlikely]]
      Grow(size);
    return static_cast<T*>(static_cast<void*>(std::exchange(cursor_, cursor_ + size)));
  }

  template <typename T, typename... Args>
  T* New(Args&&... args) {
    if constexpr (std::is_constructible_v<T, Args...>) {
      return new (Alloc<T>()) T(std::forward<Args>(args)...);
    } else {
      return new (Alloc<T>()) T{std::forward<Args>(args)...};
    }
  }

  // `count` objects, each constructed from `args` (value-initialised when there are none).
  template <typename T, typename... Args>
  T* NewArray(size_t count, Args&&... args) {
    T* const items = Alloc<T>(count);
    if constexpr (sizeof...(Args) != 0 || !std::is_trivially_default_constructible_v<T>) {
      for (size_t i = 0; i < count; ++i) new (items + i) T(args...);
    }
    return items;
  }

  template <typename T, typename... Args>
  std::span<T> NewSpan(size_t count, Args&&... args) {
    return {NewArray<T>(count, args...), count};
  }

  // Returns every chunk to the client. The arena stays usable.
  void Reset();

 private:
  struct Chunk {
    Chunk* previous;
    size_t size;
  };

  // The client takes sizes of 32 bits.
  static constexpr size_t kMaxRequest = size_t{UINT32_MAX} - sizeof(Chunk) - kAlignment;

  void Grow(size_t size);
  [[noreturn]] void FailOutOfMemory() const;

  SCCompiler& owner_;
  Chunk* newest_ = nullptr;
  std::byte* cursor_ = nullptr;
  std::byte* limit_ = nullptr;
};

}  // namespace qor::sc
