// Values that come back from a subroutine, and jumps through a table.
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {

// LinkSubroutines turns these into results of the call.
void SelectCallResult(SCSelector& s, SCInst* inst) {
  const bool isState = IsStateType(inst->DstType());
  bool isComplete = true;
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const result = CreateFor(s, inst, MachineOp::Callrtn, isState ? kWholeResult : c);
    for (const u32 k : inst->FixedSrcs()) {
      BuildSrc(s, inst, k, result, k - 1, c);
      isComplete &= result->GetSrc(k - 1) != nullptr;
    }
    s.Append(result);
    if (isState) break;
  }
  if (!isComplete) s.deferredInsts.push_back(inst);
}

void SelectTableJump(SCSelector& s, SCInst* inst) {
  const MachineSrc index = ReadSrc(s, inst, 1);
  SCMachineInst* const jump = s.AtEnd().EmitTo(kPlaceholderReg, MachineOp::Tabjmp, index);
  CopyInstAttributes(inst, jump);
  jump->SetKept();
  if (jump->IsSrcVgpr(0)) ReadVgprIntoSgprs(jump, 0);
}

}  // namespace qor::sc
