// Dominators and dominance frontiers of the middle IR's blocks.
#include "compiler/middle/blocks/dominators.h"

#include "compiler/core/dominator_search.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

SCBlock* NearestCommonDominator(SCBlock* a, SCBlock* b) {
  while (a != b) {
    SCBlock*& deeper = a->domDepth > b->domDepth ? a : b;
    deeper = deeper->idom;
  }
  return a;
}

bool Dominates(const SCBlock* a, const SCBlock* b) {
  while (b && b->domDepth > a->domDepth) b = b->idom;
  return a == b;
}

namespace {

struct SCBlockGraph {
  using Block = SCBlock;
  u32 Id(const SCBlock* block) const { return block->Id(); }
  const SCArenaVector<SCBlock*>& Succs(const SCBlock* block) const { return block->succs; }
  const SCArenaVector<SCBlock*>& Preds(const SCBlock* block) const { return block->preds; }
};

}  // namespace

void BuildDominatorTree(SCShaderUnit& unit, bool keepTree) {
  unit.InvalidateAnalyses();
  if (keepTree) {
    unit.GetDfsOrder();
    return;
  }
  // A tree made before may name blocks that no longer reach, or are no longer reached from, the entry.
  for (SCBlock* const block : unit.Blocks()) {
    block->idom = nullptr;
    block->domDepth = 0;
    block->domChildren.clear();
  }
  SCBlock* const entry = unit.Entry();
  const SCBlockGraph graph;
  const SCDominatorSearch<SCBlockGraph> search(unit.Compiler().PassArena(), graph, unit.NumBlockIds(), {&entry, 1});
  // Children go in by their depth-first numbers, and a dominator is numbered before what it dominates.
  search.ForEachInNumberOrder([](SCBlock* block, SCBlock* idom) {
    block->idom = idom;
    if (!idom) return;
    block->domDepth = idom->domDepth + 1;
    idom->domChildren.push_back(block);
  });
}

// A child's frontier is done before its parent's, in postorder. What a block reaches without dominating it is in its
// frontier: its successors, and its children's frontiers, less what it dominates at once. A block can be there twice.
void ComputeDominanceFrontiers(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) block->domFrontier.clear();
  for (SCBlock* const block : unit.GetPostOrder()) {
    for (SCBlock* const succ : block->succs) {
      if (succ && succ->idom != block) block->domFrontier.push_back(succ);
    }
    for (const SCBlock* const child : block->domChildren) {
      for (SCBlock* const reached : child->domFrontier) {
        if (reached->idom != block) block->domFrontier.push_back(reached);
      }
    }
  }
}

void BuildDomTreeAndFrontiers(SCShaderUnit& unit) {
  BuildDominatorTree(unit);
  ComputeDominanceFrontiers(unit);
}

void MarkAlwaysExecuted(SCShaderUnit& unit) {
  for (SCBlock* block = unit.Exit(); block; block = block->idom) block->flags.Set(BlockFlag::AlwaysExecuted);
}

void MarkAlwaysExecutedInSubroutines(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    auto* const entry = block->As<SCSubrEntryBlock>();
    if (!entry) continue;
    entry->flags.Set(BlockFlag::AlwaysExecutedInSubroutine);
    for (SCBlock* inside = entry->exit; inside && inside != entry; inside = inside->idom) {
      inside->flags.Set(BlockFlag::AlwaysExecutedInSubroutine);
    }
  }
}

}  // namespace qor::sc
