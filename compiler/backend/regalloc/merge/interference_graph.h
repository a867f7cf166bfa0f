// Which dwords may not share a register. Nodes can be united, tied into tuples of consecutive registers, and pinned.
#pragma once

#include <array>

#include "common/bits.h"
#include "compiler/core/arena_hash_table.h"
#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"

namespace qor::sc {

// The register files that the two-class colouring gives registers of.
enum class SCRegClass : u32 { Vector = 0, Scalar = 1 };
inline constexpr u32 kRegClassCount = 2;

// Only the fields of a root, a node that has not been united into another, are up to date.
struct SCInterferenceNode {
  SCRegClass regClass = SCRegClass::Vector;
  u32 size = 1;      // Consecutive registers, for the two-class colouring.
  u8 alignment = 1;  // Of the tuple's first register.
  u32 tuplePos = 0;
  std::span<const u32> tuple;  // Roots; the node alone if it is tied to no other.
  // Not always roots. An edge comes in once; a union appends the other's list, and so may bring in a root twice.
  SCArenaVector<u32> neighbours;
};

// A set of a graph's nodes that changes often and is walked often, such as the dwords live at a point of a backward
// walk: they are few of a large shader's, so a summary bit for each word of the set tells which words hold any.
class SCNodeSet {
 public:
  SCNodeSet(SCArena& arena, u32 universe)
      : bits_(arena, universe), summary_(arena, DivRoundUp(universe, SCBitVector::kWordBits)) {}

  u32 size() const { return bits_.size(); }
  u32 Count() const { return count_; }
  bool Contains(u32 node) const { return node < bits_.size() && bits_.Test(node); }

  void Clear() {
    for (const u32 word : summary_) bits_.Words()[word] = 0;
    summary_.ClearAll();
    count_ = 0;
  }
  // Tells whether the node was not in the set.
  bool Insert(u32 node) {
    const bool added = bits_.Insert(node);
    count_ += added;
    summary_.Set(node / SCBitVector::kWordBits);
    return added;
  }
  void InsertRange(u32 first, u32 count) {
    for (u32 node = first; node < first + count; ++node) Insert(node);
  }
  // A node beyond the universe is in no set.
  void Remove(u32 node) {
    if (!Contains(node)) return;
    bits_.Clear(node);
    --count_;
    if (bits_.Words()[node / SCBitVector::kWordBits] == 0) summary_.Clear(node / SCBitVector::kWordBits);
  }

  // In rising order.
  template <typename Visit>
  void ForEachMember(Visit visit) const {
    ForEachWord([&](u32 word, SCBitVector::Word bits) {
      for (; bits != 0; bits &= bits - 1) visit(word * SCBitVector::kWordBits + u32(std::countr_zero(bits)));
    });
  }
  // Each word of the set that holds a member, with its index.
  template <typename Visit>
  void ForEachWord(Visit visit) const {
    for (const u32 word : summary_) visit(word, bits_.Words()[word]);
  }

 private:
  SCBitVector bits_;
  SCBitVector summary_;
  u32 count_ = 0;
};

class SCInterferenceGraph {
 public:
  static constexpr i32 kNoReg = -1;

  SCInterferenceGraph(SCArena& arena, u32 nodeCount);

  SCArena& Arena() const { return nodes_.Arena(); }
  u32 size() const { return nodes_.size(); }
  // The edges handed to the graph, a repeat counted again: the copy merging measures its budget of work by it.
  u64 EdgeCount() const { return edgeCount_; }

  // How many edges the queries have looked at.
  u64 Work() const { return work_; }

  u32 Find(u32 node) const { return links_[node].root; }
  SCInterferenceNode& RootOf(u32 node) { return nodes_[Find(node)]; }
  // The register of the node's root.
  i32 RegOf(u32 node) { return links_[Find(node)].reg; }
  void SetReg(u32 node, i32 reg) { links_[Find(node)].reg = reg; }
  // Gives the node a class and a register (kNoReg for none), one register wide.
  void SetNode(u32 node, SCRegClass regClass, i32 reg);

  // Node i takes regs[i], a register read as a signed 16-bit number, or a negative value as it stands; the first
  // `count` nodes are pinned. The pinned registers' top is kept, and the merging scratch is emptied.
  void SetFixedRegisters(std::span<const i32> regs, u32 count);
  u32 FixedCount() const { return fixedCount_; }
  bool IsFixed(u32 node) { return fixedMask_.Test(Find(node)); }
  void SetFixed(u32 node, bool fixed) { fixedMask_.Set(Find(node), fixed); }
  SCBitVector& MergeMask() { return mergeMask_; }
  // The bound that the tuple merging keeps registers below.
  u32 RegisterLimit() const { return registerLimit_; }
  void SetRegisterLimit(u32 limit) { registerLimit_ = limit; }

  // Keeps the neighbour lists of these nodes alone, before any edge is added: the queries and unions must ask about
  // no others. Every edge is counted all the same. The set outlives the graph's use.
  void KeepListsOnlyOf(const SCBitVector& nodes) { listed_ = &nodes; }

  // An edge from a node to itself is none, and an edge that is there already is not added again.
  void AddEdge(u32 a, u32 b);
  // An edge from `node` to each node but `except` that `forEachOther` hands to the visitor it is given, as AddEdge
  // adds them one by one.
  template <typename ForEach>
  void AddEdges(u32 node, u32 except, ForEach forEachOther) {
    SCArenaVector<u32>* const own = ListOf(node);
    forEachOther([&](u32 other) {
      if (other == except || other == node) return;
      ++edgeCount_;
      if (!edges_.Insert(EdgeKey(node, other)).second) return;
      if (own) own->push_back(other);
      if (SCArenaVector<u32>* const theirs = ListOf(other)) theirs->push_back(node);
    });
  }
  bool Interfere(u32 a, u32 b);

  // A single node stays as it is: it is no tuple, and no alignment is recorded for it.
  void MakeTuple(u32 first, u32 count, u32 alignment) {
    if (count >= 2) SetTuple(identity_.subspan(first, count), alignment);
  }
  void SetTuple(std::span<const u32> roots, u32 alignment);
  // The node at `position` of the tuple of the node's root.
  u32 GetTupleMember(u32 node, u32 position);
  void PinTuple(u32 node);
  bool IsTuplePinned(u32 node);

  // Of two roots. The lower one stays a root, and keeps its register.
  u32 UnionNodes(u32 a, u32 b);
  // Hands the node's neighbours, as roots, to the root of `target` where it lacks an edge to them, and empties the
  // node's list. The edges are added both ways, so that either end answers Interfere alike.
  void MergeNeighbours(u32 target, u32 node);
  // The neighbours of the node's root whose roots are of its class.
  u32 CountClassNeighbours(u32 node);

  static constexpr u32 kMaxExcluded = 32;

  // Adds the registers of the root's neighbours, but for the roots in `exclude`, of which there are at most
  // kMaxExcluded; other entries there are ignored.
  void CollectNeighbourRegisters(u32 root, std::span<const u32> exclude, SCBitVector& registers);
  // Counts the walk that CollectNeighbourRegisters makes of the root's neighbours, for a caller that knows what the
  // walk would give: the work stays as the walk would have left it.
  void CountNeighbourWalk(u32 root) { work_ += nodes_[root].neighbours.size(); }

  // Gives each root of each class that has no register one, `size` wide, below the class's limit, or kNoReg if none
  // is free: that of a node of `preferences[root]`, if the whole run is free, else the lowest free run. Tuples are
  // not honoured. The roots are taken in
  // smallest-last order of their neighbours of the class, with k starting at the top of the class's pinned
  // registers; at the end every node from the first uncoloured one on holds its root's register.
  void Colour(const std::array<u32, kRegClassCount>& limits, std::span<const SCArenaVector<u32>> preferences = {});
  // The first node that had no register when the last two-class colouring began, -1 for none.
  i32 FirstUncoloured() const { return firstUncoloured_; }

 private:
  // Apart from the nodes, so that the walks over neighbours touch little memory. Every node's link names its root,
  // and the root's holds the register: a query takes two loads and no walk up a forest.
  struct Link {
    u32 root;
    i32 reg = kNoReg;
  };

  // The pair as it was given, whichever end comes first; nodes united later keep their own pairs.
  static u64 EdgeKey(u32 a, u32 b) { return u64(std::min(a, b)) << 32 | std::max(a, b); }
  bool IsRoot(u32 node) const { return links_[node].root == node; }
  bool IsListed(u32 root) const { return !listed_ || listed_->Test(root); }
  // The neighbour list of the node's root, if the graph keeps it.
  SCArenaVector<u32>* ListOf(u32 node) {
    const u32 root = Find(node);
    return IsListed(root) ? &nodes_[root].neighbours : nullptr;
  }
  void RemoveRepeatedNeighbours();
  // Before any union: each of these nodes lists each neighbour once, and the graph knows every pair they list.
  void KeepEachEdgeOnce(const SCBitVector& lists);
  // The two-class colouring's steps.
  std::array<u32, kRegClassCount> PinnedTops() const;
  friend class SCLiveInterference;
  SCArenaVector<u32> SimplifyClass(SCRegClass regClass, u32 k);
  i32 SelectRun(u32 node, u32 limit, std::span<const SCArenaVector<u32>> preferences);
  SCRegClass ClassOf(u32 node) { return RootOf(node).regClass; }

  std::span<Link> links_;
  // The members of a root's set are chained from the root: each holds the next one's number plus one, or 0 at the end.
  std::span<u32> nextMember_;
  SCArenaVector<SCInterferenceNode> nodes_;
  std::span<u32> identity_;
  bool united_ = false;     // Whether a node has been united into another: until then each node is its own root.
  SCArenaHashTable edges_;  // Every pair that has had an edge.
  u64 edgeCount_ = 0;
  u64 work_ = 0;
  const SCBitVector* listed_ = nullptr;  // All nodes are listed when there is none.
  SCBitVector fixedMask_;                // Of roots: the nodes that no merge or colouring moves.
  SCBitVector mergeMask_;
  u32 fixedCount_ = 0;
  u32 registerLimit_ = 0;
  i32 firstUncoloured_ = -1;
};

// The nodes live at each point of a backward walk over blocks, and the edges from each definition met on the walk to
// them, in a graph that keeps the lists of some nodes alone. A listed node hears of the definitions made while it
// lives from a log of them, each stretch of its life a run of the log, and takes them into its list once the walk is
// over: a definition costs the same however many listed nodes live across it, and each list is filled in one go. The
// lists get the edges that AddEdges would give them, in another order.
class SCLiveInterference {
 public:
  // Of a graph that keeps some lists, before any union; the graph must not change until Finish.
  explicit SCLiveInterference(SCInterferenceGraph& graph);

  bool Contains(u32 node) const { return live_.Contains(node); }
  void Insert(u32 node) {
    if (live_.Insert(node) && listed_.Test(node)) stretchStart_[node] = log_.size();
  }
  void InsertRange(u32 first, u32 count) {
    for (u32 node = first; node < first + count; ++node) Insert(node);
  }
  // A node beyond the universe is in no set.
  void Remove(u32 node) {
    if (!live_.Contains(node)) return;
    live_.Remove(node);
    if (listed_.Test(node)) EndStretch(node);
  }
  // Empties the set, as at the start of a block.
  void Clear();

  // An edge from the node to each live node but itself and `except`.
  void Define(u32 node, u32 except);

  // Hands each listed node the definitions made while it lived. Ends the walk.
  void Finish();

 private:
  struct Definition {
    u32 node;
    u32 except;
  };
  struct Stretch {
    u32 node;
    u32 first;  // Of the log.
    u32 end;
  };

  void EndStretch(u32 node) {
    if (stretchStart_[node] != log_.size()) stretches_.push_back({node, stretchStart_[node], log_.size()});
  }

  SCInterferenceGraph& graph_;
  const SCBitVector& listed_;
  SCNodeSet live_;
  std::span<u32> stretchStart_;  // Of each listed node that is live: where the log stood when it came in.
  SCArenaVector<Definition> log_;
  SCArenaVector<Stretch> stretches_;
};

}  // namespace qor::sc
