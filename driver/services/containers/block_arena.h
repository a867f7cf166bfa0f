// Hands out zero-filled elements that stay where they are until the arena goes. Block i holds 2^i of them.
#pragma once

#include <array>
#include <cstdint>

#include "common/bits.h"
#include "driver/services/heap_blocks.h"

namespace qor {

// A zero-filled block of the driver's heap, moved up to the alignment of its elements where the heap's is smaller.
// Null when the heap is exhausted; the block is freed through the pointer that Allocate gave.
template <typename T>
struct AlignedHeapBlock {
  static constexpr size_t kSlack = alignof(T) > kDriverHeapAlignment ? alignof(T) : 0;

  [[nodiscard]] static void* Allocate(size_t count) { return DriverAlloc(count * sizeof(T) + kSlack); }
  static T* Elements(void* block) {
    return reinterpret_cast<T*>(AlignUp(reinterpret_cast<std::uintptr_t>(block), alignof(T)));
  }
};

template <typename T>
class BlockArena {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  BlockArena() = default;
  ~BlockArena() {
    for (void* block : blocks_) DriverFree(block);
  }
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;

  // Null without memory.
  [[nodiscard]] T* Allocate() {
    if (current_ == blocks_.size()) return nullptr;
    const size_t capacity = size_t{1} << current_;
    void*& block = blocks_[current_];
    if (!block) block = AlignedHeapBlock<T>::Allocate(capacity);
    if (!block) return nullptr;
    T* element = AlignedHeapBlock<T>::Elements(block) + used_;
    if (++used_ == capacity) {
      ++current_;
      used_ = 0;
    }
    return element;
  }

 private:
  std::array<void*, 32> blocks_{};
  size_t current_ = 0;
  size_t used_ = 0;
};

}  // namespace qor
