// Dominators and dominance frontiers. The control flow is structured, so back edges decide nothing, and one sweep in
// reverse postorder finds the tree.
#include "compiler/middle/blocks/dominators.h"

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

void BuildDominatorTree(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    block->idom = nullptr;
    block->domDepth = 0;
    block->domChildren.clear();
  }

  unit.InvalidateAnalyses();
  const std::span<SCBlock* const> postOrder = unit.GetPostOrder();
  for (SCBlock* const block : Reversed(postOrder)) {
    // The last predecessor of a join lies deepest; from there, the climbs add up to one.
    SCBlock* idom = nullptr;
    for (SCBlock* const pred : Reversed(block->preds)) {
      if (pred->idom || pred->IsEntry()) idom = idom ? NearestCommonDominator(idom, pred) : pred;
    }
    block->idom = idom;
    if (idom) block->domDepth = idom->domDepth + 1;
  }

  for (SCBlock* const block : unit.Blocks()) {
    if (block->idom) block->idom->domChildren.push_back(block);
  }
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
