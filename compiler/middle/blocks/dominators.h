// The dominator tree of the middle IR.
#pragma once

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

// Replaces `idom`, `domDepth` and `domChildren`, which come in the order of the block list. A block that the entry does
// not reach has no dominator. Passes that edit the blocks afterwards keep only `idom` up to date.
void BuildDominatorTree(SCShaderUnit& unit);

// Replaces `domFrontier`, from a fresh tree.
void ComputeDominanceFrontiers(SCShaderUnit& unit);

// These go by the depths of a fresh tree. A block dominates itself.
bool Dominates(const SCBlock* a, const SCBlock* b);
SCBlock* NearestCommonDominator(SCBlock* a, SCBlock* b);

}  // namespace qor::sc
