// Gives each spill slot a token of its own, so that a reload depends on the saves of its slot and on no others.
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/spill/ssa_builder.h"

namespace qor::sc {

void BuildStackSlotValues(SCLatePass& pass) {
  SCMachineValueTable values(pass.cfg);
  const MachineReg token = MachineReg::Of(OperandKind::ScratchToken, i32(pass.spillArea->tokenReg));
  for (const SCLateFunctionInfo* function : pass.functions) {
    SCHashMap<u32, SCMachineOperand*> initialValues(pass.arena);
    MachineBuilder atHead = MachineBuilder::Before(function->EntryBlock()->GetFirstInst());
    for (const SCMachineBlock* block : function->blocks) {
      for (SCMachineInst* inst : block->Insts()) {
        if (!IsScratchSpillAccess(inst)) continue;
        const u32 slot = LateInfo(inst).spillRecord->slot;
        SCMachineOperand*& initial = initialValues[slot];
        if (!initial) values.Link(initial = atHead.EmitTo(token, MachineOp::InitOpnd)->GetDst(), slot);
        inst->SetSrc(inst->GetNumSrcSlots() - 1, initial);
        if (inst->IsStore()) values.Link(inst->GetDst(), slot);
      }
    }
  }
  values.BuildSsa();
}

}  // namespace qor::sc
