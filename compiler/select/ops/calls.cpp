// Values that come back from a subroutine, and jumps through a table.
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {

namespace {

// A call returns such a state once, whatever channels the call writes. The tessellation factors are not among them:
// a call returns each of their channels.
constexpr bool IsReturnedWhole(RegType type) {
  using enum RegType;
  return type == Kill || type == Memory || type == Array || type == Global || type == Shared || type == Lds ||
         type == Gds || type == Uav;
}

// A jump defines nothing; its destination is empty and has the size of the opcode's.
constexpr MachineReg kNoDst{OperandKind::None, 0, 0};

}  // namespace

// LinkSubroutines turns these into results of the call.
void SelectCallResult(SCSelector& s, SCInst* inst) {
  const bool isWhole = IsReturnedWhole(inst->DstType());
  bool isComplete = true;
  SCMachineOperand* whole = nullptr;
  for (const u32 c : inst->WrittenChannels()) {
    if (whole) {
      s.SetResultOperand(inst, whole, c);
      continue;
    }
    SCMachineInst* const result = CreateFor(s, inst, MachineOp::Callrtn, c);
    for (const u32 k : inst->FixedSrcs()) {
      BuildSrc(s, inst, k, result, k - 1, c);
      isComplete &= result->GetSrc(k - 1) != nullptr;
    }
    s.Append(result);
    if (isWhole) whole = result->GetDst();
  }
  if (!isComplete) s.deferredInsts.push_back(inst);
}

void SelectTableJump(SCSelector& s, SCInst* inst) {
  const MachineSrc index = ReadSrc(s, inst, 1);
  SCMachineInst* const jump = s.AtEnd().EmitTo(kNoDst, MachineOp::Tabjmp, index);
  CopyInstAttributes(inst, jump);
  jump->SetKept();
  if (jump->IsSrcVgpr(0)) ReadVgprIntoSgprs(jump, 0);
}

}  // namespace qor::sc
