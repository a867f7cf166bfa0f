// Brings the regions into the few shapes that their lowering deals with.
#include "compiler/backend/control_flow/lowering_steps.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/region_builders.h"

namespace qor::sc {
namespace {

void DisconnectBlock(SCMachineBlock* block) {
  while (!block->succs.empty()) block->RemoveEdgeAndPhiSrcs(block->succs.back());
  while (SCMachineInst* const inst = block->GetFirstInst()) inst->Unlink();
  block->RemoveFromCallSites();
}

// The join or footer of a region that is entered stays, empty: the wave may get there although no lane does.
void RemoveUnreachableCode(SCCfg& cfg) {
  SCMachineBlock::BlockVector reached(cfg.Compiler().PassArena());
  CollectRegionsPostOrder(EdgeSet::Ordinary, cfg, reached);
  cfg.NextVisitEpoch();
  for (SCMachineBlock* block : reached) block->MarkVisited();

  for (SCMachineBlock* block : cfg.Blocks().Early()) {
    if (block->IsVisited() || block->IsFunctionExit()) continue;
    DisconnectBlock(block);
    const SCRegion* const region = block->region;
    const bool closesRegion = region && (region->exit == block || block->IsLoopFooter());
    if (!closesRegion || !region->header->IsVisited()) block->Unlink();
  }
}

// Phi copies go to the end of a predecessor, so they need one that only the lanes of that edge run.
void GiveArmsTheirOwnBlocks(SCRegion& region) {
  SCMachineBlock* const header = region.header;
  const auto isShared = [&](const SCMachineBlock* arm) {
    return arm->preds.size() > 1 || arm->region->exit == arm || arm->IsLoopFooter();
  };
  if (isShared(header->succs[0])) header->SplitEdge(header->succs[0], /*placeAfterThis=*/true);
  if (isShared(header->succs[1])) {
    SCMachineBlock* const arm = header->SplitEdge(header->succs[1], /*placeAfterThis=*/true);
    arm->Unlink();
    arm->LinkBefore(region.exit);
  }
}

// while (c) { ... } becomes loop { if (!c) break; ... }.
void TurnHeaderTestIntoBreak(SCLoopRegion& loop, SCMachineBlock* test) {
  SCMachineInst* const branch = test->GetBranch();
  SCMachineBlock* const wayOut = test->succs[1];
  branch->Unlink();
  branch->SetOpcode(branch->Is(MachineOp::IfThBit0) ? MachineOp::IfThBit1 : MachineOp::IfThBit0);

  SCMachineBlock* const body = test->SplitEdge(test->succs[0], /*placeAfterThis=*/true);
  SCIfRegion* const region = CreateBreakIfInLoop(&loop, body);
  region->header->Append(branch);

  // The block on the old way out becomes the arm that breaks.
  SCMachineBlock* const arm = region->header->succs[0];
  arm->RemoveEdge(loop.exit);
  test->RemoveEdge(wayOut);
  arm->AddEdge(wayOut);
  wayOut->Unlink();
  wayOut->LinkAfter(arm);
  wayOut->region = region;
}

void NormalizeLoopTest(SCLoopRegion& loop, SCMachineBlock* test) {
  if (test->succs[1] == loop.exit) test->SplitEdge(loop.exit, /*placeAfterThis=*/false);
  if (IsPerLaneBranch(test->GetBranch())) TurnHeaderTestIntoBreak(loop, test);
}

}  // namespace

void NormalizeRegions(SCCfg& cfg) {
  RemoveUnreachableCode(cfg);
  for (SCMachineBlock* block : cfg.Blocks()) {
    if (block->IsIfHeader()) {
      if (block->succs.size() != 2 || !block->GetBranch())
        cfg.Compiler().Fail(SCError::Internal, "an if has no branch");
      GiveArmsTheirOwnBlocks(*block->region);
    } else if (SCLoopRegion* const loop = block->region->As<SCLoopRegion>(); loop && block->succs.size() == 2) {
      NormalizeLoopTest(*loop, block);
    }
  }
}

}  // namespace qor::sc
