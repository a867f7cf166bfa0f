// Dominance questions over the middle IR's dominator tree in constant time: a preorder numbering with subtree sizes
// answers "does a dominate b", and a range-minimum table over an Euler tour of the tree answers "which block
// dominates both". Each function is a tree of its own: the numbering restarts at every subroutine entry, and blocks of
// different functions dominate nothing of each other.
#pragma once

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

class SCBlockDomTreeBuilder {
 public:
  SCBlockDomTreeBuilder(SCShaderUnit& unit, SCArena& arena);

  // Recomputes the dominator tree in the blocks.
  void Build();
  // Takes the tree as the blocks hold it now. The tables describe that tree until the next call.
  void NumberTree();
  // Needed for NearestCommonDominator, after the last NumberTree.
  void BuildLcaTable();

  // A block dominates itself.
  bool Dominates(const SCBlock* a, const SCBlock* b) const;
  // Null when the blocks lie in different functions. Null for `a` gives `b`.
  SCBlock* NearestCommonDominator(SCBlock* a, SCBlock* b) const;
  // The tour position of least depth in [min(lo, hi), max(lo, hi)); ties go to the lower half.
  u32 MinDepthPosition(u32 lo, u32 hi) const;

 private:
  static constexpr u32 kUnvisited = UINT32_MAX;

  void NumberFunction(SCBlock* root);
  void Record(SCBlock* block, u32 depth);
  u32& Entry(u32 position, u32 level) { return lcaTable_[position * lcaLevels_ + level]; }
  u32 Entry(u32 position, u32 level) const { return lcaTable_[position * lcaLevels_ + level]; }

  SCShaderUnit& unit_;
  SCArenaVector<u32> preorder_;              // By block id, within the block's function.
  SCArenaVector<u32> subtreeSize_;           // By block id: the proper descendants.
  SCArenaVector<const SCBlock*> partition_;  // By block id: the function's first block, null for an unreached one.
  SCArenaVector<u32> firstVisit_;            // By block id: the first tour position.
  SCArenaVector<SCBlock*> tour_;
  SCArenaVector<u32> tourDepth_;
  SCArenaVector<u32> lcaTable_;  // Row by tour position, column j: the least deep position of the 2^j from there.
  u32 lcaLevels_ = 0;
};

}  // namespace qor::sc
