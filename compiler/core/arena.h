// The bump allocator that all memory of a compile comes from.
#pragma once

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "common/types.h"

namespace qor::sc {

class SCCompiler;

// Takes chunks from the compiler's client, hands out zero-filled storage from them and gives them back all at once.
// Nothing is freed singly and no destructor runs, so an arena object owns nothing outside an arena. Running out of
// memory fails the compile.
class SCArena {
 public:
  static constexpr size_t kAlignment = 8;
  static constexpr size_t kMinChunkPayload = 32700;

  explicit SCArena(SCCompiler& owner) : owner_(owner) {}
  SCArena(const SCArena&) = delete;
  SCArena& operator=(const SCArena&) = delete;
  ~SCArena() { Reset(); }

  // An arena whose own storage, like its chunks, comes from the owner's client. It takes no chunk yet.
  static SCArena* Create(SCCompiler& owner);
  // Returns the chunks and then the arena itself to the client.
  static void Destroy(SCArena* arena);

  SCCompiler& Owner() const { return owner_; }

  // Zero-filled storage for `count` objects of type T, none of them constructed.
  template <typename T>
  T* Alloc(size_t count = 1) {
    std::byte* const storage = Reserve<T>(count);
    if (cursor_ > zeroed_) [[unlikely]]
      ZeroThrough(cursor_);
    return static_cast<T*>(static_cast<void*>(storage));
  }

  // Zero-filled storage for an object of `size` bytes that finds its arena through the word before it: the two take
  // the object's size and the word, rounded up to the alignment. What is made for the object, as a container grows, can
  // come from the same arena.
  void* NewObject(size_t size) {
    if (size > kMaxRequest - kArenaWordSize) [[unlikely]]
      FailOutOfMemory();
    std::byte* const storage = Reserve<std::byte>(size + kArenaWordSize);
    if (cursor_ > zeroed_) [[unlikely]]
      ZeroThrough(cursor_);
    new (storage) SCArena*(this);
    return storage + kArenaWordSize;
  }
  // The arena of an object that NewObject or New made.
  static SCArena& OfObject(const void* object) {
    SCArena* arena;
    std::memcpy(&arena, static_cast<const std::byte*>(object) - kArenaWordSize, sizeof(arena));
    return *arena;
  }

  template <typename T, typename... Args>
  T* New(Args&&... args) {
    static_assert(alignof(T) <= kAlignment);
    return Construct<T>(static_cast<T*>(NewObject(sizeof(T))), std::forward<Args>(args)...);
  }

  // An object without the arena word, for records that never allocate on their own behalf: a pass makes them by the
  // thousand.
  template <typename T, typename... Args>
  T* NewRecord(Args&&... args) {
    return Construct<T>(Alloc<T>(1), std::forward<Args>(args)...);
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

  // Returns every chunk to the client, and takes chunks of the least size again. The arena stays usable.
  void Reset();

  // The least that a new chunk holds, never below kMinChunkPayload: a pass that makes a record of every instruction
  // takes its storage from few chunks. It lasts until the next reset.
  size_t MinChunkPayload() const { return minChunkPayload_; }
  void SetMinChunkPayload(size_t bytes) { minChunkPayload_ = std::clamp(bytes, kMinChunkPayload, kMaxRequest); }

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
  static constexpr size_t kArenaWordSize = sizeof(SCArena*);

  template <typename T, typename... Args>
  static T* Construct(T* storage, Args&&... args) {
    if constexpr (std::is_constructible_v<T, Args...>) {
      return new (storage) T(std::forward<Args>(args)...);
    } else {
      return new (storage) T{std::forward<Args>(args)...};
    }
  }

  // The bytes that `count` objects of type T take, rounded up to the alignment.
  template <typename T>
  size_t SizeOf(size_t count) const {
    static_assert(alignof(T) <= kAlignment);
    if (count > kMaxRequest / sizeof(T)) [[unlikely]]
      FailOutOfMemory();
    return (count * sizeof(T) + kAlignment - 1) & ~(kAlignment - 1);
  }

  // Moves the cursor past room for `count` objects of type T, and answers where that room starts.
  template <typename T>
  std::byte* Reserve(size_t count) {
    const size_t size = SizeOf<T>(count);
    if (size > size_t(limit_ - cursor_)) [[unlikely]]
      Grow(size);
    return std::exchange(cursor_, cursor_ + size);
  }

  void Grow(size_t size);
  void ZeroThrough(std::byte* end);
  [[noreturn]] void FailOutOfMemory() const;

  SCCompiler& owner_;
  size_t minChunkPayload_ = kMinChunkPayload;
  Chunk* newest_ = nullptr;
  std::byte* cursor_ = nullptr;
  std::byte* limit_ = nullptr;
  std::byte* zeroed_ = nullptr;  // The newest chunk is zero from the cursor to here, at most the limit.
};

}  // namespace qor::sc
