// Questions that the clean-ups of branches and of EXEC ask of the lowered machine IR, before and after register
// allocation: a value is then an operand object, now a register.
#pragma once

#include "compiler/machine/cfg/region.h"

namespace qor::sc {

// The exit of a function that the main one calls: its caller goes on with the EXEC that the function leaves.
bool IsSubroutineExit(const SCMachineBlock* block);

// An s_branch that builds its target's address in the pair of registers that it writes.
inline bool IsLongJump(const SCMachineInst& branch) {
  return branch.Is(MachineOp::SBranch) && branch.GetDstKind() != OperandKind::None;
}

// The value of EXEC at the instruction matters: it reads EXEC, runs in its lanes, or hands the wave to code that may.
bool DependsOnExec(const SCMachineInst& inst);

// A pair of SGPRs, virtual or not.
inline bool IsMaskRegister(const SCMachineOperand* operand) {
  return operand && operand->IsSgpr() && operand->size == 8;
}

inline bool IsAllOnes(const SCMachineOperand* operand) {
  return operand && operand->IsImmediate() && operand->value == (operand->size == 8 ? ~u64{0} : 0xFFFFFFFF);
}

// The slot reads the whole of the value: the same operand, or after allocation the same registers.
bool ReadsWhole(const SCMachineSrcSlot& slot, const SCMachineOperand& value);

// The slot reads some register of the value.
bool Overlaps(const SCMachineSrcSlot& slot, const SCMachineOperand& value);

}  // namespace qor::sc
