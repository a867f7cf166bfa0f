// Reads of the previous group's results across a clause boundary, which the earlier generations cannot make as they
// stand: they are marked where a clause begins, and the reading group then gets copies of those values of its own.
#pragma once

#include "compiler/core/channels.h"

namespace qor::sc {

class SCInst;

// Instructions in one ALU clause at most.
inline constexpr u32 kMaxClauseInsts = 128;
// Copies that one reading group may need.
inline constexpr u32 kMaxCrossClauseCopies = 5;

// Marks the reads of the group that starts at `first`, the first after a new clause boundary, that take a value
// from the group just before the boundary.
void MarkCrossClauseReads(SCInst* first);
// Whether the instruction must open a clause: the clause that it would end in already holds as many instructions as
// a clause can.
bool NeedsClauseBreak(const SCInst* inst);
// A move of the channels of `mask` of `source` into register `reg`, which keeps the rest of `source`'s value. Not yet
// in a block.
SCInst* MakeMaskedCopy(SCInst* source, ChannelMask mask, i32 reg);
// The marked reads of the group that starts at `first` read copies made in a group of their own just before it.
void RepairCrossClauseReads(SCInst* first);

}  // namespace qor::sc
