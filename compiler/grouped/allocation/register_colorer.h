// Register colouring of the earlier generations: an interference graph over the virtual registers of a shader unit,
// webs that need consecutive hardware registers, copy coalescing, spill costs, and a simplify-and-select colouring per
// register class whose register count grows until every node fits.
#pragma once

#include <optional>
#include <span>

#include "compiler/core/arena.h"
#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"

namespace qor::sc {

class SCCompiler;
class SCInst;
class SCShaderUnit;

// Blocks of raw bytes from one arena, kept by size class. A block is never freed, only handed back to its class.
class SCBlockPool {
 public:
  explicit SCBlockPool(SCArena& arena) : arena_(arena), classes_(arena) {}

  // A block of at least `size` bytes.
  std::byte* Take(u32 size);
  // The bytes of a block of `oldSize` in one of `newSize`; the same block when it is already large enough.
  std::byte* Resize(std::byte* data, u32 oldSize, u32 newSize);
  void Give(std::byte* data, u32 size);

 private:
  struct SizeClass {
    u32 size;
    SCArenaVector<std::byte*>* freeBlocks;
  };
  SizeClass& ClassOf(u32 size);

  SCArena& arena_;
  SCArenaVector<SizeClass> classes_;  // Ascending by size.
};

// Unsigned node numbers, each stored little-endian in the fewest bytes (1 to 4) that hold the largest one so far.
class SCPackedIndexList {
 public:
  SCPackedIndexList(SCBlockPool& pool, u32 width) : pool_(&pool), width_(width) {}

  u32 size() const { return count_; }
  u32 Width() const { return width_; }
  u32 operator[](u32 i) const;
  void Set(u32 i, u32 value);

  void Push(u32 value);
  // Element i takes the last element's value.
  void RemoveAt(u32 i);
  void Clear() { count_ = 0; }

  // The width of a graph of `limit` nodes: one byte below 256, two below 65536, three below 2^24.
  static u32 WidthFor(u64 limit);

 private:
  void Widen();
  void Grow();

  SCBlockPool* pool_;
  std::byte* data_ = nullptr;
  u32 capacity_ = 0;  // In bytes.
  u32 width_;
  u32 count_ = 0;
};

struct SCColourNode {
  static constexpr i32 kNeverSpill = 0x7fffffff;

  SCColourNode(SCBlockPool& pool, SCArena& arena, u32 number, u32 listWidth)
      : number(i32(number)), neighbours(pool, listWidth), copyPartners(arena) {}

  i32 number;
  i32 width = 1;      // Consecutive hardware registers needed; 0 for a member of another node's web.
  i32 colour = -1;    // Within the class; for a web member, the leader's number.
  u32 webOffset = 0;  // A web member's register, counted from its leader's.
  SCPackedIndexList neighbours;
  i32 degree = 0;  // Same-class neighbours still in the graph while colouring.
  SCArenaVector<u32> copyPartners;
  u8 kind = 0;  // Only nodes of one kind are coalesced.
  // Written by a value that can be computed again from constants: spilling can serve it whatever its kind.
  bool constantDerived = false;
  bool spillable = true;
  i32 cost = 0;
  float costRatio = 0;
};

// What the colouring reads and fills: per virtual register its class and register, per class its range of hardware
// registers, and the hardware registers that are still free. The code generator of the earlier generations owns it.
struct SCRegisterTables {
  static constexpr i32 kNone = -1;

  SCRegisterTables(SCArena& arena, u32 registerCount, u32 classCount, u32 hardwareRegisters);

  // Virtual registers below this are not coloured.
  u32 firstRegister = 0;
  SCArenaVector<i32> classOf;     // kNone: the register takes no part.
  SCArenaVector<i32> registerOf;  // kNone until assigned; one assigned beforehand is fixed.
  SCArenaVector<u32> classBegin;  // Hardware registers [begin, end) of each class.
  SCArenaVector<u32> classEnd;
  SCArenaVector<u32> classMinimum;  // The least number of registers that the colouring tries for the class.
  // Copies are coalesced conservatively only while the two nodes have fewer neighbours together.
  u32 registerBudget = 0;
  SCBitVector available;  // By hardware register.
  bool registersAssigned = false;
  u32 simplifyRounds = 0;
  u32 partnerHits = 0;
};

class SCRegisterColorer {
 public:
  // The registers of `tables`, one node each. The class bases are the first registers of the classes.
  SCRegisterColorer(SCCompiler& compiler, SCRegisterTables& tables);
  virtual ~SCRegisterColorer() = default;
  SCRegisterColorer(const SCRegisterColorer&) = delete;
  SCRegisterColorer& operator=(const SCRegisterColorer&) = delete;

  u32 size() const { return nodes_.size(); }
  SCColourNode& Node(u32 number) { return *nodes_[number]; }
  const SCBitVector& SpillSet() const { return spillSet_; }

  void AddNode() { AddNodes(1); }
  void AddNodes(u32 count);

  bool Interferes(u32 a, u32 b) const;
  // False when the pair was there already.
  bool AddInterference(u32 a, u32 b);
  // Both nodes also list each other, and so do the leaders of their webs. False for a node with itself and for a pair
  // that was there already.
  bool AddEdge(u32 a, u32 b);
  // The node whose colour places the node's web: the node itself when it leads one or belongs to none.
  u32 WebLeaderOf(u32 node) const;
  // Colouring tries b's register for a first.
  void AddCopyPartner(u32 a, u32 b) { nodes_[a]->copyPartners.push_back(b); }
  // No node interferes with any other any more; preferences and merges stay.
  void ClearEdges();

  // Union-find over coalesced nodes. With `compress`, the node's root, and every node on the way there points
  // straight at it; without, the node's own entry in the table: its root once a compressing walk has passed it.
  u32 Find(u32 node, bool compress = true);
  // The node's root, with the table left as it is.
  u32 Root(u32 node) const;
  // The union-find table as it stands, and its return to such a state: nodes added since stand alone again. The
  // edges are built anew afterwards.
  std::span<const u32> Parents() const { return parent_; }
  void RestoreParents(std::span<const u32> parents);

  // The representatives of b's neighbours become a's; b is left without any.
  void MergeNeighbours(u32 a, u32 b);
  // The first neighbour whose representative is `x`; the last takes its place.
  void RemoveNeighbour(u32 node, u32 x);
  i32 CountSameClassNeighbours(u32 node, u32 ofClass);
  void ClearNeighbourCounts();

  // Each web is a list of virtual registers that must get consecutive hardware registers, the leader first.
  void CoalesceWebs(std::span<const std::span<const u32>> webs);
  // Whether the destination of a copy can share the register of every component it reads.
  virtual bool CanCoalesceCopy(const SCInst& copy, bool conservative, bool compress);
  // Whether the components that source `k` of `inst` reads can all share one register.
  bool CanCoalesceSource(const SCInst& inst, u32 k, bool conservative, bool compress);
  // The higher node joins the lower, so that a hardware register stays the representative; true at once for a node
  // with itself, false when they interfere.
  virtual bool Coalesce(u32 a, u32 b);
  // Every register points straight at its representative.
  void CompressAll();
  bool FitsBudget(u32 a, u32 b) const;

  void ComputeSpillCosts(SCShaderUnit& unit);
  // The nodes, by falling cost ratio, those without neighbours last.
  void ComputeCostRatios(std::span<u32> nodes);

  // Gives every class its registers and writes them into the tables. With `orderClassZeroByCost`, the nodes of class 0
  // are selected by spill cost instead of being simplified. True when some node got no register; that fails the
  // compile unless spilling is on, and then the node joins the spill set.
  virtual bool Colour(bool orderClassZeroByCost);

 private:
  static u64 PairIndex(u32 a, u32 b);
  static u64 PairCount(u64 nodes) { return nodes * (nodes - 1) / 2; }
  bool ClassOfNodeIs(u32 node, u32 ofClass) const;
  bool CanShareRegister(u32 d, u32 s, bool conservative) const;
  // A register's representative: its root, compressed or not. Unions join roots, so that one made earlier in a
  // round is kept whatever entries it moved.
  u32 Representative(u32 node, bool compress) { return compress ? Find(node, true) : Root(node); }
  enum class NodeState : u8 { Out, Waiting, Worklist, Stacked };
  void SimplifyClass(u32 ofClass, std::span<NodeState> state, SCArenaVector<u32>& stack, SCArena& scratch);
  void SelectColour(u32 node, u32 ofClass, const SCBitVector& reserved, SCBitVector& used, u32& failures);
  std::optional<i32> ColourOf(u32 node) const;

  SCCompiler& compiler_;
  SCRegisterTables& tables_;
  SCArena arena_;
  SCBlockPool pool_;
  SCArenaVector<SCColourNode*> nodes_;
  SCBitVector pairs_;
  SCArenaVector<u32> parent_;
  SCBitVector spillSet_;
  u32 failureCount_ = 0;
};

}  // namespace qor::sc
