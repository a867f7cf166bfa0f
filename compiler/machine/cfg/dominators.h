// The dominator and post-dominator trees of the machine graph: one tree of each kind for each function.
#pragma once

#include "compiler/core/dominator_search.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

enum class DomTreeKind { Dominators, PostDominators };

// The edges of the machine graph, the right way round for one kind of tree.
struct SCMachineDomGraph {
  using Block = SCMachineBlock;
  DomTreeKind kind;

  u32 Id(const SCMachineBlock* block) const { return block->Id(); }
  const SCMachineBlock::BlockVector& Succs(const SCMachineBlock* block) const {
    return kind == DomTreeKind::Dominators ? block->succs : block->preds;
  }
  const SCMachineBlock::BlockVector& Preds(const SCMachineBlock* block) const {
    return kind == DomTreeKind::Dominators ? block->preds : block->succs;
  }
};

// Computes a tree from the edges when it is constructed. Its storage is in the pass arena.
class SCMachineDomTreeBuilder {
 public:
  explicit SCMachineDomTreeBuilder(const SCCfg& cfg, DomTreeKind kind = DomTreeKind::Dominators);

  // Replaces the tree in the blocks' links.
  void WriteLinks() const;

  // Null for a root and for a block that no root reaches.
  SCMachineBlock* GetIdom(const SCMachineBlock* block) const { return search_.GetIdom(block); }
  bool IsReached(const SCMachineBlock* block) const { return search_.IsReached(block); }

  // The reached blocks, each after those that the search reached through it.
  std::span<SCMachineBlock* const> GetPostOrder() const { return search_.GetPostOrder(); }

 private:
  const SCCfg& cfg_;
  SCMachineDomGraph graph_;
  SCDominatorSearch<SCMachineDomGraph> search_;
};

// Answers in constant time from the tree in the blocks' links, until that changes. Its storage is in the pass arena.
class SCDomTreeQuery {
 public:
  explicit SCDomTreeQuery(const SCCfg& cfg, DomTreeKind kind = DomTreeKind::Dominators);
  SCDomTreeQuery(const SCCfg& cfg, DomTreeKind kind, SCArena& arena);

  // From a builder's tree, whatever the links say.
  SCDomTreeQuery(const SCCfg& cfg, const SCMachineDomTreeBuilder& tree);

  // A block dominates itself. One outside the tree dominates no other, and no other dominates it.
  bool Dominates(const SCMachineBlock* a, const SCMachineBlock* b) const;
  u32 GetDepth(const SCMachineBlock* block) const { return nodes_[block->Id()].depth; }

  // `b` when `a` is null; null when the two are in different trees.
  SCMachineBlock* NearestCommonDominator(SCMachineBlock* a, SCMachineBlock* b);

 private:
  static constexpr u32 kNoBlock = ~0u;
  struct Node {
    SCMachineBlock* parent = nullptr;
    u32 parentId = kNoBlock;
    u32 depth = 0, preorder = 0, descendants = 0;
  };

  // Numbers the tree in which `parentOf` gives each block of the layout its parent.
  template <typename ParentOf>
  void Number(const SCCfg& cfg, ParentOf parentOf);
  void BuildRangeMinima();
  u32 Shallower(u32 a, u32 b) const { return nodes_[b].depth < nodes_[a].depth ? b : a; }

  SCArenaVector<Node> nodes_;  // By block id.

  // Row 0 holds the ids of the blocks in preorder. Row k holds, for each position of the preorder, the shallowest of
  // the 2^k blocks from there on. Rows past the first are made on demand.
  SCArenaVector<u32> minima_;
  u32 rowLength_ = 0;
};

// Write the tree into the blocks' links, unless the graph and the links are as the last build of that tree left them.
void BuildDominators(SCCfg& cfg);
void BuildPostDominators(SCCfg& cfg);

// The tree of one kind in the blocks' links, built as above, with a query over it and the blocks in the order in which
// the build's search finished them. Both stay as they are while the pass that asked for them edits the graph; a request
// after an edit gets new ones.
struct SCDomTreeView {
  SCDomTreeQuery& query;
  std::span<SCMachineBlock* const> postOrder;
};
SCDomTreeView GetDomTree(SCCfg& cfg, DomTreeKind kind = DomTreeKind::Dominators);

}  // namespace qor::sc
