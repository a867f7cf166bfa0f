// Removal of unreachable blocks and of the header exits of loops.
#include "compiler/backend/cleanup/unreachable_blocks.h"

#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/dominators.h"

namespace qor::sc {
namespace {

bool HasKill(SCCfg& cfg) {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->IsKill()) return true;
    }
  }
  return false;
}

void DropSecondaryEdges(SCMachineBlock* block) {
  for (SCMachineBlock* succ : block->secondarySuccs) succ->secondaryPreds.Remove(block);
  for (SCMachineBlock* pred : block->secondaryPreds) pred->secondarySuccs.Remove(block);
  block->secondarySuccs.clear();
  block->secondaryPreds.clear();
}

// Cuts every edge of a dead block. A successor that keeps other predecessors loses the phi sources of this one.
bool DetachBlock(SCMachineBlock* block) {
  const bool hadEdges = !block->preds.empty() || !block->succs.empty();
  while (!block->preds.empty()) block->preds[0]->RemoveEdge(block);
  while (!block->succs.empty()) {
    SCMachineBlock* const succ = block->succs[0];
    succ->preds.size() >= 2 ? block->RemoveEdgeAndPhiSrcs(succ) : block->RemoveEdge(succ);
  }
  DropSecondaryEdges(block);
  return hadEdges;
}

// A join or latch whose region still runs keeps its place in the layout, empty. So does the exit of a loop that is
// never left, or of a function that such a loop never lets end: the region is still made of its header and exit.
bool IsStructuralBlock(const SCMachineBlock* block, bool (*isExecutable)(const SCMachineBlock*)) {
  const SCRegion* const region = block->region;
  if (!region || !region->header || !isExecutable(region->header)) return false;
  if (region->IsIf() || region->IsFunction()) return region->exit == block;
  const SCLoopRegion* const loop = const_cast<SCRegion*>(region)->As<SCLoopRegion>();
  return loop && (loop->footer == block || loop->exit == block);
}

}  // namespace

bool RemoveUnreachableBlocks(SCCfg& cfg, bool (*isExecutable)(const SCMachineBlock*)) {
  SCArena& arena = cfg.Compiler().PassArena();
  SCHashMap<const SCRegion*, const SCMachineBlock*> deadSides(arena);
  bool changed = false;
  for (SCMachineBlock* block : cfg.Blocks().Early()) {
    SCRegion* const region = block->region;
    if (region && region->IsIf() && region->header == block && isExecutable(block)) {
      const auto dead = std::ranges::find_if(block->succs, [&](const SCMachineBlock* s) { return !isExecutable(s); });
      if (dead != block->succs.end()) {
        if (SCMachineInst* const branch = block->GetBranch()) {
          branch->SetKept(false);
          branch->Unlink();
        }
        deadSides.Insert(region, *dead);
        changed = true;
      }
    }
    SCRegion* live = block->region;
    while (live && deadSides.Find(live)) live = live->parent;
    block->region = live;
    // Out of the if, the block runs with the lanes of the region around it.
    if (live != region && !(live && live->IsIf())) block->flags.Clear(MachineBlockFlag::WholeQuad);
    if (isExecutable(block)) continue;

    changed |= DetachBlock(block);
    for (SCMachineInst* inst : block->Insts().Early()) {
      inst->SetKept(false);
      inst->Unlink();
    }
    if (IsStructuralBlock(block, isExecutable)) continue;
    block->RemoveFromCallSites();
    block->Unlink();
    changed = true;
  }
  if (changed) RepairRegionParents(cfg);
  return changed;
}

void RepairRegionParents(SCCfg& cfg) {
  SCHashSet<const SCRegion*> live(cfg.Compiler().PassArena());
  for (const SCMachineBlock* block : cfg.Blocks()) {
    if (block->region) live.Insert(block->region);
  }
  for (const SCRegion* region : live) {
    SCRegion* parent = region->parent;
    while (parent && !live.Contains(parent)) parent = parent->parent;
    const_cast<SCRegion*>(region)->parent = parent;
  }
}

void RemoveLoopHeaderExitEdges(SCCfg& cfg) {
  // Lanes that a kill ended stay active inside the regions around it, and the header's exit test is what drops them
  // from a later loop, whose counter they no longer keep: without it they would run on by whatever that counter holds.
  if (HasKill(cfg)) return;
  bool changed = false;
  for (SCMachineBlock* header : cfg.Blocks().Early()) {
    SCLoopRegion* const loop = header->region ? header->region->As<SCLoopRegion>() : nullptr;
    if (!loop || loop->header != header || loop->CountExitEdges() != 1) continue;
    const SCMachineInst* const last = header->GetLastInst();
    if (last && last->IsBranch() && last->IsPseudo()) continue;
    SCMachineBlock* const exit = loop->exit;
    if (!exit || exit->preds.size() == 1 || header->succs.size() < 2) continue;

    // The exit edge leaves the header directly, or through an empty block of its own.
    SCMachineBlock* const edge = header->succs[1];
    const bool direct = edge == exit;
    if (!direct && (edge->GetFirstInst() || edge->preds.size() != 1 || edge->succs.size() != 1 ||
                    edge->succs[0] != exit || edge->region != loop || !edge->secondarySuccs.empty())) {
      continue;
    }
    if (exit->FindPredIndex(direct ? header : edge) < 0) continue;
    if (direct) {
      header->RemoveEdgeAndPhiSrcs(exit);
    } else {
      edge->RemoveEdgeAndPhiSrcs(exit);
      header->RemoveEdge(edge);
      DropSecondaryEdges(edge);
      edge->Unlink();
    }
    changed = true;
  }
  if (changed) BuildDominators(cfg);
}

}  // namespace qor::sc
