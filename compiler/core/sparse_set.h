// A set of numbers below a fixed bound, emptied at no cost, whose members are walked in the order they came.
#pragma once

#include <cassert>
#include <iterator>
#include <optional>

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"

namespace qor::sc {

// From kBitsFrom numbers on, the set keeps a bit for each instead of two words: its members are then walked in rising
// order, and emptying it clears every word.
class SCSparseSet {
 public:
  static constexpr u32 kBitsFrom = 0x80000;

  // Walks the members, in whichever of the two ways the set keeps them.
  class Iterator {
   public:
    using value_type = u32;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(const u32* member) : member_(member) {}
    explicit Iterator(SCBitVector::Iterator bits) : bits_(bits) {}

    u32 operator*() const { return bits_ ? **bits_ : *member_; }
    Iterator& operator++() {
      bits_ ? ++*bits_ : void(++member_);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const {
      if (bits_ || other.bits_) return AtBitsEnd() && other.AtBitsEnd();
      return member_ == other.member_;
    }

   private:
    bool AtBitsEnd() const { return !bits_ || *bits_ == std::default_sentinel; }

    const u32* member_ = nullptr;
    std::optional<SCBitVector::Iterator> bits_;
  };

  SCSparseSet(SCArena& arena, u32 universe)
      : universe_(universe), index_(arena, UsesBits(universe) ? 0 : universe, 0), members_(arena) {
    if (UsesBits(universe)) {
      bits_ = SCBitVector(arena, universe);
      bits_.ClearAll();
    }
  }

  u32 Universe() const { return universe_; }
  u32 Count() const { return bits_.size() ? count_ : members_.size(); }
  // The i-th member in the order they came; a set that keeps bits has no such order.
  u32 At(u32 i) const {
    assert(!bits_.size());
    return members_[i];
  }
  Iterator begin() const { return bits_.size() ? Iterator(bits_.begin()) : Iterator(members_.begin()); }
  Iterator end() const { return bits_.size() ? Iterator() : Iterator(members_.end()); }

  bool Has(u32 value) const {
    if (bits_.size()) return bits_.Test(value);
    const u32 i = index_[value];
    return i < members_.size() && members_[i] == value;
  }
  void Insert(u32 value) {
    if (Has(value)) return;
    if (bits_.size()) {
      bits_.Set(value);
      ++count_;
      return;
    }
    index_[value] = members_.size();
    members_.push_back(value);
  }
  // The last member takes the place of the one removed.
  void Remove(u32 value) {
    if (!Has(value)) return;
    if (bits_.size()) {
      bits_.Clear(value);
      --count_;
      return;
    }
    const u32 i = index_[value];
    const u32 last = members_.back();
    members_[i] = last;
    index_[last] = i;
    members_.pop_back();
  }
  void Clear() {
    if (bits_.size()) {
      bits_.ClearAll();
      count_ = 0;
    }
    members_.clear();
  }

 private:
  static constexpr bool UsesBits(u32 universe) { return universe >= kBitsFrom; }

  u32 universe_;
  SCArenaVector<u32> index_;
  SCArenaVector<u32> members_;
  SCBitVector bits_;
  u32 count_ = 0;  // Of the bits that are set.
};

}  // namespace qor::sc
