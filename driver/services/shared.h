// Shared ownership of an object on the private heap.
#pragma once

#include <atomic>

#include "driver/services/heap.h"

namespace qor {

// The owners may live on different threads.
template <typename T>
class Shared {
 public:
  // Null when the heap is exhausted.
  [[nodiscard]] static Shared Make() { return Shared(New<Block>()); }

  Shared() = default;
  Shared(const Shared& other) : block_(other.block_) {
    if (block_) ++block_->owners;
  }
  Shared(Shared&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Shared& operator=(Shared other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~Shared() {
    if (block_ && --block_->owners == 0) Delete(block_);
  }

  explicit operator bool() const { return block_ != nullptr; }
  T& operator*() const { return block_->object; }
  T* operator->() const { return &block_->object; }
  bool IsOnlyOwner() const { return block_->owners == 1; }

 private:
  struct Block {
    std::atomic<u32> owners = 1;
    T object{};
  };

  explicit Shared(Block* block) : block_(block) {}

  Block* block_ = nullptr;
};

}  // namespace qor
