// Makes address keys from the sources of instructions.
#include "compiler/machine/ir/value_key.h"

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

SCValueKey SCValueKey::FromSrc(const SCMachineInst* inst, u32 index) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  return slot.operand->IsImmediate() ? SCValueKey{nullptr, slot.operand->Imm32()}
                                     : SCValueKey{slot.operand, slot.offset};
}

SCOffsetKey SCOffsetKey::Split(SCValueKey key) {
  if (key.IsConstant()) return {key.value, {}};
  const SCMachineInst* const def = key.operand->def;
  if (def && def->Is(MachineOp::VAddCoU32, MachineOp::VAddI32, MachineOp::VAddU32)) {
    for (u32 i : {0, 1}) {
      if (def->IsSrcImmediate(i)) return {def->GetSrc(i)->Imm32(), SCValueKey::FromSrc(def, 1 - i)};
    }
  }
  return {0, key};
}

}  // namespace qor::sc
