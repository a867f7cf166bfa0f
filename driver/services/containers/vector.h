// A growable array on the private heap. What needs memory answers whether it got it, and changes nothing if not.
#pragma once

#include <algorithm>
#include <cassert>
#include <memory>
#include <span>
#include <utility>

#include "driver/services/heap_blocks.h"

namespace qor {

// A contiguous range, so it converts to std::span.
template <typename T>
class Vector {
 public:
  using value_type = T;

  Vector() = default;
  Vector(Vector&& other) noexcept { Swap(other); }
  Vector& operator=(Vector&& other) noexcept {
    Vector(std::move(other)).Swap(*this);
    return *this;
  }
  ~Vector() {
    Clear();
    DriverFree(items_);
  }

  T* data() { return items_; }
  const T* data() const { return items_; }
  T* begin() { return items_; }
  const T* begin() const { return items_; }
  T* end() { return items_ + size_; }
  const T* end() const { return items_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) {
    assert(index < size_);
    return items_[index];
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return items_[index];
  }
  T& Back() { return (*this)[size_ - 1]; }
  const T& Back() const { return (*this)[size_ - 1]; }

  [[nodiscard]] bool Reserve(size_t capacity) {
    static_assert(alignof(T) <= kDriverHeapAlignment);
    if (capacity <= capacity_) return true;
    if (capacity > SIZE_MAX / sizeof(T)) return false;
    T* items = static_cast<T*>(DriverAlloc(capacity * sizeof(T)));
    if (!items) return false;
    std::uninitialized_move(begin(), end(), items);
    std::destroy(begin(), end());
    DriverFree(std::exchange(items_, items));
    capacity_ = capacity;
    return true;
  }

  // New items are value-initialised.
  [[nodiscard]] bool Resize(size_t size) {
    if (!MakeRoom(size)) return false;
    if (size > size_) std::uninitialized_value_construct(end(), items_ + size);
    if (size < size_) std::destroy(items_ + size, end());
    size_ = size;
    return true;
  }

  [[nodiscard]] bool PushBack(T item) {
    if (!MakeRoom(size_ + 1)) return false;
    std::construct_at(items_ + size_++, std::move(item));
    return true;
  }

  // `items` lies outside this vector.
  [[nodiscard]] bool Append(std::span<const T> items) {
    if (!MakeRoom(size_ + items.size())) return false;
    std::uninitialized_copy(items.begin(), items.end(), end());
    size_ += items.size();
    return true;
  }

  [[nodiscard]] bool Insert(size_t index, T item) {
    assert(index <= size_);
    if (!PushBack(std::move(item))) return false;
    std::rotate(items_ + index, end() - 1, end());
    return true;
  }

  void PopBack() {
    std::destroy_at(&Back());
    --size_;
  }

  // Keeps the order of the other items.
  void Erase(size_t index) {
    assert(index < size_);
    std::move(items_ + index + 1, end(), items_ + index);
    PopBack();
  }

  // Keeps the memory.
  void Clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }

  void Swap(Vector& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  bool MakeRoom(size_t size) { return size <= capacity_ || Reserve(std::max(size, 2 * capacity_)); }

  T* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace qor
