// Questions that the clean-ups of branches and of EXEC ask of the lowered machine IR.
#include "compiler/backend/control_flow/branch_queries.h"

namespace qor::sc {

bool IsSubroutineExit(const SCMachineBlock* block) {
  return block->IsFunctionExit() && !block->region->As<SCFunctionRegion>()->isMain;
}

bool DependsOnExec(const SCMachineInst& inst) {
  using enum MachineOp;
  return inst.ReadsExec() || !inst.IsScalar() || inst.Is(SSendmsg, SCbranchFork, STrap, SSetpcB64, SSwappcB64);
}

bool ReadsWhole(const SCMachineSrcSlot& slot, const SCMachineOperand& value) {
  if (!slot.operand || slot.size != value.size) return false;
  if (slot.operand == &value) return slot.offset == 0;
  // After allocation two operand objects can name the same registers, so identity is not enough.
  // The kind is compared too, since SGPR and VGPR numbers overlap.
  return !value.IsVirtual() && !slot.operand->IsVirtual() && slot.operand->kind == value.kind &&
         slot.FirstReg() == value.reg;
}

bool Overlaps(const SCMachineSrcSlot& slot, const SCMachineOperand& value) {
  if (!slot.operand) return false;
  if (slot.operand == &value) return true;
  if (value.IsVirtual() || slot.operand->IsVirtual() || slot.operand->kind != value.kind) return false;
  // Both ranges are half-open. With the value in registers 4 and 5, a one-register slot at 5
  // overlaps (5 < 6 and 4 < 6), while one at 6 does not (6 < 6 fails).
  return slot.FirstReg() < value.reg + i32(value.Dwords()) && value.reg < slot.FirstReg() + i32(slot.Dwords());
}

}  // namespace qor::sc
