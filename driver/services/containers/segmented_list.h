// A double-ended list that stores its entries in blocks of a fixed size, so that adding one never moves the others.
// It keeps one emptied block for the next that it needs.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

#include "driver/services/heap.h"
#include "interface/status.h"

namespace qor {

template <typename T, u32 kBlockEntries = 256>
class SegmentedList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);

  // The entries in use are [first, end); the back fills upwards, the front downwards.
  struct Block {
    Block* next = nullptr;
    Block* previous = nullptr;
    u32 first = 0;
    u32 end = 0;
    T entries[kBlockEntries];
  };

 public:
  template <typename Entry>
  class Iterator {
   public:
    using value_type = std::remove_const_t<Entry>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(Block* block, u32 index) : block_(block), index_(index) {}

    Entry& operator*() const { return block_->entries[index_]; }
    Entry* operator->() const { return &**this; }
    Iterator& operator++() {
      if (++index_ == block_->end && block_->next) *this = {block_->next, block_->next->first};
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    Block* block_ = nullptr;
    u32 index_ = 0;
  };
  using value_type = T;
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;

  SegmentedList() = default;
  SegmentedList(const SegmentedList&) = delete;
  SegmentedList& operator=(const SegmentedList&) = delete;
  ~SegmentedList() {
    Clear();
    Delete(spare_);
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  iterator begin() { return first_ ? iterator{first_, first_->first} : iterator{}; }
  iterator end() { return last_ ? iterator{last_, last_->end} : iterator{}; }
  const_iterator begin() const { return first_ ? const_iterator{first_, first_->first} : const_iterator{}; }
  const_iterator end() const { return last_ ? const_iterator{last_, last_->end} : const_iterator{}; }

  T& Front() const {
    assert(!empty());
    return first_->entries[first_->first];
  }
  T& Back() const {
    assert(!empty());
    return last_->entries[last_->end - 1];
  }
  // Walks the blocks.
  T& operator[](size_t index) const {
    assert(index < count_);
    for (Block* block = first_;; block = block->next) {
      const u32 held = block->end - block->first;
      if (index < held) return block->entries[block->first + index];
      index -= held;
    }
  }

  // OutOfMemory, and nothing changed, when no block can be had.
  [[nodiscard]] Status PushBack(const T& entry) {
    if (!last_ || last_->end == kBlockEntries) {
      Block* block = TakeBlock(0);
      if (!block) return Status::OutOfMemory;
      block->previous = last_;
      (last_ ? last_->next : first_) = block;
      last_ = block;
    }
    last_->entries[last_->end++] = entry;
    ++count_;
    return Status::Ok;
  }
  [[nodiscard]] Status PushFront(const T& entry) {
    if (!first_ || first_->first == 0) {
      Block* block = TakeBlock(kBlockEntries);
      if (!block) return Status::OutOfMemory;
      block->next = first_;
      (first_ ? first_->previous : last_) = block;
      first_ = block;
    }
    first_->entries[--first_->first] = entry;
    ++count_;
    return Status::Ok;
  }

  void Clear() {
    while (first_) GiveBack(std::exchange(first_, first_->next));
    last_ = nullptr;
    count_ = 0;
  }

 private:
  Block* TakeBlock(u32 start) {
    Block* block = spare_ ? std::exchange(spare_, nullptr) : New<Block>();
    if (block) *block = {.first = start, .end = start};
    return block;
  }
  // An emptied block becomes the spare unless there is one.
  void GiveBack(Block* block) {
    if (!spare_) {
      spare_ = block;
    } else {
      Delete(block);
    }
  }

  size_t count_ = 0;
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  Block* spare_ = nullptr;
};

}  // namespace qor
