// Queries on the instructions that reach the encoder.
#include "compiler/machine/encode/final_code.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

bool IsBookkeeping(const SCMachineInst& inst) {
  // A debugger must be able to stop on every line.
  if (inst.Has(MachineInstFlag::Elidable)) return inst.origin.line <= 0 || !inst.Compiler().IsDebuggable();
  return inst.Class() == MachineClass::InitValue || inst.Is(MachineOp::Phi, MachineOp::Merge, MachineOp::MemMerge);
}

// Empty operand slots are passed over and the first block reference wins, so a second one in the
// same instruction would not be seen.
SCMachineBlock* NamedBlock(const SCMachineInst& inst) {
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    if (slot.operand && slot.operand->kind == OperandKind::BlockRef) return slot.operand->block;
  }
  return nullptr;
}

MachineOp InverseBranch(MachineOp branch) {
  using enum MachineOp;
  // The cases pair up, so inverting twice gives the first branch back. The argument must be one of
  // these six: with asserts compiled out, any other opcode would come out as SCbranchVccz.
  switch (branch) {
    case SCbranchExecz: return SCbranchExecnz;
    case SCbranchExecnz: return SCbranchExecz;
    case SCbranchScc0: return SCbranchScc1;
    case SCbranchScc1: return SCbranchScc0;
    case SCbranchVccz: return SCbranchVccnz;
    default: assert(branch == SCbranchVccnz); return SCbranchVccz;
  }
}

SCMachineBlock* JumpTarget(const SCMachineInst& inst) {
  if (inst.Is(MachineOp::Killnz)) return inst.Block()->Cfg().MainExit();
  // A call gives null even if one of its operands names a block.
  return inst.IsBranch() && !inst.Is(MachineOp::Call) ? NamedBlock(inst) : nullptr;
}

}  // namespace qor::sc
