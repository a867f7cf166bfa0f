// A first-in, first-out ring of pointers that it does not own.
#pragma once

#include "driver/services/containers/vector.h"

namespace qor {

template <typename T>
class PtrQueue {
 public:
  u32 Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  u32 Capacity() const { return u32(ring_.size()); }

  // Item 0 is the oldest.
  T* operator[](u32 index) const {
    assert(index < count_);
    return ring_[(head_ + index) % Capacity()];
  }
  T* Front() const { return Empty() ? nullptr : ring_[head_]; }

  // False for a null item and without memory.
  [[nodiscard]] bool Push(T* item) {
    if (!item || (count_ == Capacity() && !Grow())) return false;
    ring_[(head_ + count_++) % Capacity()] = item;
    return true;
  }

  // Room for `capacity` items, so that pushes up to it cannot fail.
  [[nodiscard]] bool Reserve(u32 capacity) {
    while (Capacity() < capacity) {
      if (!Grow()) return false;
    }
    return true;
  }

  // Null when the queue is empty.
  T* Pop() {
    if (Empty()) return nullptr;
    T* item = ring_[head_];
    head_ = (head_ + 1) % Capacity();
    --count_;
    return item;
  }

 private:
  static constexpr u32 kFirstCapacity = 16;
  static constexpr u32 kCapacityStep = 128;

  bool Grow() {
    Vector<T*> ring;
    if (!ring.Resize(ring_.empty() ? kFirstCapacity : (Capacity() / kCapacityStep + 1) * kCapacityStep)) return false;
    std::rotate_copy(ring_.begin(), ring_.begin() + head_, ring_.end(), ring.begin());
    ring_ = std::move(ring);
    head_ = 0;
    return true;
  }

  Vector<T*> ring_;
  u32 head_ = 0;
  u32 count_ = 0;
};

}  // namespace qor
