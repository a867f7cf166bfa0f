// Depth-first walks over the machine graph, and dominance frontiers by climbing the dominator tree.
#include "compiler/machine/cfg/block_order.h"

#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

using BlockVector = SCMachineBlock::BlockVector;

// The ordinary successors, then the secondary ones; null past the end.
SCMachineBlock* SuccAt(const SCMachineBlock& block, u32 index, EdgeSet edges) {
  // One index runs through both vectors: with two ordinary successors and one secondary, 2 is the
  // secondary one and 3 gives null. A null entry would also read as the end, so the walks need
  // vectors without holes.
  if (index < block.succs.size()) return block.succs[index];
  index -= block.succs.size();
  return edges == EdgeSet::WithSecondary && index < block.secondarySuccs.size() ? block.secondarySuccs[index] : nullptr;
}

SCMachineBlock* FindUnvisitedSucc(const SCMachineBlock& block, EdgeSet edges, const SCRegion* within = nullptr) {
  for (u32 i = 0; SCMachineBlock* const succ = SuccAt(block, i, edges); ++i) {
    if (!succ->IsVisited() && (!within || succ->region == within)) return succ;
  }
  return nullptr;
}

SCMachineBlock* FindUnvisitedBody(const SCMachineBlock& header, EdgeSet edges) {
  return FindUnvisitedSucc(header, edges, header.region);
}

}  // namespace

u32 CollectRegionPostOrder(EdgeSet edges, SCMachineBlock* entry, const SCMachineBlock* stop, BlockVector& out,
                           LoopOrder loops) {
  struct Visit {
    SCMachineBlock* block;
    u32 nextSucc;
  };
  SCArenaVector<Visit> stack(entry->Cfg().Compiler().PassArena());
  const auto push = [&](SCMachineBlock* block) {
    // Marked when pushed, not when finished, so a block reached along several paths or a back edge
    // enters the stack once.
    block->MarkVisited();
    stack.push_back({block, 0});
  };

  const u32 sizeBefore = out.size();
  entry->Cfg().NextVisitEpoch();
  for (push(entry); !stack.empty();) {
    SCMachineBlock* const block = stack.back().block;
    // The position is saved before anything is pushed, so the block resumes at its next successor
    // once those above it are done.
    const u32 index = stack.back().nextSucc++;
    // The stop block is itself collected, but its successors are not followed.
    SCMachineBlock* const succ = block == stop ? nullptr : SuccAt(*block, index, edges);
    if (!succ) {
      out.push_back(stack.pop_back().block);
    } else if (loops == LoopOrder::Together && index == 0 && block->IsLoopHeader() && block->succs.size() > 1) {
      // The body waits under the way out of the loop, which is therefore finished first.
      if (SCMachineBlock* const body = FindUnvisitedBody(*block, edges)) push(body);
      // The body is already marked, so this search cannot find it again. Any further successors
      // are picked up when the header resumes at index 1.
      if (SCMachineBlock* const wayOut = FindUnvisitedSucc(*block, edges)) push(wayOut);
    } else if (!succ->IsVisited()) {
      push(succ);
    }
  }
  return out.size() - sizeBefore;
}

u32 CollectRegionsPostOrder(EdgeSet edges, const SCCfg& cfg, BlockVector& out, LoopOrder loops) {
  u32 count = 0;
  for (const SCFunctionRegion* function : cfg.functions) {
    count += CollectRegionPostOrder(edges, function->header, function->exit, out, loops);
  }
  return count;
}

SCArenaVector<BlockVector> ComputeDominanceFrontiers(EdgeSet edges, const SCCfg& cfg, bool allowSelf) {
  SCArena& arena = cfg.Compiler().PassArena();
  SCArenaVector<BlockVector> frontiers(arena, cfg.BlockCount(), BlockVector(arena));
  for (SCMachineBlock* join : cfg.Blocks()) {
    if (join->preds.size() < 2) continue;
    const auto climbFrom = [&](const SCMachineBlock* runner) {
      // For a loop header H with immediate dominator P and footer F, the climb from F puts H in
      // the frontier of F, and with `allowSelf` in that of H too, then stops at P.
      for (; runner && runner != join->Idom() && (allowSelf || runner != join); runner = runner->Idom()) {
        BlockVector& frontier = frontiers[runner->Id()];
        // Joins are handled one after another, so a duplicate can only be the last entry; the
        // blocks above it were covered by that earlier climb.
        if (!frontier.empty() && frontier.back() == join) return;  // An earlier climb went on from here.
        frontier.push_back(join);
      }
    };
    for (const SCMachineBlock* pred : join->preds) climbFrom(pred);
    if (edges == EdgeSet::Ordinary) continue;
    for (const SCMachineBlock* pred : join->secondaryPreds) climbFrom(pred);
  }
  return frontiers;
}

}  // namespace qor::sc
