// Which registers or spill slots are live at the ends of each block of the current function.
//
// Results go to the blocks' records, and last until the next walk.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

// The values of the current file that cross blocks, and with them `parked` and `phiGuard`.
//
// A vector value that a whole-wave instruction reads or writes matters in all lanes. Like a scalar value, it is live
// along the secondary edges too.
void ComputeGlobalLiveness(SCLatePass& pass);

// The slots that hold spilled VGPRs, counted from the start of the function's spill area.
void SolveScratchSlots(SCLatePass& pass);

// Calls visit(b) for each block b at whose start lanes may be waiting while `block` runs: the else arm or the join of
// the ifs around it, the footer and the exit of the loops. Where lanes wait, EXEC is written to take them up again.
template <typename Visit>
void ForEachWaitingBlock(const SCMachineBlock* block, Visit visit) {
  const auto visitIfWaiting = [&](SCMachineBlock* candidate) {
    if (candidate != block && LateInfo(candidate).writesExec) visit(candidate);
  };
  for (SCRegion* region = block->region; region && !region->IsFunction(); region = region->parent) {
    if (block == region->exit) continue;
    if (const SCLoopRegion* loop = region->As<SCLoopRegion>()) {
      visitIfWaiting(loop->footer);
      visitIfWaiting(loop->exit);
    } else if (region->IsIf() && block != region->header) {
      SCMachineBlock* const elseArm = region->header->GetSucc(1);
      visitIfWaiting(elseArm && LateInfo(block).position < LateInfo(elseArm).position ? elseArm : region->exit);
    }
  }
}

}  // namespace qor::sc
