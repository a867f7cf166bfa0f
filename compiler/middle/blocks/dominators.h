// The dominator tree of the middle IR.
#pragma once

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

// Replaces `idom`, `domDepth` and `domChildren`, whose children come in depth-first order from the entry. A block that
// the entry does not reach has no dominator. Passes that edit the blocks afterwards keep only `idom` up to date. With
// `keepTree` the tree stays as it is, and only the unit's depth-first orders are made afresh.
void BuildDominatorTree(SCShaderUnit& unit, bool keepTree = false);

// Replaces `domFrontier`, from a fresh tree.
void ComputeDominanceFrontiers(SCShaderUnit& unit);

// Both, as the construction of SSA form needs them once for each function.
void BuildDomTreeAndFrontiers(SCShaderUnit& unit);

// These go by the depths of a fresh tree. A block dominates itself.
bool Dominates(const SCBlock* a, const SCBlock* b);
SCBlock* NearestCommonDominator(SCBlock* a, SCBlock* b);

// Every block that dominates the unit's exit runs whenever the program does: it gets BlockFlag::AlwaysExecuted.
void MarkAlwaysExecuted(SCShaderUnit& unit);
// Likewise, within each subroutine, the blocks that dominate its exit get BlockFlag::AlwaysExecutedInSubroutine.
void MarkAlwaysExecutedInSubroutines(SCShaderUnit& unit);

}  // namespace qor::sc
