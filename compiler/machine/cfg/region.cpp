// Regions, and the roles that blocks play in them.
#include "compiler/machine/cfg/region.h"

#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

SCFunctionRegion::SCFunctionRegion(SCMachineBlock* entry, SCMachineBlock* exit)
    : SCRegion(RegionKind::Function, entry, exit),
      callSites(entry->Cfg().Arena()),
      placedAccesses(entry->Cfg().Arena()) {}

SCSwitchRegion::SCSwitchRegion(SCMachineBlock* header, SCMachineBlock* exit)
    : SCRegion(RegionKind::Switch, header, exit), caseValues(header->Cfg().Arena()) {}

// The depth is the number stored in the enclosing loop's region, not a count of parents, so it is
// only as right as what was last written there. Outside any loop it is 0.
u32 SCRegion::GetLoopDepth() {
  const SCLoopRegion* const loop = Enclosing<SCLoopRegion>();
  return loop ? loop->depth : 0;
}

// A block has a single region field, so the last claim wins: a block that ends one region and
// heads another afterwards plays only the role of the region that claimed it later.
void SCRegion::ClaimBlocks() {
  header->region = exit->region = this;
  if (IsLoop()) As<SCLoopRegion>()->footer->region = this;
}

// `copies` is indexed by the id of the original block and is not checked here, so it must reach
// the ids of the header, the exit and a loop's footer. The clone has no parent yet; a function
// gives null.
SCRegion* SCRegion::Clone(std::span<SCMachineBlock* const> copies) {
  if (IsFunction()) return nullptr;
  SCCfg& cfg = header->Cfg();
  SCMachineBlock* const newHeader = copies[header->Id()];
  SCMachineBlock* const newExit = copies[exit->Id()];
  if (const SCLoopRegion* loop = As<SCLoopRegion>()) {
    auto* const clone = cfg.NewRegion<SCLoopRegion>(newHeader, newExit, copies[loop->footer->Id()]);
    // Right only while the clone sits as deep as the original.
    clone->depth = loop->depth;
    return clone;
  }
  if (const SCSwitchRegion* original = As<SCSwitchRegion>()) {
    auto* const clone = cfg.NewRegion<SCSwitchRegion>(newHeader, newExit);
    clone->caseValues = original->caseValues;
    return clone;
  }
  if (IsIf()) return cfg.NewRegion<SCIfRegion>(kind_, newHeader, newExit);
  return cfg.NewRegion<SCRegion>(kind_, newHeader, newExit);
}

// Works through the claim that Clone made on the copied header, so it fails once another region
// claims that block. A header whose id is past the end of `copies`, or whose entry is null, gives
// null.
SCRegion* SCRegion::FindClone(std::span<SCMachineBlock* const> copies) const {
  const SCMachineBlock* const copy = header->Id() < copies.size() ? copies[header->Id()] : nullptr;
  return copy ? copy->region : nullptr;
}

u32 SCLoopRegion::CountExitEdges() const {
  return u32(std::count_if(exit->preds.begin(), exit->preds.end(), [](const SCMachineBlock* pred) {
    return (pred->region && pred->region->IsIfThen()) || pred->IsBreakBlock();
  }));
}

bool SCLoopRegion::Contains(const SCMachineBlock* block) const {
  // The exit carries this region too, but runs after the loop, so it counts as outside.
  const SCRegion* region = block == exit ? nullptr : block->region;
  while (region && region != this) region = region->parent;
  return region != nullptr;
}

SCLoopRegion* SCMachineBlock::InnermostLoop() const {
  SCRegion* const around = IsLoopExit() ? region->parent : region;
  return around ? around->Enclosing<SCLoopRegion>() : nullptr;
}

// A function's entry is entered from its call sites, so its own predecessors are not consulted.
// Null past the end lets a caller count up until it gets null.
SCMachineBlock* SCMachineBlock::IncomingBlock(u32 index) const {
  const auto& from = IsFunctionEntry() ? region->As<SCFunctionRegion>()->callSites : preds;
  return index < from.size() ? from[index] : nullptr;
}

bool SCMachineBlock::IsFunctionEntry() const { return region && region->IsFunction() && region->header == this; }
bool SCMachineBlock::IsMainEntry() const { return IsFunctionEntry() && region->As<SCFunctionRegion>()->isMain; }
bool SCMachineBlock::IsFunctionExit() const { return region && region->IsFunction() && region->exit == this; }
bool SCMachineBlock::IsLoopHeader() const { return region && region->IsLoop() && region->header == this; }
bool SCMachineBlock::IsLoopExit() const { return region && region->IsLoop() && region->exit == this; }
bool SCMachineBlock::IsIfHeader() const { return region && region->IsIf() && region->header == this; }
bool SCMachineBlock::IsIfJoin() const { return region && region->IsIf() && region->exit == this; }
// When the header's second edge goes straight to the join, the join itself answers true.
bool SCMachineBlock::IsElseBlock() const { return region && region->IsIf() && region->header->GetSucc(1) == this; }
SCMachineBlock* SCMachineBlock::GetElseSucc() const { return IsIfHeader() ? GetSucc(1) : nullptr; }
u32 SCMachineBlock::GetLoopDepth() const { return region ? region->GetLoopDepth() : 0; }

bool SCMachineBlock::IsLoopFooter() const {
  return region && region->IsLoop() && region->As<SCLoopRegion>()->footer == this;
}

bool SCMachineBlock::IsBreakBlock() const {
  return preds.size() == 1 && !preds[0]->IsLoopHeader() &&
         std::any_of(succs.begin(), succs.end(), [](auto* succ) { return succ->IsLoopExit(); });
}

bool SCMachineBlock::IsContinueBlock() const {
  return std::any_of(succs.begin(), succs.end(), [](auto* succ) { return succ->IsLoopFooter(); });
}

// Climbs the stored dominator links, which must be current. A function's exit dominates itself; a
// block outside any function gives false.
bool SCMachineBlock::DominatesFunctionExit() const {
  const SCFunctionRegion* const function = region ? region->Enclosing<SCFunctionRegion>() : nullptr;
  const SCMachineBlock* block = function ? function->exit : nullptr;
  while (block && block != this) block = block->Idom();
  return block != nullptr;
}

// For a block after a join J of header H, the walk goes from J to H and on to H's own dominator,
// so H is never returned.
SCMachineBlock* SCMachineBlock::FindDominatingHeader() const {
  for (SCMachineBlock* block = Idom(); block; block = block->Idom()) {
    if (block->IsIfHeader() || block->IsLoopHeader()) return block;
    // A structure that has ended decides nothing here.
    if (block->IsIfJoin() || block->IsLoopExit()) block = block->region->header;
  }
  return nullptr;
}

}  // namespace qor::sc
