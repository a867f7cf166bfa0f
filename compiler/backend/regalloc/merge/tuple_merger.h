// Puts a value and the parts that it is copied from into the same registers, in a graph that is coloured already.
#pragma once

#include <array>

#include "compiler/backend/regalloc/conflict_matrix.h"
#include "compiler/backend/regalloc/merge/interference_graph.h"

namespace qor::sc {

// The `dwords` nodes from `to` are a copy of those from `from`. Each run lies in one tuple.
struct CopiedRun {
  u32 to;
  u32 from;
  u32 dwords;
};

enum class CoalesceResult : u32 {
  Merged = 0,
  MergedInPart = 1,   // Some parts' tuples did not fit the layout and were left out.
  AlreadyAgreed = 2,  // Merged, or pinned where a side was pinned.
  NothingToMerge = 3,
  NoGain = 4,
  // The others may come out differently after other merges.
  Misaligned = 5,
  Interferes = 6,
  BothPinned = 8,
  SourcePinned = 9,  // Or no part has a node.
  DestinationPinned = 10,
  NoFreeRegisters = 11,
};

constexpr bool IsSuccess(CoalesceResult result) { return result <= CoalesceResult::AlreadyAgreed; }
constexpr bool IsSettled(CoalesceResult result) { return result <= CoalesceResult::NoGain; }

// A row of nodes, one for each register of a tuple from its first; kEmpty where a row has none.
struct SCSlotList {
  static constexpr u32 kMaxSlots = 16;
  static constexpr u32 kEmpty = UINT32_MAX;

  u32 operator[](u32 slot) const { return slots[slot]; }
  u32& operator[](u32 slot) { return slots[slot]; }
  std::span<const u32> Slots() const { return std::span(slots).first(count); }
  bool IsEmpty() const;
  u32 FirstNode() const;  // The slot of the first node; count if none.

  // Each fails, changing nothing, when the list would pass kMaxSlots.
  bool Append(u32 node);
  bool ShiftUp(u32 by);  // Empties the slots it opens at the front.
  bool PadTo(u32 size);

  std::array<u32, kMaxSlots> slots{};
  u32 count = 0;
};

class SCTupleMerger {
 public:
  static constexpr u32 kMaxTupleSize = SCSlotList::kMaxSlots;

  // No tuple is moved to a register of `forbidden`, which has a bit for each register of the file, and a tuple that
  // keeps the destination's registers ends at `registerLimit` at the latest: the graph keeps the bound.
  SCTupleMerger(SCInterferenceGraph& graph, SCConflictMatrix& conflicts, const SCBitVector& forbidden,
                u32 registerLimit);
  SCTupleMerger(SCInterferenceGraph& graph, SCConflictMatrix& conflicts, const SCBitVector& forbidden)
      : SCTupleMerger(graph, conflicts, forbidden, forbidden.size()) {}

  // For runs that have the same registers: they stay together from now on, merged or else pinned.
  void MergeRegisterTuples(const CopiedRun& run);

  // Merges the tuples of all parts of the value whose first dword is `node` with its own, in other registers if need
  // be. A dword of the value that no part names pairs with nothing.
  CoalesceResult CoalesceRegisterTuples(u32 node, std::span<const CopiedRun> parts);

  // The steps of a merge, on the slot lists of its two sides.

  // The tuple of the node's root, and the node's place in it. Answers whether a node of it is pinned.
  bool GetTupleSlots(u32 node, SCSlotList& list, u32& position);
  // The parts laid out from the dword `node` on. Answers whether a node of them is pinned; false if there is none,
  // or if they do not fit in a list.
  bool ExpandPartSlots(u32 node, std::span<const CopiedRun> parts, SCSlotList& list, bool& fits);

  // Makes each node of the list sit at its place in a run of its tuple, each tuple at most once. `lead` says that the
  // other side's node is not the first of its tuple, `alignment` is the other side's. When checking, answers whether
  // there is a problem; when fixing, empties the slots of each problem and answers whether any were emptied for one
  // of the layout.
  bool CheckTupleLayout(SCSlotList& list, bool lead, u32 alignment, bool fix);
  // Widens the list to whole tuples at both ends; answers how many slots came in front, or nullopt if they do not fit.
  std::optional<u32> ExtendToWholeTuples(SCSlotList& list);
  // Moves the two lists against each other and pads them to the same length, which it answers; nullopt if they do
  // not fit.
  std::optional<u32> AlignSlotLists(SCSlotList& a, u32 positionA, SCSlotList& b, u32 prefixB);
  // Unites each slot of B into that of A, A's slots becoming the roots, and gives the result one tuple. A register of
  // kNoReg keeps each root's own.
  void MergeSlotLists(SCSlotList& a, const SCSlotList& b, u32 slots, i32 firstReg);

 private:
  struct Tuple {
    std::span<const u32> members;
    u32 position = 0;
    u32 alignment = 0;  // 0 for none.
    u32 Head() const { return members[0]; }
  };
  Tuple TupleOf(u32 node);
  u32 MemberOf(const Tuple& tuple, u32 position) { return graph_.Find(tuple.members[position]); }
  bool IsPinned(u32 node) { return graph_.IsFixed(node); }
  void Pin(u32 node) { graph_.SetFixed(node, true); }
  void PinSlots(const SCSlotList& list);
  void PinTuples(const SCSlotList& list);

  // Registers that would stand in the way of `node` at the slot `slot`: bit r of `blocked_` when it would be
  // register r + slot. Leaves the node's own in `taken_`.
  void BlockRegistersOf(u32 node, u32 slot, std::span<const u32> exclude);
  // Each slot's nodes hold the register of the first slot's plus the slot.
  bool AreConsecutive(const SCSlotList& a, const SCSlotList& b, u32 slots);
  // A merge that keeps the registers, or else pins what it would have merged.
  bool MergeKeepingRegisters(SCSlotList& a, const SCSlotList& b, u32 slots);

  SCInterferenceGraph& graph_;
  SCConflictMatrix& conflicts_;
  const SCBitVector& forbidden_;
  SCBitVector taken_;
  SCBitVector blocked_;
};

}  // namespace qor::sc
