// The users and the definitions of a value.
#pragma once

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCInst;

// A list of instructions from which removal stays cheap however long it gets. A short list keeps the order of
// insertion. A walk from the last entry to the first may remove the entry that it stands on.
class SCInstList {
 public:
  explicit SCInstList(SCArena& arena) : items_(arena) {}

  u32 size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  SCInst* operator[](u32 index) const { return items_[index]; }
  SCInst* front() const { return items_.front(); }
  SCInst* back() const { return items_.back(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto rbegin() const { return items_.rbegin(); }
  auto rend() const { return items_.rend(); }

  void Add(SCInst* inst) { items_.push_back(inst); }
  void Clear() { items_.clear(); }

  // Each acts on one entry, and is false if there is none.
  bool Remove(const SCInst* inst);
  bool Replace(const SCInst* old, SCInst* replacement);

 private:
  static constexpr u32 kMaxOrderedSize = 100;

  i32 Find(const SCInst* inst);

  SCArenaVector<SCInst*> items_;
  u32 lastFound_ = 0;
};

}  // namespace qor::sc
