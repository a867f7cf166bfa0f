// Makes address keys from the sources of instructions.
#include "compiler/machine/ir/value_key.h"

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// Reduces an address source to a comparable key, then peels one constant addition off it, so that
// addresses with a common base differ only in their addend.
SCDsAddressKey SCDsAddressKey::FromSrc(const SCMachineInst* inst, u32 index) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  return slot.operand->IsImmediate() ? SCDsAddressKey{nullptr, slot.operand->Imm32()}
                                     : SCDsAddressKey{slot.operand, slot.offset};
}

SCOffsetKey SCOffsetKey::Split(SCDsAddressKey key) {
  if (key.IsConstant()) return {key.value, {}};
  const SCMachineInst* const def = key.operand->def;
  if (def && def->Is(MachineOp::VAddCoU32, MachineOp::VAddI32, MachineOp::VAddU32)) {
    // The immediate may be on either side. For v5 = v3 + 16, v5 splits into addend 16 and base v3;
    // the definition of v3 is not followed further.
    for (u32 i : {0, 1}) {
      if (def->IsSrcImmediate(i)) return {def->GetSrc(i)->Imm32(), SCDsAddressKey::FromSrc(def, 1 - i)};
    }
  }
  return {0, key};
}

}  // namespace qor::sc
