// A block's instructions as the allocation of the earlier generations walks them: in groups, each running from its
// first instruction through every member that joins the next.
#pragma once

#include <algorithm>

#include "compiler/core/arena_vector.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"

namespace qor::sc {

// Null for a block without instructions.
inline SCInst* FirstInst(const SCBlock& block) {
  SCInst* const first = block.BeginMarker()->Next();
  return first == block.EndMarker() ? nullptr : first;
}

inline void CollectGroup(SCInst* start, SCArenaVector<SCInst*>& members) {
  members.clear();
  for (SCInst* inst = start; !inst->IsMarker(); inst = inst->Next()) {
    members.push_back(inst);
    if (!inst->Has(InstFlag::JoinNext)) break;
  }
}

// The first and last member of the group that holds `inst`.
inline SCInst* GroupFirst(SCInst* inst) {
  while (!inst->Prev()->IsMarker() && inst->Prev()->Has(InstFlag::JoinNext)) inst = inst->Prev();
  return inst;
}

inline SCInst* GroupLast(SCInst* inst) {
  while (inst->Has(InstFlag::JoinNext) && !inst->Next()->IsMarker()) inst = inst->Next();
  return inst;
}

// The instruction after the group, or null at the end of the block.
inline SCInst* NextGroupStart(const SCArenaVector<SCInst*>& members) {
  SCInst* const next = members.back()->Next();
  return next->IsMarker() ? nullptr : next;
}

// Declarations take no slot of a group: the inputs, literals, symbols and constant-cache reads a group names.
inline bool IsDeclaration(const SCInst& inst) { return inst.Info().layout.Has(OpLayout::Decl); }

inline bool IsInGroup(const SCArenaVector<SCInst*>& members, const SCInst* inst) {
  return std::find(members.begin(), members.end(), inst) != members.end();
}

}  // namespace qor::sc
