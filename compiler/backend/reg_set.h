// The set of register numbers that liveness and the allocator work with.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"

namespace qor::sc {

// Starts as a sorted array and becomes a bit vector, for good, once that is the smaller of the two. Most blocks see few
// of a large shader's registers, so most sets stay arrays.
class SCRegSet {
 public:
  static constexpr u32 kNone = SCBitVector::kNone;

  enum class Form { Sparse, Dense };

  // Yields the members in rising order. The set may change meanwhile: each step finds the next greater member.
  class Iterator {
   public:
    explicit Iterator(const SCRegSet& set) : set_(set), current_(set.FindFirst(0)) {}
    u32 operator*() const { return current_; }
    void operator++();
    bool operator==(std::default_sentinel_t) const { return current_ == kNone; }

   private:
    const SCRegSet& set_;
    u32 current_;
    u32 position_ = 0;  // Where the array held `current_` when it was found.
  };

  // Members are below `universe`.
  SCRegSet(SCArena& arena, u32 universe, Form form = Form::Sparse);

  u32 Universe() const { return universe_; }
  bool IsDense() const { return isDense_; }
  bool IsEmpty() const { return isDense_ ? bits_.IsEmpty() : members_.empty(); }
  u32 Count() const { return isDense_ ? bits_.Count() : members_.size(); }

  bool Contains(u32 reg) const {
    return isDense_ ? reg < universe_ && bits_.Test(reg) : std::binary_search(members_.begin(), members_.end(), reg);
  }
  bool IsRangeFree(u32 first, u32 count) const;

  // The lowest member at or after `start`, or kNone.
  u32 FindFirst(u32 start) const;

  // Each tells whether the set changed.
  bool Insert(u32 reg) { return isDense_ ? bits_.Insert(reg) : InsertSparse(reg); }
  bool Remove(u32 reg);
  bool Union(const SCRegSet& other);
  bool UnionWithIntersection(const SCRegSet& a, const SCRegSet& b);   // this |= a & b
  bool UnionWithDifference(const SCRegSet& a, const SCRegSet& kill);  // this |= a & ~kill

  void InsertRange(u32 first, u32 count);
  void Subtract(const SCRegSet& other);
  void Clear();

  // Members beyond this set's universe are dropped.
  void Assign(const SCRegSet& source);

  void ConvertToDense();

  // Calls `visit` with each member in rising order, as the iterator yields them, but faster: the set must not change
  // meanwhile.
  template <typename Visit>
  void ForEachMember(Visit visit) const {
    if (isDense_) {
      for (const u32 reg : bits_) visit(reg);
    } else {
      for (const u32 reg : members_) visit(reg);
    }
  }

  Iterator begin() const { return Iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  const u32* LowerBound(u32 reg) const { return std::lower_bound(members_.begin(), members_.end(), reg); }
  bool InsertSparse(u32 reg);
  template <typename Predicate>
  bool InsertWhere(std::span<const u32> sorted, Predicate wanted);
  template <typename WordAt>
  bool OrWords(size_t count, WordAt wordAt);

  SCArenaVector<u32> members_;
  SCBitVector bits_;
  u32 universe_;
  u32 sparseLimit_;
  bool isDense_ = false;
};

}  // namespace qor::sc
