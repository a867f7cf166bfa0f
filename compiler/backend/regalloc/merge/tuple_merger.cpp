// Lays the tuples of a copy's sources against that of its destination, slot by slot, and finds registers that suit
// them all. Slot k of the destination's list pairs with slot k of the sources' list; a merge unites each pair.
#include "compiler/backend/regalloc/merge/tuple_merger.h"

#include <algorithm>

namespace qor::sc {
namespace {

// Merges the tuple of a copy's destination (side A) with the tuples of its sources (side B) by
// laying both out as slot lists. MergeRegisterTuples, for runs that share registers, and
// CoalesceRegisterTuples, which may choose new ones, take the same path: fill the lists, check the
// layout, widen B to whole tuples, shift the sides into line, then unite slot by slot. The layout
// check has to come before the widening, which looks at the two ends of a list and nothing
// between. Graph and conflict matrix change together in MergeSlotLists. The bit sets taken_ and
// blocked_ are scratch space that is refilled for a register choice.
constexpr u32 kEmpty = SCSlotList::kEmpty;

// A run may start this far into its tuple at the front of a list, when the other side's node starts its own tuple.
constexpr u32 kMaxLeadingMembers = 4;
// A run at the end of a list may lack this many members, which widening to whole tuples adds.
constexpr u32 kMaxMissingMembers = 4;

}  // namespace

// --- Slot lists ---

bool SCSlotList::IsEmpty() const { return FirstNode() == count; }

u32 SCSlotList::FirstNode() const {
  u32 slot = 0;
  while (slot < count && slots[slot] == kEmpty) ++slot;
  return slot;
}

bool SCSlotList::Append(u32 node) {
  if (count == kMaxSlots) return false;
  slots[count++] = node;
  return true;
}

bool SCSlotList::ShiftUp(u32 by) {
  if (count + by > kMaxSlots) return false;
  // The two ranges overlap and the slots move up, so the copy runs from the back; a forward copy
  // would overwrite slots before they are read.
  std::copy_backward(slots.begin(), slots.begin() + count, slots.begin() + count + by);
  std::fill_n(slots.begin(), by, kEmpty);
  count += by;
  return true;
}

bool SCSlotList::PadTo(u32 size) {
  if (size > kMaxSlots) return false;
  // Never shortens: a size below count leaves the list as it is and still succeeds, so a caller
  // that must notice an overlap has to compare first, as ExpandPartSlots does.
  for (; count < size; ++count) slots[count] = kEmpty;
  return true;
}

// --- The merger ---

SCTupleMerger::SCTupleMerger(SCInterferenceGraph& graph, SCConflictMatrix& conflicts, const SCBitVector& forbidden,
                             u32 registerLimit)
    : graph_(graph),
      conflicts_(conflicts),
      forbidden_(forbidden),
      taken_(graph.Arena(), forbidden.size()),
      blocked_(graph.Arena(), forbidden.size()) {
  graph.SetRegisterLimit(registerLimit);
}

SCTupleMerger::Tuple SCTupleMerger::TupleOf(u32 node) {
  const SCInterferenceNode& root = graph_.RootOf(node);
  // An alignment of 1 asks for nothing and becomes 0, so that callers can test for zero.
  // MergeSlotLists turns 0 back into 1 for the graph.
  return {root.tuple, root.tuplePos, root.alignment > 1 ? root.alignment : 0u};
}

void SCTupleMerger::PinSlots(const SCSlotList& list) {
  for (const u32 node : list.Slots()) {
    if (node != kEmpty) Pin(node);
  }
}

void SCTupleMerger::PinTuples(const SCSlotList& list) {
  for (const u32 node : list.Slots()) {
    if (node != kEmpty) graph_.PinTuple(node);
  }
}

bool SCTupleMerger::GetTupleSlots(u32 node, SCSlotList& list, u32& position) {
  const Tuple tuple = TupleOf(node);
  list.count = 0;
  bool pinned = false;
  // Stops when the list is full, so a tuple of more than kMaxSlots members is cut short.
  // CoalesceRegisterTuples detects that by comparing count with the tuple's size.
  for (u32 k = 0; k < tuple.members.size() && list.Append(MemberOf(tuple, k)); ++k) pinned |= IsPinned(list[k]);
  position = tuple.position;
  return pinned;
}

bool SCTupleMerger::ExpandPartSlots(u32 node, std::span<const CopiedRun> parts, SCSlotList& list, bool& fits) {
  list.count = 0;
  fits = true;
  bool pinned = false;
  for (const CopiedRun& part : parts) {
    // Parts must come in ascending order without overlap; the comparison also keeps the unsigned
    // subtraction from wrapping. With node 10, a part of two dwords at 10 and another at 13, the
    // second pads the list to 3, leaving slot 2 empty, and starts at slot 3.
    fits &= part.to >= node + list.count && list.PadTo(part.to - node);
    for (u32 k = 0; fits && k < part.dwords; ++k) {
      fits = list.Append(graph_.Find(part.from + k));
      pinned |= fits && IsPinned(list[list.count - 1]);
    }
    if (!fits) return false;
  }
  return pinned;
}

bool SCTupleMerger::CheckTupleLayout(SCSlotList& list, bool lead, u32 alignment, bool fix) {
  // A lone node without a larger tuple has no layout to break, and this return skips the alignment
  // step as well.
  if (list.count == 1 && (list[0] == kEmpty || TupleOf(list[0]).members.size() == 1)) return false;

  std::array<u32, SCSlotList::kMaxSlots> completed;  // The heads of the runs already closed.
  u32 completedCount = 0;
  const auto isCompleted = [&](u32 head) {
    return std::find(completed.begin(), completed.begin() + completedCount, head) != completed.begin() + completedCount;
  };
  Tuple open;  // The run being laid, when isOpen.
  bool isOpen = false;
  // next is the place in the open tuple that the coming slot must hold; gap counts the free slots
  // directly before the current one that a later run may claim backwards.
  u32 runStart = 0, next = 0, gap = 0;
  bool changed = false;
  const auto empty = [&](u32 first, u32 end) {
    std::fill(list.slots.begin() + first, list.slots.begin() + end, kEmpty);
    changed = true;
  };

  for (u32 k = 0; k < list.count; ++k) {
    if (list[k] == kEmpty) {
      if (isOpen && next < open.members.size()) {
        // A hole inside a run takes the member that belongs there, so the tuple stays whole
        // although no part names that dword. This does not count as a change.
        list[k] = MemberOf(open, next++);
      } else {
        ++gap;
      }
      continue;
    }
    const Tuple tuple = TupleOf(list[k]);
    const u32 position = tuple.position;
    if (isOpen && open.Head() == tuple.Head() && position == next) {
      ++next;
      continue;
    }
    if (isOpen) {
      if (next < open.members.size()) {
        if (!fix) return true;
        // The run broke off before its last member. For T0 T1 U0 U1 with T of four members, slots
        // 0 and 1 are emptied at k = 2, gap becomes 2, and U0 then opens its own run.
        empty(runStart, k);
        gap = k - runStart;
      } else {
        // Only a finished run is recorded. The tuple of a run that was emptied may still be laid
        // further on.
        completed[completedCount++] = open.Head();
      }
      isOpen = false;
    }
    if (isCompleted(tuple.Head())) {
      if (!fix) return true;
      empty(k, k + 1);
      ++gap;
      continue;
    }
    // A run may start with its tuple's first member, at the front of the list where
    // ExtendToWholeTuples can add the members before it, or after enough free slots to hold them.
    // With lead the front is ruled out, because AlignSlotLists then shifts B by A's position and
    // leaves no room for a prefix of B.
    if (position == 0 || (k == 0 && !lead && position < kMaxLeadingMembers) || position <= gap) {
      open = tuple;
      isOpen = true;
      next = position + 1;
      runStart = k;
      if (k > 0 && position > 0) {
        // Position 2 at slot 5 with a gap of 3 gives a run from slot 3, with members 0 and 1
        // written to slots 3 and 4.
        runStart = k - position;
        for (u32 j = 0; j < position; ++j) list[runStart + j] = MemberOf(tuple, j);
      }
      gap = 0;
      continue;
    }
    if (!fix) return true;
    empty(k, k + 1);
    ++gap;
  }
  // With a tuple of eight, a run that ends after member 3 lacks four and stays; one that ends
  // after member 2 lacks five and is dropped.
  if (isOpen && open.members.size() - next > kMaxMissingMembers) {
    if (!fix) return true;
    empty(runStart, list.count);
  }

  // Alignment: only a tuple that starts where the other side's does can keep its own, and only one that the other
  // side's alignment satisfies.
  const bool hasFirst = !lead && list[0] != kEmpty;
  // Read before the loop, which may empty slot 0 while later slots are still compared with this
  // tuple.
  const Tuple first = hasFirst ? TupleOf(list[0]) : Tuple{};
  // An own alignment of 2 is met by 4 on the other side, as 4 % 2 is 0; an own 4 is not met by 2.
  const bool compatible = alignment == 0 || first.alignment == 0 || alignment % first.alignment == 0;
  for (u32 k = 0; k < list.count; ++k) {
    if (list[k] == kEmpty) continue;
    const Tuple tuple = TupleOf(list[k]);
    if (hasFirst && tuple.Head() == first.Head()) {
      if (!compatible) list[k] = kEmpty;
    } else if (tuple.alignment > 0) {
      if (!fix) return true;
      list[k] = kEmpty;
    }
  }
  return changed;
}

// Looks at the first and the last node alone. A list holding just member 1 of a three-member tuple
// becomes members 0, 1, 2 with a prefix of 1. On nullopt the list may already be partly widened.
std::optional<u32> SCTupleMerger::ExtendToWholeTuples(SCSlotList& list) {
  u32 prefix = 0;
  if (list.count != 0 && list[0] != kEmpty) {
    const Tuple tuple = TupleOf(list[0]);
    if (tuple.position > 0) {
      if (!list.ShiftUp(tuple.position)) return std::nullopt;
      prefix = tuple.position;
      for (u32 j = 0; j < prefix; ++j) list[j] = MemberOf(tuple, j);
    }
  }
  if (list.count != 0 && list[list.count - 1] != kEmpty) {
    const Tuple tuple = TupleOf(list[list.count - 1]);
    for (u32 j = tuple.position + 1; j < tuple.members.size(); ++j) {
      if (!list.Append(MemberOf(tuple, j))) return std::nullopt;
    }
  }
  return prefix;
}

std::optional<u32> SCTupleMerger::AlignSlotLists(SCSlotList& a, u32 positionA, SCSlotList& b, u32 prefixB) {
  // One side at most is shifted. This is enough because B has no prefix when A's node is inside
  // its tuple: CheckTupleLayout was told so through lead.
  if (positionA >= 1) {
    if (!b.ShiftUp(positionA)) return std::nullopt;
  } else if (prefixB > 0) {
    if (!a.ShiftUp(prefixB)) return std::nullopt;
  }
  const u32 slots = std::max(a.count, b.count);
  a.PadTo(slots);
  b.PadTo(slots);
  return slots;
}

void SCTupleMerger::MergeSlotLists(SCSlotList& a, const SCSlotList& b, u32 slots, i32 firstReg) {
  const auto unite = [&](u32 k) {
    if (a[k] == kEmpty || b[k] == kEmpty) {
      // kEmpty is the largest u32, so the minimum picks the node if there is one.
      a[k] = std::min(a[k], b[k]);
      return;
    }
    if (a[k] == b[k]) return;
    // The rows are merged while a[k] still names the old root; the next statement replaces it with
    // the root of the union.
    conflicts_.MergeRows(std::min(a[k], b[k]), std::max(a[k], b[k]));
    a[k] = graph_.UnionNodes(b[k], a[k]);
  };
  if (slots == 1) {
    unite(0);
  } else {
    // Alignments are read before the first union, since uniting changes the roots that TupleOf
    // looks at. A's wins when it has one.
    const u32 alignmentA = a[0] != kEmpty ? TupleOf(a[0]).alignment : 0;
    const u32 alignment = alignmentA != 0 ? alignmentA : b[0] != kEmpty ? TupleOf(b[0]).alignment : 0;
    const std::span<u32> roots = graph_.Arena().NewSpan<u32>(slots);
    for (u32 k = 0; k < slots; ++k) {
      unite(k);
      roots[k] = a[k];
    }
    graph_.SetTuple(roots, std::max(alignment, 1u));
  }
  if (firstReg == SCInterferenceGraph::kNoReg) return;
  for (u32 k = 0; k < slots; ++k) graph_.SetReg(a[k], firstReg + i32(k));
}

bool SCTupleMerger::AreConsecutive(const SCSlotList& a, const SCSlotList& b, u32 slots) {
  std::optional<i32> base;
  for (u32 k = 0; k < slots; ++k) {
    if (a[k] == kEmpty && b[k] == kEmpty) return false;  // The merged tuple would have a slot without a node.
    for (const u32 node : {a[k], b[k]}) {
      if (node == kEmpty) continue;
      // Registers 5, 6, 7 in slots 0, 1, 2 all imply base 5. Register 1 in slot 2 implies -1, a
      // tuple that would begin below the file.
      const i32 implied = graph_.RegOf(node) - i32(k);
      if (implied < 0 || (base && *base != implied)) return false;
      base = implied;
    }
  }
  return true;
}

// Nodes whose registers do not already form the merged tuple are not merged without a register choice: that would
// give them registers nothing has checked.
bool SCTupleMerger::MergeKeepingRegisters(SCSlotList& a, const SCSlotList& b, u32 slots) {
  if (!AreConsecutive(a, b, slots)) return false;
  MergeSlotLists(a, b, slots, SCInterferenceGraph::kNoReg);
  return true;
}

void SCTupleMerger::MergeRegisterTuples(const CopiedRun& run) {
  SCSlotList a, b;
  u32 positionA = 0;
  bool fits = true;
  const bool pinnedA = GetTupleSlots(run.to, a, positionA);
  const bool pinnedB = ExpandPartSlots(run.to, {&run, 1}, b, fits);
  const u32 alignmentA = TupleOf(a[0]).alignment;
  if (fits && !pinnedA && !pinnedB && !CheckTupleLayout(b, positionA > 0, alignmentA, /*fix=*/false)) {
    const std::optional<u32> prefixB = ExtendToWholeTuples(b);
    const std::optional<u32> slots = prefixB ? AlignSlotLists(a, positionA, b, *prefixB) : std::nullopt;
    // Both sides are already one node, so there is nothing to merge or to pin.
    if (slots && *slots <= 1 && a[0] == b[0]) return;
    if (slots && MergeKeepingRegisters(a, b, *slots)) return;
  }
  PinSlots(a);
  // B may list just a piece of its tuples when the widening was not reached or did not fit, so the
  // pinning goes by tuple here, not by slot.
  PinTuples(b);
}

void SCTupleMerger::BlockRegistersOf(u32 node, u32 slot, std::span<const u32> exclude) {
  taken_.CopyFrom(forbidden_);
  graph_.CollectNeighbourRegisters(node, exclude, taken_);
  conflicts_.UnionRows(node, 1, taken_);
  // Register 7 taken for slot 2 blocks start 5, because a tuple starting there would put this node
  // in 7.
  blocked_.OrShiftedFrom(taken_, slot);
}

CoalesceResult SCTupleMerger::CoalesceRegisterTuples(u32 node, std::span<const CopiedRun> parts) {
  using enum CoalesceResult;
  SCSlotList a, b;
  u32 positionA = 0;
  bool fits = true;
  const bool pinnedA = GetTupleSlots(node, a, positionA);
  const bool pinnedB = ExpandPartSlots(node, parts, b, fits);
  if (!fits || a.count < TupleOf(node).members.size()) return NothingToMerge;
  const i32 regA = graph_.RegOf(a[0]);
  const u32 alignmentA = TupleOf(a[0]).alignment;

  // Counts the dwords whose copy is already free. This has to happen before the layout is fixed
  // and shifted, while slot j of B still stands for dword j of the value.
  u32 agree = 0;
  for (u32 j = 0; j < b.count; ++j) {
    const u32 partner = positionA + j < a.count ? a[positionA + j] : kEmpty;
    agree += b[j] != kEmpty && partner != kEmpty && graph_.RegOf(partner) == graph_.RegOf(b[j]);
  }

  bool changedB = false;
  u32 prefixB = 0;
  if (b.count > 1 || (b[0] != kEmpty && TupleOf(b[0]).members.size() > 1)) {
    changedB = CheckTupleLayout(b, positionA > 0, alignmentA, /*fix=*/true);
    const std::optional<u32> prefix = ExtendToWholeTuples(b);
    if (!prefix) return NothingToMerge;
    prefixB = *prefix;
  }
  const u32 alignmentB = b[0] != kEmpty ? TupleOf(b[0]).alignment : 0;
  if (b.IsEmpty()) return SourcePinned;
  // A starts prefixB slots after B's first register. With both alignments 4, a prefix of 1 gives 5
  // % 4 = 1 and fails, while a prefix of 4 passes.
  if (alignmentA != 0 && alignmentB != 0 && (alignmentB + prefixB) % alignmentA != 0) return Misaligned;
  const std::optional<u32> aligned = AlignSlotLists(a, positionA, b, prefixB);
  if (!aligned) return NothingToMerge;
  const u32 slots = *aligned;

  u32 pairs = 0;
  bool sameRegs = true, consecutive = true;
  const u32 firstB = b.FirstNode();
  for (u32 k = 0; k < slots; ++k) {
    // Slots that already share a node are not pairs; there is no copy left to remove in them.
    if (a[k] != kEmpty && b[k] != kEmpty && a[k] != b[k]) {
      ++pairs;
      if (graph_.Interfere(a[k], b[k])) return Interferes;
      sameRegs &= graph_.RegOf(a[k]) == graph_.RegOf(b[k]);
    }
    if (b[k] != kEmpty) consecutive &= graph_.RegOf(b[k]) == graph_.RegOf(b[firstB]) + i32(k - firstB);
  }
  if (pairs == 0) return NothingToMerge;
  // Every slot of the merged tuple needs a node.
  for (u32 k = 0; k < slots; ++k) {
    if (a[k] == kEmpty && b[k] == kEmpty) return NothingToMerge;
  }
  if (sameRegs) {
    if (pinnedA || pinnedB || !MergeKeepingRegisters(a, b, slots)) {
      PinSlots(a);
      PinSlots(b);
    }
    return AlreadyAgreed;
  }
  if (pinnedB) {
    if (pinnedA) return BothPinned;
    // A pinned B keeps its registers, so they must already run in sequence for the merged tuple to
    // adopt them.
    if (!consecutive) return SourcePinned;
  }

  // Keeping A's registers, moved down by what came in front of B.
  bool keepA = !pinnedB;
  i32 candidate = regA;
  if (keepA && (prefixB != 0 || (alignmentB > 0 && alignmentA == 0))) {
    // With regA 6 and two slots in front, the merged tuple starts at 4, which suits a B alignment
    // of 4. With regA 1 the start would be -1 and A's registers are given up.
    candidate = regA - i32(prefixB);
    keepA = candidate >= 0 && (alignmentB == 0 || u32(candidate) % alignmentB == 0);
  }
  if (keepA && u32(candidate) + slots > graph_.RegisterLimit()) keepA = false;
  if (pinnedA && !keepA) return DestinationPinned;
  // The register that slot 0 gets if B stays put: a first node in slot 2 with register 9 gives 7.
  const i32 baseB = graph_.RegOf(b[firstB]) - i32(firstB);
  if (pinnedB && (baseB < 0 || (alignmentA > 0 && u32(baseB) % alignmentA != 0))) return SourcePinned;

  std::array<u32, 2 * SCSlotList::kMaxSlots> members;
  static_assert(members.size() <= SCInterferenceGraph::kMaxExcluded);
  // A's slots come first and B's directly behind. These nodes move together, so their present
  // registers must not block the choice.
  std::copy_n(b.slots.begin(), slots, std::copy_n(a.slots.begin(), slots, members.begin()));
  const std::span<const u32> exclude = std::span(members).first(2 * slots);
  const u32 alignment = std::max(alignmentA, alignmentB);
  // Registers are only ever added to the blocked ones: once no start is left, the merge fails whatever is added.
  const auto hasNoStart = [&] {
    if (pinnedB) return u32(baseB) + slots > blocked_.size() || blocked_.Test(u32(baseB));
    // One clear bit is enough for the whole tuple, because the registers of every slot were
    // shifted down to the start they rule out.
    return !blocked_.FindClearRun(0, 1, alignment).has_value();
  };
  // Once A's registers are given up, a walk that cannot change the answer is counted as made, not made.
  const auto blockRegistersUnlessDecided = [&](u32 node, u32 slot, bool decided) {
    if (decided) return graph_.CountNeighbourWalk(node);
    BlockRegistersOf(node, slot, exclude);
  };
  blocked_.CopyFrom(forbidden_);
  if (!pinnedB) {
    for (u32 k = 0; k < slots; ++k) {
      if (b[k] == kEmpty) continue;
      // While keepA holds the walk must really be made, since the test below reads the taken_ it
      // leaves. After that, NoGain or the lack of a start can settle the result early.
      blockRegistersUnlessDecided(b[k], k, !keepA && (agree >= pairs || hasNoStart()));
      if (keepA && (u32(candidate) + k >= taken_.size() || taken_.Test(u32(candidate) + k))) {
        keepA = false;
        if (pinnedA) break;
      }
    }
  }

  i32 base = candidate;
  if (!keepA) {
    // New registers would break the copies that already agree, so the merge must win more pairs
    // than that.
    if (agree >= pairs) return NoGain;
    if (pinnedA) return DestinationPinned;
    for (u32 k = 0; k < slots; ++k) {
      // A's neighbours matter only now that A has to move. When B is pinned, A's are the only ones
      // collected.
      if (a[k] != kEmpty) blockRegistersUnlessDecided(a[k], k, hasNoStart());
    }
    if (hasNoStart()) return pinnedB ? SourcePinned : NoFreeRegisters;
    base = pinnedB ? baseB : i32(*blocked_.FindClearRun(0, 1, alignment));
  }

  // A node may stand in one slot of the merged tuple only.
  for (u32 d = 0; d < slots; ++d) {
    if (a[d] == kEmpty || b[d] == kEmpty) continue;
    for (u32 e = 0; e < slots; ++e) {
      // With A as n1 n2 and B as n2 n3, n2 would need two registers at once, so the merge is
      // refused before anything is united.
      if (e != d && b[e] == a[d]) return Interferes;
    }
  }
  MergeSlotLists(a, b, slots, base);
  // A's slots now hold the merged roots, so a pin on either side carries over to the whole result.
  if (pinnedA || pinnedB) PinSlots(a);
  return changedB ? MergedInPart : Merged;
}

}  // namespace qor::sc
