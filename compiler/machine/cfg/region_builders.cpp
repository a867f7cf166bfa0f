// Splits machine blocks and builds loops and ifs between the halves.
#include "compiler/machine/cfg/region_builders.h"

#include <array>

#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

// Code can be put on the one edge into the block.
bool StartsOnPlainEdge(const SCMachineBlock* block) {
  return block->preds.size() == 1 && block->preds[0]->succs.size() == 1;
}

void TakeSuccessors(SCMachineBlock* head, SCMachineBlock* tail) {
  tail->succs.swap(head->succs);
  for (SCMachineBlock* succ : tail->succs) succ->ReplacePredEntry(head, tail);
  head->AddEdge(tail);

  tail->dom.firstChild = std::exchange(head->dom.firstChild, nullptr);
  for (SCMachineBlock* child = tail->dom.firstChild; child; child = child->dom.nextSibling) child->dom.parent = tail;
  head->AddDomChild(tail);
}

// A role that belongs to the end of a block passes to the tail, one that belongs to its start stays with the head.
void ShareRegionRoles(SCMachineBlock* head, SCMachineBlock* tail) {
  SCRegion* const region = tail->region = head->region;
  if (region->header == head && (region->IsIf() || region->IsSwitch())) {
    region->header = tail;
    head->region = region->parent;
  } else if (head->IsFunctionExit()) {
    region->exit = tail;
  } else if (region->exit == head) {
    // What follows a region's exit runs after the region.
    tail->region = region->parent;
  } else if (head->IsLoopFooter()) {
    // A latch that is also its loop's header is reached by the way in and the back edge, and by no continue.
    const bool isContinued = region->header != head && head->preds.size() > 1;
    if (isContinued) head->Cfg().Compiler().Fail(SCError::Internal, "the target of a continue is split");
    region->As<SCLoopRegion>()->footer = tail;
  }
  if (SCCfg& cfg = head->Cfg(); cfg.laneLimitedLast == head) cfg.laneLimitedLast = tail;
}

MachineOrigin OriginAfter(const SCMachineBlock* head, const SCMachineBlock* tail) {
  if (tail->succs.size() == 1) return tail->succs[0]->origin;
  return head->GetLastInst() ? head->GetLastInst()->origin : head->origin;
}

// A chain of new blocks on the one edge into `next`.
template <size_t kCount>
std::array<SCMachineBlock*, kCount> InsertChainBefore(SCMachineBlock* next) {
  std::array<SCMachineBlock*, kCount> chain;
  for (SCMachineBlock*& block : chain) block = next->preds[0]->SplitEdge(next, /*placeAfterThis=*/false);
  return chain;
}

// For a block that is the only child of its dominator, as those of a new chain are.
void MoveInDomTree(SCMachineBlock* block, SCMachineBlock* newParent) {
  if (block->Idom()) block->Idom()->dom.firstChild = nullptr;
  block->dom.parent = nullptr;
  if (newParent) newParent->AddDomChild(block);
}

}  // namespace

SCRegion* RegionBefore(const SCMachineBlock* block) {
  return block->region->header == block ? block->region->parent : block->region;
}

SCMachineBlock* SplitBlockBefore(SCMachineBlock* block, SCMachineInst* inst) {
  if (inst && !inst->Prev() && StartsOnPlainEdge(block)) return block;
  if (!inst && block->succs.size() == 1 && StartsOnPlainEdge(block->succs[0])) return block->succs[0];

  SCMachineBlock* const tail = SplitBlockAtEnd(block);
  if (block->flags.Has(MachineBlockFlag::WholeQuad)) tail->flags |= MachineBlockFlag::WholeQuad;
  if (block->callee && inst) {
    tail->callee = std::exchange(block->callee, nullptr);
    std::replace(tail->callee->callSites.begin(), tail->callee->callSites.end(), block, tail);
  }
  if (inst) tail->origin = inst->origin;
  tail->AppendInstsFrom(inst);
  return tail;
}

SCMachineBlock* SplitBlockAtEnd(SCMachineBlock* block) {
  SCMachineBlock* const tail = block->Cfg().InsertBlockAfter(block);
  TakeSuccessors(block, tail);
  ShareRegionRoles(block, tail);
  tail->origin = OriginAfter(block, tail);
  return tail;
}

SCLoopRegion* CreateLoopBefore(SCMachineInst* inst) {
  SCMachineBlock* const next = SplitBlockBefore(inst->Block(), inst);
  const auto [header, body, footer, exit] = InsertChainBefore<4>(next);
  footer->ReplaceSucc(exit, header);
  MoveInDomTree(exit, nullptr);

  auto* const loop = next->Cfg().NewRegion<SCLoopRegion>(header, exit, footer);
  loop->parent = RegionBefore(next);
  loop->depth = loop->parent->GetLoopDepth() + 1;
  body->region = loop;
  return loop;
}

SCIfRegion* CreateIfElseBefore(SCMachineInst* inst) {
  SCMachineBlock* const next = SplitBlockBefore(inst->Block(), inst);
  const auto [header, thenArm, elseArm, join] = InsertChainBefore<4>(next);
  thenArm->RemoveEdge(elseArm);
  thenArm->AddEdge(join);
  header->AddEdge(elseArm);
  MoveInDomTree(join, header);
  MoveInDomTree(elseArm, header);

  auto* const region = next->Cfg().NewRegion<SCIfRegion>(RegionKind::IfThenElse, header, join);
  region->parent = RegionBefore(next);
  thenArm->region = elseArm->region = region;
  return region;
}

SCIfRegion* CreateBreakIfInLoop(SCLoopRegion* loop, SCMachineBlock* block) {
  SCMachineBlock* const next = SplitBlockBefore(block, nullptr);
  const auto [header, thenArm, join] = InsertChainBefore<3>(next);
  thenArm->ReplaceSucc(join, loop->exit);
  header->AddEdge(join);
  MoveInDomTree(join, header);
  if (!loop->exit->Idom() && loop->exit->preds.size() == 1) thenArm->AddDomChild(loop->exit);

  auto* const region = next->Cfg().NewRegion<SCIfRegion>(RegionKind::IfThen, header, join);
  region->parent = loop;
  thenArm->region = region;
  return region;
}

}  // namespace qor::sc
