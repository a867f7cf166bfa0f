// A block of the machine control-flow graph.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

class SCCfg;
class SCFunctionRegion;
class SCLoopRegion;
class SCRegion;

enum class MachineBlockFlag : u8 {
  WholeQuad = 1 << 0,        // Runs with the helper lanes of every quad switched on.
  HasPlacedAccess = 1 << 1,  // Holds an instruction with MachineInstFlag::AsksPlacement.
  Needed = 1 << 2,
  DominatesExit = 1 << 3,
};
QOR_FLAGS(MachineBlockFlag)

// The blocks of one loop body, as a back-end analysis gathers them. A block in a loop body is never merged with
// another.
struct LoopBodyRecord {
  explicit LoopBodyRecord(SCArena& arena) : blocks(arena) {}

  i32 FindBlockIndex(const SCMachineBlock* block) const;  // -1 when it is not there.

  SCArenaVector<SCMachineBlock*> blocks;
};

// A block's place in the dominator or the post-dominator tree.
struct DomTreeLinks {
  SCMachineBlock* parent = nullptr;
  SCMachineBlock* firstChild = nullptr;
  SCMachineBlock* nextSibling = nullptr;
};

// Next() and Prev() follow the layout.
class SCMachineBlock : public SCListNode<SCMachineBlock> {
 public:
  using BlockVector = SCArenaVector<SCMachineBlock*>;

  SCMachineBlock(SCCfg& cfg, u32 id);

  SCCfg& Cfg() const { return cfg_; }
  u32 Id() const { return id_; }

  // --- Instructions. An instruction must be unlinked before it is inserted again. ---

  const SCList<SCMachineInst>& Insts() const { return insts_; }
  SCMachineInst* GetFirstInst() const { return insts_.First(); }
  SCMachineInst* GetLastInst() const { return insts_.Last(); }
  SCMachineInst* GetFirstNonPhi() const;
  SCMachineInst* GetFirstAfterEntryPseudos() const;
  SCMachineInst* GetFirstTerminator() const;  // Of the run that ends the block.
  SCMachineInst* GetBranch() const;           // The last instruction, if it is a branch.

  void InsertBefore(SCMachineInst* where, SCMachineInst* inst);  // Null is the end.
  void InsertAfter(SCMachineInst* where, SCMachineInst* inst) { InsertBefore(where->Next(), inst); }
  void Append(SCMachineInst* inst) { InsertBefore(nullptr, inst); }
  void Prepend(SCMachineInst* inst) { InsertBefore(GetFirstInst(), inst); }
  void InsertAfterPhis(SCMachineInst* inst) { InsertBefore(GetFirstNonPhi(), inst); }
  void InsertAfterEntryPseudos(SCMachineInst* inst) { InsertBefore(GetFirstAfterEntryPseudos(), inst); }
  void InsertBeforeTerminators(SCMachineInst* inst) { InsertBefore(GetFirstTerminator(), inst); }
  void InsertBeforeBranch(SCMachineInst* inst) { InsertBefore(GetBranch(), inst); }

  // Moves `first` and what follows it in its block to the end of this one. Null moves nothing.
  void AppendInstsFrom(SCMachineInst* first);

  // --- Edges. Source i of a phi belongs to predecessor i; no operation here touches phis. ---

  SCMachineBlock* GetSucc(u32 index) const { return index < succs.size() ? succs[index] : nullptr; }
  SCMachineBlock* GetPred(u32 index) const { return index < preds.size() ? preds[index] : nullptr; }
  // An edge vector may hold null holes, which these indices do not count; -1 when the block is not there.
  i32 FindSuccIndex(const SCMachineBlock* succ) const;
  i32 FindPredIndex(const SCMachineBlock* pred) const;
  i32 FindSecondaryPredIndex(const SCMachineBlock* pred) const;

  void AddEdge(SCMachineBlock* to);
  void RemoveEdge(SCMachineBlock* to);
  void AddSecondaryEdge(SCMachineBlock* to);  // Unless it is there.

  // The exception: also takes the edge's source from each phi of `to`.
  void RemoveEdgeAndPhiSrcs(SCMachineBlock* to);

  // One side of an edge only.
  void ReplaceSuccEntry(SCMachineBlock* old, SCMachineBlock* replacement);
  void ReplacePredEntry(SCMachineBlock* old, SCMachineBlock* replacement);

  // Both sides. The edge keeps its position in this block and becomes the last of the new block.
  void ReplaceSucc(SCMachineBlock* oldSucc, SCMachineBlock* newSucc);
  void MoveEdgeSource(SCMachineBlock* oldPred, SCMachineBlock* newPred);

  // A new block on the edge to `to`, laid out after this block or before `to`. Keeps both dominator trees valid.
  SCMachineBlock* SplitEdge(SCMachineBlock* to, bool placeAfterThis);

  // Absorbs the next block of the layout, if the two are a plain chain inside one region.
  bool MergeWithNext();

  void RemoveFromCallSites();
  // Leaves the loop body it belongs to, if any.
  void RemoveFromLoop();

  // --- Dominators ---

  SCMachineBlock* Idom() const { return dom.parent; }
  SCMachineBlock* Ipdom() const { return postDom.parent; }
  // The child's parent becomes `parent`; a null parent leaves the child a root of the tree.
  static void AddDomChild(SCMachineBlock* parent, SCMachineBlock* child);
  static void AddPostDomChild(SCMachineBlock* parent, SCMachineBlock* child);
  void AddDomChild(SCMachineBlock* child) { AddDomChild(this, child); }
  void AddPostDomChild(SCMachineBlock* child) { AddPostDomChild(this, child); }
  // Moves the block, with what it dominates, under another parent in the tree.
  void SetIdom(SCMachineBlock* parent);
  void SetIpdom(SCMachineBlock* parent);
  bool DominatesFunctionExit() const;

  // The header of the nearest if or loop that decides whether this block runs.
  SCMachineBlock* FindDominatingHeader() const;

  // --- The block's role in its region ---

  bool IsFunctionEntry() const;
  bool IsMainEntry() const;
  bool IsFunctionExit() const;
  bool IsLoopHeader() const;
  bool IsLoopFooter() const;
  bool IsLoopExit() const;
  bool IsIfHeader() const;
  bool IsIfJoin() const;
  bool IsElseBlock() const;
  SCMachineBlock* GetElseSucc() const;
  bool IsBreakBlock() const;
  bool IsContinueBlock() const;  // Leads to the footer of a loop.
  u32 GetLoopDepth() const;
  SCLoopRegion* InnermostLoop() const;  // The exit of a loop is outside it.
  // Where phi source `index` comes from: a predecessor, or for a function's entry a call site. Null when none.
  SCMachineBlock* IncomingBlock(u32 index) const;

  // For the walk that SCCfg::NextVisitEpoch started.
  bool IsVisited() const;
  void MarkVisited();
  void SetVisitMark(u64 mark) { visitEpoch_ = mark; }

  // The innermost region. A region's header, footer and exit belong to it.
  SCRegion* region = nullptr;
  SCFunctionRegion* callee = nullptr;  // Of the call that ends the block.
  LoopBodyRecord* loopBody = nullptr;  // Null outside the loop bodies.
  BlockVector succs;                   // Of an if header: the then arm, then the else arm.
  BlockVector preds;
  BlockVector secondarySuccs;  // Where the wave falls through with no lane active.
  BlockVector secondaryPreds;
  DomTreeLinks dom;
  DomTreeLinks postDom;
  Flags<MachineBlockFlag> flags;
  MachineOrigin origin;
  void* passData = nullptr;  // Belongs to the running pass.

 private:
  // No epoch of the graph: a new block is not visited in the walk that is under way.
  static constexpr u64 kNeverVisited = ~u64{0};

  bool CanMergeWith(const SCMachineBlock* next) const;

  SCCfg& cfg_;
  u32 id_;
  u64 visitEpoch_ = kNeverVisited;
  SCList<SCMachineInst> insts_;
};

}  // namespace qor::sc
