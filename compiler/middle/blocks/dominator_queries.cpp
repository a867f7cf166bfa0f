/*
 * Flattens the dominator tree held in the blocks into arrays, so that a query takes a few lookups
 * instead of a walk up `idom`. NumberTree goes down `domChildren` with an explicit stack, one
 * function after another, and appends their tours to one shared array. BuildLcaTable then indexes
 * that array by depth. Dominates reads only the numbering; NearestCommonDominator also reads the
 * index, which NumberTree empties.
 */
#include "compiler/middle/blocks/dominator_queries.h"

#include <bit>

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"

namespace qor::sc {

SCBlockDomTreeBuilder::SCBlockDomTreeBuilder(SCShaderUnit& unit, SCArena& arena)
    : unit_(unit),
      preorder_(arena),
      subtreeSize_(arena),
      partition_(arena),
      firstVisit_(arena),
      tour_(arena),
      tourDepth_(arena),
      lcaTable_(arena) {}

void SCBlockDomTreeBuilder::Build() { BuildDominatorTree(unit_); }

void SCBlockDomTreeBuilder::NumberTree() {
  u32 numIds = 0;
  // Ids may have gaps, so the tables are sized by the largest id, not by the number of blocks.
  for (const SCBlock* const block : unit_.Blocks()) numIds = std::max(numIds, block->Id() + 1);
  preorder_.assign(numIds, 0);
  subtreeSize_.assign(numIds, 0);
  partition_.assign(numIds, nullptr);
  firstVisit_.assign(numIds, kUnvisited);
  tour_.clear();
  tourDepth_.clear();
  lcaTable_.clear();
  lcaLevels_ = 0;

  // The main function first, then every subroutine, whether or not its entry hangs in the main tree.
  SCArenaVector<SCBlock*> functions(preorder_.Arena(), {unit_.Entry()});
  for (SCBlock* const block : unit_.Blocks()) {
    if (block->IsSubrEntry()) functions.push_back(block);
  }
  for (SCBlock* const function : functions) NumberFunction(function);
}

void SCBlockDomTreeBuilder::Record(SCBlock* block, u32 depth) {
  tour_.push_back(block);
  tourDepth_.push_back(depth);
}

// The tour records a block when it is entered and again between and after its children, so that the least deep
// block between the first visits of two blocks is the one that dominates both.
void SCBlockDomTreeBuilder::NumberFunction(SCBlock* root) {
  struct Visit {
    SCBlock* block;
    u32 depth;
    u32 nextChild;
  };
  SCArenaVector<Visit> stack(preorder_.Arena());
  u32 counter = 0;
  stack.push_back({root, 0, 0});
  while (!stack.empty()) {
    Visit& visit = stack.back();
    SCBlock* const block = visit.block;
    const u32 id = block->Id();
    // Zero only on the first visit: a block comes back to the top of the stack only after
    // `nextChild` has moved past a child.
    if (visit.nextChild == 0) {
      firstVisit_[id] = tour_.size();
      preorder_[id] = counter++;
      partition_[id] = root;
    }
    Record(block, visit.depth);
    // A subroutine's entry is a root of its own; followed here as well, its blocks would be
    // numbered twice.
    while (visit.nextChild < block->domChildren.size() && block->domChildren[visit.nextChild]->IsSubrEntry()) {
      ++visit.nextChild;
    }
    if (visit.nextChild < block->domChildren.size()) {
      SCBlock* const child = block->domChildren[visit.nextChild++];
      stack.push_back({child, visit.depth + 1, 0});
      continue;
    }
    // With preorder 2 and the counter now at 6, the descendants are 3, 4 and 5: 6 - 2 - 1 = 3.
    subtreeSize_[id] = counter - preorder_[id] - 1;
    stack.pop_back();
  }
}

void SCBlockDomTreeBuilder::BuildLcaTable() {
  const u32 length = tour_.size();
  // A query spans at most length - 1 positions: for a tour of 5, bit_width(4) = 3 levels, with
  // spans of 1, 2 and 4.
  lcaLevels_ = std::max(1u, u32(std::bit_width(length - (length != 0))));
  lcaTable_.assign(size_t{length} * lcaLevels_, 0);
  for (u32 position = 0; position < length; ++position) Entry(position, 0) = position;
  for (u32 level = 1; (1u << level) <= length && level < lcaLevels_; ++level) {
    const u32 half = 1u << (level - 1);
    for (u32 position = 0; position + (1u << level) <= length; ++position) {
      const u32 a = Entry(position, level - 1), b = Entry(position + half, level - 1);
      Entry(position, level) = tourDepth_[a] < tourDepth_[b] ? a : b;
    }
  }
}

u32 SCBlockDomTreeBuilder::MinDepthPosition(u32 lo, u32 hi) const {
  if (lo > hi) std::swap(lo, hi);
  // Leaving out `hi` loses no common dominator: the later block's first visit comes right after a
  // record of its parent, which is less deep.
  if (hi - lo <= 1) return lo;
  // Two overlapping spans cover the range: for 3 and 9, level 2 gives 3..6 and 5..8.
  const u32 level = u32(std::bit_width(hi - lo)) - 1;
  const u32 a = Entry(lo, level), b = Entry(hi - (1u << level), level);
  return tourDepth_[a] > tourDepth_[b] ? b : a;
}

bool SCBlockDomTreeBuilder::Dominates(const SCBlock* a, const SCBlock* b) const {
  if (a == b) return true;
  const SCBlock* const partition = partition_[a->Id()];
  // An unreached block keeps preorder 0, the same as a root, so the numbers count only once the
  // partitions agree.
  if (!partition || partition != partition_[b->Id()]) return false;
  const u32 first = preorder_[a->Id()], place = preorder_[b->Id()];
  return first <= place && place <= first + subtreeSize_[a->Id()];
}

SCBlock* SCBlockDomTreeBuilder::NearestCommonDominator(SCBlock* a, SCBlock* b) const {
  if (!a || a == b) return b;
  const SCBlock* const partition = partition_[a->Id()];
  if (!partition || partition != partition_[b->Id()]) return nullptr;
  return tour_[MinDepthPosition(firstVisit_[a->Id()], firstVisit_[b->Id()])];
}

}  // namespace qor::sc
