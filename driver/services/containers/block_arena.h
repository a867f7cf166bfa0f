// Hands out zero-filled elements that stay where they are until the arena goes. Block i holds 2^i of them.
#pragma once

#include <array>

#include "driver/services/heap_blocks.h"

namespace qor {

template <typename T>
class BlockArena {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kDriverHeapAlignment);

 public:
  BlockArena() = default;
  ~BlockArena() {
    for (T* block : blocks_) DriverFree(block);
  }
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;

  // Null without memory.
  [[nodiscard]] T* Allocate() {
    if (current_ == blocks_.size()) return nullptr;
    const size_t capacity = size_t{1} << current_;
    T*& block = blocks_[current_];
    if (!block) block = static_cast<T*>(DriverAlloc(capacity * sizeof(T)));
    if (!block) return nullptr;
    T* element = block + used_;
    if (++used_ == capacity) {
      ++current_;
      used_ = 0;
    }
    return element;
  }

 private:
  std::array<T*, 32> blocks_{};
  size_t current_ = 0;
  size_t used_ = 0;
};

}  // namespace qor
