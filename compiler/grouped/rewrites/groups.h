// Instruction groups and live ranges, as the code generators of the earlier generations see a block.
//
// Those generators issue some instructions only together: a bundle (each member but the last has JoinNext), a run of
// boundary instructions, and a run of instructions with pinned destinations (the first member of either run has
// GroupStart). A value's life is a list of spans of instruction positions.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/ir/inst.h"

namespace qor::sc {

class SCCompiler;

// An instruction that closes the bundle before it: a resource or memory access of the kinds that the earlier
// generations issue from their own clauses.
bool IsGroupBoundaryOp(const SCInst& inst);

// The first and the last instruction of the group that holds `inst`.
SCInst* GetGroupStart(SCInst* inst);
SCInst* GetGroupEnd(SCInst* inst);

// The inclusive span [start, end] of instruction positions, and the instruction it belongs to.
struct SCRange {
  u32 start;
  u32 end;
  SCInst* payload;
};

class SCRangeList {
 public:
  // The lists live on the compiler's pass arena. With an owner, the list starts with the owner's own position.
  SCRangeList(SCCompiler& compiler, SCInst* owner);

  SCInst* Owner() const { return owner_; }
  SCArenaVector<SCRange*>& Ranges() { return ranges_; }
  SCArenaVector<SCInst*>& Owners() { return owners_; }  // The instructions merged into the list, the owner first.
  i32 group = -1;
  // As spilling by live ranges reads them: the channel, register × 4 + component, that the list describes; whether
  // the channel goes to memory, from which position on; and whether a change keeps the ranges apart, coalescing
  // only neighbours of one owner, rather than collapsing them into one.
  u32 channelKey = 0;
  bool spilled = false;
  u32 spillPosition = 0;
  bool keepRanges = false;

  // Lets a range that starts where the current one ends, or right after it, extend the current one when it belongs to
  // the same instruction or to none. The followers stay in the list.
  void Coalesce();
  // One range from the lower of the first range's start and the owner's position up to the greatest end.
  void CollapseToOne();

 private:
  SCCompiler& compiler_;
  SCInst* owner_;
  SCArenaVector<SCRange*> ranges_;
  SCArenaVector<SCInst*> owners_;
};

// Element i of a vector of pointers; a vector that is too short grows with nulls.
template <typename T>
T*& RangeAt(SCArenaVector<T*>& vector, u32 i) {
  if (i >= vector.size()) vector.resize(i + 1, nullptr);
  return vector[i];
}

// Of per-channel records indexed by register number times four plus channel: the record at i when it belongs to the
// same register, otherwise the one that `remap` names for i.
template <typename Record>
Record* ResolveRange(SCArenaVector<Record*>& records, u32 i, SCArenaVector<u32>& remap) {
  Record* const own = RangeAt(records, i);
  if (own && own->channelKey / kNumChannels == i / kNumChannels) return own;
  if (i >= remap.size()) remap.resize(i + 1, 0);
  return RangeAt(records, remap[i]);
}

// Orders spans by start, then by end, greatest first.
bool CompareRangeGreater(const SCRange* a, const SCRange* b);

}  // namespace qor::sc
