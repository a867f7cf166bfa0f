// The bump allocator that all memory of a compile comes from.
#pragma once

#include <algorithm>
#include <new>
#include <span>
#include <utility>

#include "common/types.h"

namespace qor::sc {

class SCCompiler;

// Takes chunks from the compiler's client, hands out zero-filled storage from them (uncleared to containers, which
// construct what they take) and gives them back all at once. Nothing is freed singly and no destructor runs, so an
// arena object owns nothing outside an arena. Running out of memory fails the compile.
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
    std::byte* const storage = Reserve<T>(count);
    if (cursor_ > zeroed_) [[unlikely]]
      ZeroThrough(cursor_);
    return static_cast<T*>(static_cast<void*>(storage));
  }

  // Storage for `count` objects of type T that the caller constructs before anything reads them, so it is not cleared:
  // what containers grow into. A checked build fills it with a pattern instead, so that reading it shows.
  template <typename T>
  T* AllocUncleared(size_t count) {
    std::byte* const storage = Reserve<T>(count);
    if constexpr (kCheckedBuild) std::fill(storage, cursor_, kUnclearedPattern);
    zeroed_ = std::max(zeroed_, cursor_);
    return static_cast<T*>(static_cast<void*>(storage));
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
  // A chunk is zeroed in steps of at least this many bytes as it is handed out, not whole: an arena that lives for one
  // pass often takes little of its chunk.
  static constexpr size_t kZeroStep = 4096;
  static constexpr std::byte kUnclearedPattern{0xA5};

  // Moves the cursor past room for `count` objects of type T, and answers where that room starts.
  template <typename T>
  std::byte* Reserve(size_t count) {
    static_assert(alignof(T) <= kAlignment);
    if (count > kMaxRequest / sizeof(T)) [[unlikely]]
      FailOutOfMemory();
    const size_t size = (count * sizeof(T) + kAlignment - 1) & ~(kAlignment - 1);
    if (size > size_t(limit_ - cursor_)) [[unlikely]]
      Grow(size);
    return std::exchange(cursor_, cursor_ + size);
  }

  void Grow(size_t size);
  void ZeroThrough(std::byte* end);
  [[noreturn]] void FailOutOfMemory() const;

  SCCompiler& owner_;
  Chunk* newest_ = nullptr;
  std::byte* cursor_ = nullptr;
  std::byte* limit_ = nullptr;
  std::byte* zeroed_ = nullptr;  // The newest chunk is zero from the cursor to here.
};

}  // namespace qor::sc
