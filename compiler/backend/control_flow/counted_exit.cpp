// Recognises the loops whose one exit is a test of a counter at the top.
#include "compiler/backend/control_flow/lowering_steps.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool IsInvariant(const SCMachineOperand* value, const SCLoopRegion& loop) {
  return value && (value->IsImmediate() || (value->def && !loop.Contains(value->def->Block())));
}

// Whether `step` adds an invariant to the header's `phi`, or subtracts one, and is what the phi takes next.
bool IsInvariantStep(const SCMachineInst* step, const SCMachineInst* phi, const SCLoopRegion& loop) {
  if (!step || !phi || !phi->IsPhi() || phi->Block() != loop.header) return false;
  if (phi->GetNumSrcSlots() != 2 || phi->GetSrcDef(1) != step) return false;
  const auto counts = [&](u32 phiIndex) {
    return step->GetSrcDef(phiIndex) == phi && IsInvariant(step->GetSrc(1 - phiIndex), loop);
  };
  if (step->Is(SAddI32, SAddU32, VAddCoU32, VAddI32, VAddU32)) return counts(0) || counts(1);
  // The counter must be what is subtracted from: an invariant minus the counter swings instead of
  // counting, as 10 - 3 = 7, then 10 - 7 = 3. The reversed forms below take source 0 from source
  // 1, so there the counter is source 1.
  if (step->Is(VSubCoU32, VSubI32, VSubU32)) return counts(0);
  return step->Is(VSubrevCoU32, VSubrevU32) && counts(1);
}

// The compare may test the phi itself or the value already stepped, whose phi is then one of the
// step's sources.
bool IsInductionVariable(const SCMachineInst* def, const SCLoopRegion& loop) {
  if (!def) return false;
  if (def->IsPhi()) return IsInvariantStep(def->GetSrcDef(1), def, loop);
  return IsInvariantStep(def, def->GetSrcDef(0), loop) || IsInvariantStep(def, def->GetSrcDef(1), loop);
}

bool ComparesCounterWithBound(const SCMachineInst* compare, const SCLoopRegion& loop) {
  // Relies on the order of SCCompareCond: Ne and whatever precedes it is refused. A counter going
  // 0, 2, 4, 6 passes a bound of 5 without ever equalling it.
  if (!compare || !compare->IsCompare() || compare->GetCondition() <= SCCompareCond::Ne) return false;
  const auto counts = [&](u32 index) {
    return IsInductionVariable(compare->GetSrcDef(index), loop) && IsInvariant(compare->GetSrc(1 - index), loop);
  };
  return counts(0) || counts(1);
}

// An instruction, fork or join on the way stops the walk, but `end` itself may hold code and have
// several predecessors.
bool LeadsEmptyTo(const SCMachineBlock* block, const SCMachineBlock* end) {
  while (block != end && !block->GetFirstInst() && block->succs.size() == 1 && block->preds.size() == 1) {
    block = block->succs[0];
  }
  return block == end;
}

// Lanes leave without running the arm that breaks, so there may be no copies for it to make.
bool HasOnePlainExit(const SCLoopRegion& loop) {
  const SCMachineInst* const first = loop.exit->GetFirstInst();
  // A header with two successors thus allows the exit two predecessors: one for the spare edge,
  // one for the break.
  const u32 unusedWaysOut = loop.header->succs.size() - 1;
  return !(first && first->IsPhi()) && !loop.header->GetBranch() && loop.exit->preds.size() == 1 + unusedWaysOut;
}

}  // namespace

SCIfRegion* FindCountedExit(const SCLoopRegion& loop) {
  if (!HasOnePlainExit(loop) || loop.footer->preds.size() != 1) return nullptr;

  // The blocks passed over may hold instructions, such as the compare; only the test block must
  // hold nothing before its branch.
  SCMachineBlock* test = loop.header->succs[0];
  while (test->region == &loop && test != loop.footer && test->succs.size() == 1) test = test->succs[0];
  const SCMachineInst* const branch = test->GetBranch();
  if (!test->IsIfHeader() || test->region->parent != &loop || !IsPerLaneBranch(branch) || branch->Prev())
    return nullptr;

  // The arms are not interchangeable: successor 0 must be the one that leaves the loop.
  const bool isCounted = ComparesCounterWithBound(branch->GetSrcDef(0), loop) &&
                         LeadsEmptyTo(test->succs[0], loop.exit) && LeadsEmptyTo(test->succs[1], test->region->exit);
  return isCounted ? test->region->As<SCIfRegion>() : nullptr;
}

}  // namespace qor::sc
