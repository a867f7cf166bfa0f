// How many instruction words an instruction group of the earlier generations takes in an ALU clause: the slots of its
// members, and its literal constants two to a word.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;

// The literal words of a group: at most four literals.
inline constexpr u32 kMaxGroupLiterals = 4;

// The slots of one member.
u32 GetInstSlotCost(const SCInst& inst);
// Of the group that starts at `groupStart`. With `countMarked`, a member that reads across a clause boundary takes
// one slot more.
u32 GetGroupSlotCount(const SCInst* groupStart, bool countMarked);

}  // namespace qor::sc
