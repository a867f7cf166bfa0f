// The loads and conversions that selection has made lately, so that the next use need not make them again.
//
// Only a few are kept, the most recently used: each holds on to its registers until its last use.
#pragma once

#include <algorithm>

#include "compiler/core/arena_vector.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {

class SCDomTreeQuery;

class RecentValues {
 public:
  explicit RecentValues(SCArena& arena) : values_(arena) {}

  // Forgets what is not available there.
  void EnterBlock(const SCMachineBlock* block, const SCDomTreeQuery& dominators);
  void Clear() { values_.clear(); }
  // The instruction ends the current block. Its result must depend on nothing but its sources and fields.
  SCMachineInst* Add(SCMachineInst* mi);

  // One that has this opcode and these first sources, and passes the test. Null if there is none.
  SCMachineInst* Find(MachineOp op, MachineBuilder::Srcs srcs, auto test) {
    Value* const found = std::ranges::find_if(
        values_, [&](const Value& value) { return value.mi->Is(op) && StartsWith(value.mi, srcs) && test(value.mi); });
    if (found == values_.end()) return nullptr;
    std::rotate(found, found + 1, values_.end());
    return values_.back().mi;
  }

 private:
  struct Value {
    SCMachineInst* mi;
    const SCMachineBlock* block;
  };

  static bool StartsWith(const SCMachineInst* mi, MachineBuilder::Srcs srcs);

  SCArenaVector<Value> values_;  // The one used last is at the end.
  const SCMachineBlock* block_ = nullptr;
};

}  // namespace qor::sc
