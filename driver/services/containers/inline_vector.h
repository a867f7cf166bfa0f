// A growable array that keeps its first items in itself: the private heap is asked only for more than that.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <type_traits>
#include <utility>

#include "driver/services/containers/vector.h"

namespace qor {

// For plain values only. What needs memory answers whether it got it, and changes nothing if not.
template <typename T, size_t kInline>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  using value_type = T;

  InlineVector() = default;
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;

  T* data() { return onHeap_ ? heap_.data() : local_.data(); }
  const T* data() const { return onHeap_ ? heap_.data() : local_.data(); }
  T* begin() { return data(); }
  const T* begin() const { return data(); }
  T* end() { return data() + size_; }
  const T* end() const { return data() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool IsOnHeap() const { return onHeap_; }

  T& operator[](size_t index) {
    assert(index < size_);
    return data()[index];
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return data()[index];
  }

  // New items are value-initialised.
  [[nodiscard]] bool Resize(size_t size) {
    if (!MakeRoom(size)) return false;
    if (size > size_) std::fill(data() + size_, data() + size, T{});
    size_ = size;
    return true;
  }

  [[nodiscard]] bool PushBack(T item) {
    if (!MakeRoom(size_ + 1)) return false;
    data()[size_++] = item;
    return true;
  }

 private:
  size_t Capacity() const { return onHeap_ ? heap_.size() : kInline; }

  bool MakeRoom(size_t size) {
    if (size <= Capacity()) return true;
    const size_t capacity = std::max(size, 2 * Capacity());
    if (onHeap_) return heap_.Resize(capacity);
    Vector<T> heap;
    if (!heap.Resize(capacity)) return false;
    std::copy_n(local_.data(), size_, heap.data());
    heap_ = std::move(heap);
    onHeap_ = true;
    return true;
  }

  std::array<T, kInline> local_{};
  Vector<T> heap_;  // its size is the capacity
  size_t size_ = 0;
  bool onHeap_ = false;
};

}  // namespace qor
