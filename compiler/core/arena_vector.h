// The growable array of the compiler.
#pragma once

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <iterator>

#include "compiler/core/arena.h"

namespace qor::sc {

// Like std::vector, with 32-bit sizes and storage from an arena. An empty vector holds no storage. Growth abandons the
// old block, so a stale reference still reads the old value but no longer reaches the vector.
template <typename T>
class SCArenaVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  explicit SCArenaVector(SCArena& arena) : arena_(&arena) {}
  SCArenaVector(SCArena& arena, u32 count) : arena_(&arena) { resize(count); }
  SCArenaVector(SCArena& arena, u32 count, const T& value) : arena_(&arena) { resize(count, value); }
  SCArenaVector(SCArena& arena, std::span<const T> items) : arena_(&arena) { append(items); }
  SCArenaVector(SCArena& arena, std::initializer_list<T> items) : arena_(&arena) { append(items); }
  SCArenaVector(const SCArenaVector& other) : arena_(other.arena_) { append(other); }
  SCArenaVector(SCArenaVector&& other) noexcept : arena_(other.arena_) { swap(other); }

  // Copies the elements into this vector's own arena.
  SCArenaVector& operator=(const SCArenaVector& other) {
    if (this != &other) assign(other);
    return *this;
  }
  SCArenaVector& operator=(SCArenaVector&& other) noexcept {
    SCArenaVector(std::move(other)).swap(*this);
    return *this;
  }

  SCArena& Arena() const { return *arena_; }
  u32 size() const { return size_; }
  u32 capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  T* data() { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  auto rbegin() { return std::reverse_iterator(end()); }
  auto rend() { return std::reverse_iterator(begin()); }
  const T* data() const { return data_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  auto rbegin() const { return std::reverse_iterator(end()); }
  auto rend() const { return std::reverse_iterator(begin()); }

  T& operator[](size_t index) {
    assert(index < size_);
    return data_[index];
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return data_[index];
  }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size_ - 1]; }

  // Element `index`, after extending the vector with value-initialised elements if it is too short. Past the capacity,
  // the capacity doubles until the index fits.
  T& At(u32 index) {
    if (index >= size_) {
      if (index >= capacity_) Grow(DoubledCapacityFor(size_t{index} + 1));
      resize(size_t{index} + 1);
    }
    return data_[index];
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) [[likely]]
      return *new (data_ + size_++) T(std::forward<Args>(args)...);
    T item = T(std::forward<Args>(args)...);  // The arguments may refer to elements that are about to move.
    Grow(size_t{size_} + 1);
    return *new (data_ + size_++) T(std::move(item));
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

  // Removes the last element and returns it.
  T pop_back() {
    assert(size_ > 0);
    return std::move(data_[--size_]);
  }

  void append(std::span<const T> items) {
    reserve(size_ + items.size());
    for (const T& item : items) new (data_ + size_++) T(item);
  }
  void assign(std::span<const T> items) {
    clear();
    append(items);
  }
  void assign(size_t count, const T& value) {
    clear();
    resize(count, value);
  }

  T* insert(const T* position, T value) {
    const size_t index = size_t(position - data_);
    emplace_back(std::move(value));
    T item = std::move(back());
    std::move_backward(data_ + index, end() - 1, end());
    data_[index] = std::move(item);
    return data_ + index;
  }
  T* erase(const T* first, const T* last) {
    T* const gap = data_ + (first - data_);
    size_ = u32(std::move(gap + (last - first), end(), gap) - data_);
    return gap;
  }
  T* erase(const T* position) { return erase(position, position + 1); }

  // An index past the end leaves value-initialised elements before the new one.
  T& InsertAt(u32 index, T value = T()) {
    if (index > size_) resize(index);
    return *insert(data_ + index, std::move(value));
  }
  // An index past the end removes nothing.
  void EraseAt(u32 index) {
    if (index < size_) erase(data_ + index);
  }

  // Removes the first element equal to `value`, keeping the order of the others. False if there is none.
  bool Remove(const T& value) {
    const T* const found = std::find(begin(), end(), value);
    if (found == end()) return false;
    erase(found);
    return true;
  }
  template <typename Predicate>
  void RemoveIf(Predicate predicate) {
    size_ = u32(std::remove_if(begin(), end(), predicate) - data_);
  }

  bool Contains(const T& value) const { return std::find(begin(), end(), value) != end(); }

  // The position of the first element equal to `value`, or -1.
  i32 IndexOf(const T& value) const {
    const T* const found = std::find(begin(), end(), value);
    return found == end() ? -1 : i32(found - data_);
  }

  void clear() { size_ = 0; }
  void reserve(size_t count) {
    if (count > capacity_) Grow(count);
  }
  template <typename... Args>
  void resize(size_t count, Args&&... args) {
    reserve(count);
    for (size_t i = size_; i < count; ++i) new (data_ + i) T(args...);
    size_ = u32(count);
  }

  void swap(SCArenaVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(arena_, other.arena_);
  }

  friend bool operator==(const SCArenaVector& a, const SCArenaVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr size_t kMinCapacity = sizeof(T) <= 4 ? 4 : 2;

  size_t DoubledCapacityFor(size_t needed) const {
    size_t capacity = std::max(size_t{capacity_}, kMinCapacity);
    while (capacity < needed) capacity *= 2;
    return capacity;
  }

  [[gnu::noinline]] void Grow(size_t needed) {
    const size_t capacity = std::max({needed, 2 * size_t{capacity_}, kMinCapacity});
    T* const block = arena_->Alloc<T>(capacity);
    for (u32 i = 0; i < size_; ++i) new (block + i) T(std::move(data_[i]));
    data_ = block;
    capacity_ = u32(capacity);
  }

  T* data_ = nullptr;
  u32 size_ = 0;
  u32 capacity_ = 0;
  SCArena* arena_;
};

// A pair of iterators that range-for can walk.
template <typename Iterator>
struct IteratorRange {
  Iterator first;
  Iterator last;

  Iterator begin() const { return first; }
  Iterator end() const { return last; }
};

// The first pointer of a list, or null when the list is empty.
template <typename T>
T* GetFirstListEntry(const SCArenaVector<T*>& list) {
  return list.empty() ? nullptr : list[0];
}

// for (SCBlock* block : Reversed(blocks)) ...
template <typename Container>
auto Reversed(Container& items) {
  return IteratorRange<decltype(items.rbegin())>{items.rbegin(), items.rend()};
}

}  // namespace qor::sc
