/*
 * Gives the registers of a shader hardware registers by colouring an interference graph. The graph
 * is held twice: a triangular bit vector answers whether two nodes interfere, and packed lists in
 * recycled arena blocks let the code walk a node's neighbours. Merged nodes are linked through a
 * union-find table, so list entries may name absorbed nodes and are passed through Find when read.
 * Edges go in first, then merging and webs reshape the lists, and spill costs divide by the
 * resulting list lengths. Colour then orders each class on a stack, picks registers from its top,
 * and writes the results into the shared tables.
 */
#include "compiler/grouped/allocation/register_colorer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compiler/core/compiler.h"
#include "compiler/core/sort.h"
#include "compiler/core/union_find.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// ---- Blocks

SCBlockPool::SizeClass& SCBlockPool::ClassOf(u32 size) {
  // The entries stay sorted by size, which this binary search relies on.
  auto* it = std::lower_bound(classes_.begin(), classes_.end(), size,
                              [](const SizeClass& entry, u32 wanted) { return entry.size < wanted; });
  if (it != classes_.end() && it->size == size) return *it;
  const u32 index = u32(it - classes_.begin());
  // Inserting at the found place keeps the order. It also shifts later entries, so a returned
  // reference holds only until another new size is added; the free lists themselves sit in the
  // arena and do not move.
  classes_.insert(classes_.begin() + index, SizeClass{size, arena_.New<SCArenaVector<std::byte*>>(arena_)});
  return classes_[index];
}

// The block freed last is reused first, and it still holds the bytes of its former user.
std::byte* SCBlockPool::Take(u32 size) {
  SizeClass& sizeClass = ClassOf(size);
  if (!sizeClass.freeBlocks->empty()) {
    std::byte* block = sizeClass.freeBlocks->back();
    sizeClass.freeBlocks->pop_back();
    return block;
  }
  return arena_.Alloc<std::byte>(size);
}

// The size must be the one the block was taken with, because it alone decides which requests the
// block will serve again.
void SCBlockPool::Give(std::byte* data, u32 size) {
  if (data) ClassOf(size).freeBlocks->push_back(data);
}

// Blocks never shrink: a request for the same or a smaller size gets the old block back. Otherwise
// the old block is given back only after its bytes are copied, and the caller must drop its old
// pointer.
std::byte* SCBlockPool::Resize(std::byte* data, u32 oldSize, u32 newSize) {
  if (oldSize >= newSize) return data;
  std::byte* const block = Take(newSize);
  if (oldSize != 0) std::memcpy(block, data, oldSize);
  Give(data, oldSize);
  return block;
}

// ---- Packed lists

u32 SCPackedIndexList::WidthFor(u64 limit) {
  if (limit < u64{1} << 8) return 1;
  if (limit < u64{1} << 16) return 2;
  if (limit < u64{1} << 24) return 3;
  return 4;
}

// Elements lie low byte first without alignment, so they are put together byte by byte. With a
// width of 2, the bytes 0x2C 0x01 read as 0x012C, which is 300.
u32 SCPackedIndexList::operator[](u32 i) const {
  u32 value = 0;
  const std::byte* element = data_ + i * width_;
  for (u32 b = 0; b < width_; ++b) value |= u32(element[b]) << (8 * b);
  return value;
}

// Bytes above the current width are dropped silently, so the value has to fit; Push widens the
// list beforehand to make sure of it.
void SCPackedIndexList::Set(u32 i, u32 value) {
  std::byte* element = data_ + i * width_;
  for (u32 b = 0; b < width_; ++b) element[b] = std::byte(value >> (8 * b));
}

// Capacity is in bytes, not elements: 32, then 64, then 128.
void SCPackedIndexList::Grow() {
  const u32 capacity = capacity_ == 0 ? 32 : 2 * capacity_;
  data_ = pool_->Resize(data_, capacity_, capacity);
  capacity_ = capacity;
}

// Adds one byte to each element, within the same block if it is large enough.
void SCPackedIndexList::Widen() {
  const u32 width = width_ + 1;
  while ((count_ + 1) * width > capacity_) Grow();
  // Runs from the last element down, since the wider slots overlap the narrow ones after them.
  // Going from 1 byte to 2, element 3 moves from byte 3 to bytes 6 and 7; a forward pass would
  // overwrite elements not yet read.
  for (u32 i = count_; i-- > 0;) {
    const u32 value = (*this)[i];
    std::byte* element = data_ + i * width;
    for (u32 b = 0; b < width; ++b) element[b] = std::byte(value >> (8 * b));
  }
  width_ = width;
}

// A list starts narrow and widens only when a value needs it: pushing 256 into a list of 1-byte
// elements turns all of them into 2-byte ones first. Four bytes hold any u32, so widening stops
// there.
void SCPackedIndexList::Push(u32 value) {
  while (width_ < 4 && u64(value) >= u64{1} << (8 * width_)) Widen();
  while ((count_ + 1) * width_ > capacity_) Grow();
  Set(count_++, value);
}

// The last element fills the gap, so removal is cheap but the order of the list is not kept.
void SCPackedIndexList::RemoveAt(u32 i) {
  Set(i, (*this)[count_ - 1]);
  --count_;
}

// ---- Tables

SCRegisterTables::SCRegisterTables(SCArena& arena, u32 registerCount, u32 classCount, u32 hardwareRegisters)
    : classOf(arena, registerCount, kNone),
      registerOf(arena, registerCount, kNone),
      classBegin(arena, classCount, 0),
      classEnd(arena, classCount, 0),
      classMinimum(arena, classCount, 0),
      available(arena, hardwareRegisters) {
  available.SetAll();
}

// ---- The graph

SCRegisterColorer::SCRegisterColorer(SCCompiler& compiler, SCRegisterTables& tables)
    : compiler_(compiler),
      tables_(tables),
      arena_(compiler),
      pool_(arena_),
      nodes_(arena_),
      parent_(arena_),
      spillSet_(arena_, 0) {
  AddNodes(tables.classOf.size());
}

// Numbers the pairs row by row, each row holding the pairs of one higher node: (0,1) is 0, (0,2)
// is 1, (1,2) is 2, and (1,3) is 1 + 3 = 4. The nodes must differ: (3,3) would give 6, the index
// of (0,4), so callers compare them first.
u64 SCRegisterColorer::PairIndex(u32 a, u32 b) {
  const u64 lo = std::min(a, b), hi = std::max(a, b);
  return lo + hi * (hi - 1) / 2;
}

// Appends nodes without disturbing the old ones: the edges and spill marks found so far are copied
// into larger vectors, and each new node starts as its own root.
void SCRegisterColorer::AddNodes(u32 count) {
  const u32 oldCount = size();
  const u32 newCount = oldCount + count;
  // The pairs of more nodes than this do not fit the bit vector's indices.
  const u64 pairCount = PairCount(std::max(newCount, 1u));
  if (pairCount >= SCBitVector::kNone) {
    compiler_.Fail(SCError::OutOfMemory, "an interference graph of " + std::to_string(newCount) + " registers");
  }
  // Pair indices of the old nodes stay where they were: the triangle only grows at its far end.
  SCBitVector pairs(arena_, u32(pairCount));
  pairs.CopyFrom(pairs_);
  pairs_ = std::move(pairs);
  SCBitVector spills(arena_, newCount);
  spills.CopyFrom(spillSet_);
  spillSet_ = std::move(spills);
  // The first nodes get lists wide enough for every number known now, 2 bytes for 300 registers,
  // which spares later widening. Nodes added afterwards start at 1 byte and widen on demand.
  const u32 width = oldCount == 0 ? SCPackedIndexList::WidthFor(newCount) : 1;
  for (u32 node = oldCount; node < newCount; ++node) {
    parent_.push_back(node);
    nodes_.push_back(arena_.New<SCColourNode>(pool_, arena_, node, width));
  }
}

bool SCRegisterColorer::Interferes(u32 a, u32 b) const { return a != b && pairs_.Test(u32(PairIndex(a, b))); }

// Sets only the bit and leaves the lists alone. The result tells the caller whether the pair is
// new, which is what keeps repeated edges from being pushed again.
bool SCRegisterColorer::AddInterference(u32 a, u32 b) {
  if (a == b || Interferes(a, b)) return false;
  pairs_.Set(u32(PairIndex(a, b)));
  return true;
}

bool SCRegisterColorer::AddEdge(u32 a, u32 b) {
  if (!AddInterference(a, b)) return false;
  nodes_[a]->neighbours.Push(b);
  nodes_[b]->neighbours.Push(a);
  // The leader of a web takes the registers of the whole web: what interferes with a member stands in its way too.
  const u32 leaderOfA = WebLeaderOf(a), leaderOfB = WebLeaderOf(b);
  // Within one web there is nothing to pass on, as a leader must not stand in its own way.
  if (leaderOfA != leaderOfB) {
    if (leaderOfA != a) nodes_[leaderOfA]->neighbours.Push(b);
    if (leaderOfB != b) nodes_[leaderOfB]->neighbours.Push(a);
  }
  return true;
}

// A width of 0 marks a web member, and its colour field then holds the number of the leader
// instead of a colour.
u32 SCRegisterColorer::WebLeaderOf(u32 node) const {
  return nodes_[node]->width == 0 ? u32(nodes_[node]->colour) : node;
}

// Without compression this takes a single step, which reaches the root only while the table is
// flat. After a merge, nodes that pointed at the absorbed one are two steps away until they are
// compressed.
u32 SCRegisterColorer::Find(u32 node, bool compress) {
  return compress ? FindRoot(node, std::span<u32>(parent_)) : parent_[node];
}

// Walks all the way to the root and leaves the table as it is, so it also serves when the table is
// not flat.
u32 SCRegisterColorer::Root(u32 node) const { return FindRootInPlace(node, std::span<const u32>(parent_)); }

void SCRegisterColorer::CompressAll() {
  for (u32 node = 0; node < size(); ++node) Find(node, true);
}

// Nodes added after the table was saved have no entry in it and become their own roots again. Only
// the parents come back; neighbour lists emptied by merging do not.
void SCRegisterColorer::RestoreParents(std::span<const u32> parents) {
  if (parents.size() > size()) compiler_.Fail(SCError::Internal, "a union-find table larger than the graph");
  for (u32 node = 0; node < size(); ++node) parent_[node] = node < parents.size() ? parents[node] : node;
}

// Bits and lists have to go together: a bit left behind would make AddEdge take the pair as known
// and never list it.
void SCRegisterColorer::ClearEdges() {
  pairs_.ClearAll();
  ClearNeighbourCounts();
}

// Moves the neighbours of b to a, skipping those a already has. The neighbours' own lists still
// name b, so the caller must make b lead to a, either through the parent table or by making it a
// web member.
void SCRegisterColorer::MergeNeighbours(u32 a, u32 b) {
  SCPackedIndexList& from = nodes_[b]->neighbours;
  const u32 into = Find(a);
  for (u32 i = 0; i < from.size(); ++i) {
    const u32 neighbour = Find(from[i]);
    if (AddInterference(into, neighbour)) nodes_[a]->neighbours.Push(neighbour);
  }
  from.Clear();
}

// Entries are compared by representative, so x must be a root. Only the first match goes.
void SCRegisterColorer::RemoveNeighbour(u32 node, u32 x) {
  SCPackedIndexList& list = nodes_[node]->neighbours;
  for (u32 i = 0; i < list.size(); ++i) {
    if (Find(list[i]) == x) {
      list.RemoveAt(i);
      return;
    }
  }
}

bool SCRegisterColorer::ClassOfNodeIs(u32 node, u32 ofClass) const {
  const i32 nodeClass = tables_.classOf[node];
  return nodeClass != SCRegisterTables::kNone && u32(nodeClass) == ofClass;
}

// Counts entries rather than distinct nodes, so a neighbour that CoalesceWebs repeated weighs more
// in the degree.
i32 SCRegisterColorer::CountSameClassNeighbours(u32 node, u32 ofClass) {
  const SCPackedIndexList& list = nodes_[node]->neighbours;
  i32 count = 0;
  for (u32 i = 0; i < list.size(); ++i) count += ClassOfNodeIs(Find(list[i]), ofClass);
  return count;
}

void SCRegisterColorer::ClearNeighbourCounts() {
  for (SCColourNode* node : nodes_) node->neighbours.Clear();
}

// ---- Webs and coalescing

void SCRegisterColorer::CoalesceWebs(std::span<const std::span<const u32>> webs) {
  for (const std::span<const u32> web : webs) {
    if (web.empty()) continue;
    const u32 leaderNumber = Find(web[0]);
    SCColourNode& leader = *nodes_[leaderNumber];
    // Register preferences are dropped for the leader and, below, for its members, so a web is
    // placed as a whole by the first free run.
    leader.copyPartners.clear();
    for (const u32 member : web.subspan(1)) {
      const u32 r = Find(member);
      if (r == leaderNumber) continue;
      // Members of one web are written together, so what interferes between them is the web's own shape.
      if (Interferes(leaderNumber, r)) {
        pairs_.Clear(u32(PairIndex(leaderNumber, r)));
        RemoveNeighbour(leaderNumber, r);
        RemoveNeighbour(r, leaderNumber);
      }
      MergeNeighbours(leaderNumber, r);
      SCColourNode& node = *nodes_[r];
      // The leader's width before the increment is the member's offset: starting from a width of
      // 1, the next members get offsets 1, 2 and 3, and the leader ends 4 wide.
      node.webOffset = u32(leader.width);
      ++leader.width;
      node.width = 0;
      // From here on this field names the leader, which WebLeaderOf and ColourOf rely on.
      node.colour = i32(leaderNumber);
      node.copyPartners.clear();
    }
  }
  // A neighbour of a web of width w stands in the way of w registers: it is counted once per doubling.
  for (const std::span<const u32> web : webs) {
    if (web.empty()) continue;
    const u32 leaderNumber = Find(web[0]);
    SCPackedIndexList& list = nodes_[leaderNumber]->neighbours;
    for (i32 round = 1; round < nodes_[leaderNumber]->width; ++round) {
      // The size is taken before the pushes because the loop appends to the list it reads;
      // checking the live size would never end.
      const u32 count = list.size();
      for (u32 i = 0; i < count; ++i) list.Push(Find(list[i]));
    }
  }
}

// The sum is an upper bound on the merged list, since neighbours common to both count twice.
bool SCRegisterColorer::FitsBudget(u32 a, u32 b) const {
  return nodes_[a]->neighbours.size() + nodes_[b]->neighbours.size() < tables_.registerBudget;
}

// The conservative form also asks for few neighbours and equal kinds, so that the merged node is
// less likely to fail to colour.
bool SCRegisterColorer::CanShareRegister(u32 d, u32 s, bool conservative) const {
  if (tables_.classOf[s] != tables_.classOf[d]) return false;
  if (s != d && Interferes(s, d)) return false;
  return !conservative || (FitsBudget(s, d) && nodes_[s]->kind == nodes_[d]->kind);
}

// Tests each register that feeds the move against its destination, channel by channel. Channels
// without a register source are passed over and do not prevent the merge.
bool SCRegisterColorer::CanCoalesceCopy(const SCInst& copy, bool conservative, bool compress) {
  const u32 d = Representative(u32(copy.Dst().regNum), compress);
  for (const u32 position : copy.GetSwizzle(1).UsedPositions()) {
    const u32 selector = copy.GetSwizzle(1)[position];
    if (selector >= kNumChannels || !copy.GetSrcDef(1)) continue;
    const ComponentDef source = FindComponentSource(copy.GetSrcDef(1), selector);
    if (!source.def || HasGroupTrait(source.def->Opcode(), GroupTrait::NoScalarSplit)) continue;
    if (!source.def->IsFlaggedTypeDst()) return false;
    if (!CanShareRegister(d, Representative(u32(source.def->Dst().regNum), compress), conservative)) return false;
  }
  return true;
}

// Here there is no destination to compare with, so the registers feeding the operand are tested
// pairwise. A register that feeds several channels does not interfere with itself.
bool SCRegisterColorer::CanCoalesceSource(const SCInst& inst, u32 k, bool conservative, bool compress) {
  std::array<u32, kNumChannels> found{};
  u32 count = 0;
  for (const u32 position : inst.GetSwizzle(k).UsedPositions()) {
    const u32 selector = inst.GetSwizzle(k)[position];
    if (selector >= kNumChannels || !inst.GetSrcDef(k)) continue;
    const ComponentDef source = FindComponentSource(inst.GetSrcDef(k), selector);
    if (!source.def || HasGroupTrait(source.def->Opcode(), GroupTrait::NoScalarSplit)) continue;
    if (!source.def->IsFlaggedTypeDst()) return false;
    found[count++] = Representative(u32(source.def->Dst().regNum), compress);
  }
  for (u32 i = 0; i < count; ++i) {
    for (u32 j = i + 1; j < count; ++j) {
      if (!CanShareRegister(found[i], found[j], conservative)) return false;
    }
  }
  return true;
}

// Both arguments must be roots, because only the parent of the higher one is changed. The lower
// number survives, so a parent never has a higher number than its child.
bool SCRegisterColorer::Coalesce(u32 a, u32 b) {
  if (a == b) return true;
  if (Interferes(a, b)) return false;
  const u32 lo = std::min(a, b), hi = std::max(a, b);
  MergeNeighbours(lo, hi);
  parent_[hi] = lo;
  return true;
}

// ---- Spill costs

void SCRegisterColorer::ComputeSpillCosts(SCShaderUnit& unit) {
  // Costs gather on the representative, so a merged register carries the uses of all its parts.
  // Once a node is marked as never spilled, later additions leave the mark alone.
  const auto addCost = [&](u32 reg, i32 amount) {
    if (reg >= size()) return;
    SCColourNode& node = *nodes_[Find(reg)];
    if (node.cost != SCColourNode::kNeverSpill) node.cost += amount;
  };
  for (SCBlock* block : unit.Blocks()) {
    const i32 depth = i32(block->cfStackDepth);
    for (SCInst* instPointer : block->Insts()) {
      SCInst& inst = *instPointer;
      if (!inst.Has(InstFlag::Live) || inst.Has(InstFlag::WritesNothing)) continue;
      if (inst.IsFlaggedTypeDst() && inst.Dst().regNum >= 0) {
        const u32 reg = u32(inst.Dst().regNum);
        // A write weighs 128 times as much as a read in the same block: at depth 3 it adds 384,
        // and a read adds 3.
        addCost(reg, 128 * depth);
        if (reg < size()) {
          SCColourNode& node = *nodes_[Find(reg)];
          // A destination bound to a fixed register cannot be moved to memory.
          if (inst.Has(InstFlag::TargetDstReg) && !inst.IsDeclarationLike() &&
              !HasGroupTrait(inst.Opcode(), GroupTrait::OutputClauseEnd) &&
              !HasGroupTrait(inst.Opcode(), GroupTrait::RingClauseEnd))
            node.cost = SCColourNode::kNeverSpill;
          if (inst.Has(InstFlag::Rematerialisable)) node.constantDerived = true;
        }
      }
      for (const u32 k : inst.Srcs()) {
        const SCInst* def = inst.GetSrcDef(k);
        if (!def || !def->IsFlaggedTypeDst() || def->Dst().regNum < 0) continue;
        const u32 reg = u32(def->Dst().regNum);
        if (reg < size() && nodes_[Find(reg)]->kind == 0) addCost(reg, depth);
      }
    }
  }
  for (u32 number = 0; number < size(); ++number) {
    SCColourNode& node = *nodes_[number];
    // Many neighbours make a node cheaper to spill, as that relieves more of them: a cost of 384
    // with 4 neighbours becomes 96. Absorbed nodes are skipped, since their costs went to the
    // root.
    if (Find(number) == number && node.neighbours.size() > 1 && node.cost != SCColourNode::kNeverSpill)
      node.cost /= i32(node.neighbours.size());
  }
}

void SCRegisterColorer::ComputeCostRatios(std::span<u32> order) {
  for (const u32 number : order) {
    SCColourNode& node = *nodes_[number];
    node.costRatio = node.degree == 0 ? 0.0f : float(node.cost) / float(node.degree);
  }
  SCStableSort(arena_, order, [&](u32 a, u32 b) {
    const SCColourNode& x = *nodes_[a];
    const SCColourNode& y = *nodes_[b];
    // Nodes without neighbours of their class sort last, whatever their cost, because none of
    // those neighbours competes with them for a register.
    if ((x.degree == 0) != (y.degree == 0)) return y.degree == 0;
    return x.costRatio > y.costRatio;
  });
}

// ---- Colouring

void SCRegisterColorer::SelectColour(u32 number, u32 ofClass, const SCBitVector& reserved, SCBitVector& used,
                                     u32& failures) {
  // Colours count from the start of the class, while the reserved vector counts hardware registers
  // from zero, hence the shift by begin below.
  SCColourNode& node = *nodes_[number];
  const u32 begin = tables_.classBegin[ofClass];
  const u32 end = tables_.classEnd[ofClass];
  used.ClearAll();
  for (u32 reg = begin; reg < end; ++reg) {
    if (reserved.Test(reg)) used.Set(reg - begin);
  }
  const SCPackedIndexList& list = node.neighbours;
  for (u32 i = 0; i < list.size(); ++i) {
    // A web member stands for the registers of its whole web.
    const u32 neighbour = WebLeaderOf(Find(list[i]));
    const SCColourNode& other = *nodes_[neighbour];
    // Neighbours without a colour yet do not block anything; they will avoid this node when their
    // turn comes. An entry that leads back to the node's own web is passed over in the same way.
    if (!ClassOfNodeIs(neighbour, ofClass) || other.colour < 0) continue;
    // The range is cut at the end of the class to stay inside the vector.
    used.SetRangeWords(u32(other.colour), std::min(u32(other.width), used.size() - u32(other.colour)));
  }
  std::optional<u32> colour;
  for (const u32 partner : node.copyPartners) {
    const SCColourNode& other = *nodes_[Find(partner)];
    if (other.width == 0 || other.colour < 0 || u32(other.colour) + node.width > used.size()) continue;
    // The search may return a later run, so only a run that begins exactly at the partner's
    // register counts. For a partner at 5 and a width of 2, both 5 and 6 must be free.
    if (used.FindClearRun(u32(other.colour), u32(node.width), 1) == u32(other.colour)) {
      colour = u32(other.colour);
      ++tables_.partnerHits;
      break;
    }
  }
  if (!colour) colour = used.FindClearRun(0, u32(node.width), 1);
  if (!colour || *colour + node.width > used.size()) {
    if (!compiler_.IsOptionEnabled(Option::RegisterSpilling)) compiler_.Fail(SCError::OutOfRegisters);
    // A node that fails keeps its negative colour, so the rest of the stack is still coloured and
    // one pass collects several spill candidates.
    ++failures;
    if (node.kind == 0 || node.constantDerived) spillSet_.Set(number);
    return;
  }
  node.colour = i32(*colour);
  for (u32 reg = 0; reg < u32(node.width); ++reg) tables_.available.Clear(begin + *colour + reg);
  tables_.registersAssigned = true;
}

// Returns true when some node got no register. Registers written at the end look just like ones
// assigned beforehand, so any still set at the next call are kept as fixed.
bool SCRegisterColorer::Colour(bool orderClassZeroByCost) {
  SCArena scratch(compiler_);
  const u32 classCount = tables_.classBegin.size();
  const u32 count = size();
  // What was taken before colouring began; the registers that colouring takes may be shared by nodes that do not
  // interfere.
  SCBitVector reserved(scratch, tables_.available);
  reserved.Invert();

  // Registers assigned beforehand are fixed: they are coloured already and only stand in their neighbours' way.
  SCArenaVector<NodeState> state(scratch, count, NodeState::Out);
  for (u32 number = tables_.firstRegister; number < count; ++number) {
    SCColourNode& node = *nodes_[number];
    const i32 ofClass = tables_.classOf[number];
    if (ofClass == SCRegisterTables::kNone || Find(number) != number || node.width == 0) continue;
    if (tables_.registerOf[number] != SCRegisterTables::kNone) {
      // Turned into a class-relative colour: register 19 in a class that begins at 16 is colour 3.
      node.colour = tables_.registerOf[number] - i32(tables_.classBegin[u32(ofClass)]);
      continue;
    }
    // Clears the colour of an earlier run, which would otherwise block neighbours selected before
    // this node.
    node.colour = -1;
    state[number] = NodeState::Waiting;
  }

  for (u32 ofClass = 0; ofClass < classCount; ++ofClass) {
    SCArenaVector<u32> stack(scratch);
    if (orderClassZeroByCost && ofClass == 0) {
      for (u32 number = 0; number < count; ++number) {
        if (state[number] != NodeState::Waiting || !ClassOfNodeIs(number, 0)) continue;
        nodes_[number]->degree = CountSameClassNeighbours(number, 0);
        stack.push_back(number);
      }
      ComputeCostRatios(stack);
      // Selected in the sorted order: the costliest first.
      std::reverse(stack.begin(), stack.end());
    } else {
      SimplifyClass(ofClass, state, stack, scratch);
    }
    u32 failures = 0;
    SCBitVector used(scratch, tables_.classEnd[ofClass] - tables_.classBegin[ofClass]);
    while (!stack.empty()) SelectColour(stack.pop_back(), ofClass, reserved, used, failures);
    failureCount_ += failures;
  }

  // Absorbed nodes take the register of their root, and web members the leader's plus their
  // offset. Whatever stayed uncoloured is set to none.
  for (u32 number = tables_.firstRegister; number < count; ++number) {
    const i32 ofClass = tables_.classOf[number];
    const std::optional<i32> colour = ColourOf(Find(number));
    tables_.registerOf[number] = colour && ofClass != SCRegisterTables::kNone
                                     ? *colour + i32(tables_.classBegin[u32(ofClass)])
                                     : SCRegisterTables::kNone;
  }
  const bool failed = failureCount_ > 0;
  failureCount_ = 0;
  return failed;
}

// A web member sits at its offset from the leader's register.
std::optional<i32> SCRegisterColorer::ColourOf(u32 number) const {
  // For a leader at colour 4, the member with offset 2 gets 6; while the leader has no colour, its
  // members have none either.
  const SCColourNode& node = *nodes_[number];
  if (node.width == 0) {
    const SCColourNode& leader = *nodes_[u32(node.colour)];
    if (leader.colour < 0) return std::nullopt;
    return leader.colour + i32(node.webOffset);
  }
  if (node.colour < 0) return std::nullopt;
  return node.colour;
}

// Takes away nodes of fewer than K same-class neighbours until none is left, raising K whenever all that remain have
// K or more. The order they come off is the reverse of the order in which they are given registers.
void SCRegisterColorer::SimplifyClass(u32 ofClass, std::span<NodeState> state, SCArenaVector<u32>& stack,
                                      SCArena& scratch) {
  i32 k = i32(std::max(1u, tables_.classMinimum[ofClass]));
  SCArenaVector<u32> worklist(scratch);
  u32 members = 0;
  for (u32 number = 0; number < size(); ++number) {
    if (state[number] != NodeState::Waiting || !ClassOfNodeIs(number, ofClass)) continue;
    ++members;
    SCColourNode& node = *nodes_[number];
    node.degree = CountSameClassNeighbours(number, ofClass);
    // These go on the stack first and so are coloured last, when they can take whatever is left.
    if (node.degree == 0) {
      state[number] = NodeState::Stacked;
      stack.push_back(number);
    } else if (node.degree < k) {
      state[number] = NodeState::Worklist;
      worklist.push_back(number);
    }
  }
  while (stack.size() < members) {
    ++tables_.simplifyRounds;
    while (!worklist.empty()) {
      const u32 number = worklist.pop_back();
      SCColourNode& node = *nodes_[number];
      // A degree of zero marks the node as gone, so the check below does not count it down again.
      node.degree = 0;
      state[number] = NodeState::Stacked;
      stack.push_back(number);
      const SCPackedIndexList& list = node.neighbours;
      for (u32 i = 0; i < list.size(); ++i) {
        const u32 neighbour = Find(list[i]);
        SCColourNode& other = *nodes_[neighbour];
        if (!ClassOfNodeIs(neighbour, ofClass) || other.degree <= 0) continue;
        // Only a waiting node is queued, which keeps a node from entering the worklist twice.
        if (--other.degree < k && state[neighbour] == NodeState::Waiting) {
          state[neighbour] = NodeState::Worklist;
          worklist.push_back(neighbour);
        }
      }
    }
    if (stack.size() == members) break;
    // If the nodes left have degrees 5, 6 and 6 and k is 4, then 5 still frees none, and 6
    // releases the first. Since k rises each round, the loop ends; nodes released above the real
    // register count may still find one free in SelectColour.
    ++k;
    for (u32 number = 0; number < size(); ++number) {
      if (state[number] == NodeState::Waiting && ClassOfNodeIs(number, ofClass) && nodes_[number]->degree < k) {
        state[number] = NodeState::Worklist;
        worklist.push_back(number);
      }
    }
  }
}

}  // namespace qor::sc
