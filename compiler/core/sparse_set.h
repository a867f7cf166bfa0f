// A set of numbers below a fixed bound, emptied at no cost, whose members are walked in the order they came.
#pragma once

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCSparseSet {
 public:
  SCSparseSet(SCArena& arena, u32 universe) : index_(arena, universe, 0), members_(arena) {}

  u32 Universe() const { return index_.size(); }
  u32 Count() const { return members_.size(); }
  u32 At(u32 i) const { return members_[i]; }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }

  bool Has(u32 value) const {
    const u32 i = index_[value];
    return i < members_.size() && members_[i] == value;
  }
  void Insert(u32 value) {
    if (Has(value)) return;
    index_[value] = members_.size();
    members_.push_back(value);
  }
  // The last member takes the place of the one removed.
  void Remove(u32 value) {
    if (!Has(value)) return;
    const u32 i = index_[value];
    const u32 last = members_.back();
    members_[i] = last;
    index_[last] = i;
    members_.pop_back();
  }
  void Clear() { members_.clear(); }

 private:
  SCArenaVector<u32> index_;
  SCArenaVector<u32> members_;
};

}  // namespace qor::sc
