// There is one M0 for all its virtual definitions. A reader that finds another value in it gets its own back.
#include "compiler/backend/regalloc/steps.h"

namespace qor::sc {
namespace {

void MakePhysical(SCMachineOperand* m0) {
  m0->kind = OperandKind::M0;
  m0->reg = 0;
}

// When M0 needs copies, the value travels as the reader's last source, which spilling has kept up to date.
SCMachineOperand* RepeatDefinition(SCLatePass& pass, const SCMachineOperand& m0, SCMachineInst* reader) {
  const SCMachineInst* const def = m0.def;
  MachineBuilder b = MachineBuilder::Before(reader);
  if (pass.M0NeedsCopies()) {
    SCMachineInst* const move = b.EmitTo(kM0Reg, MachineOp::SMovB32, reader->Srcs().back());
    SCLateInstInfo::Create(move);
    return move->GetDst();
  }

  if (def->IsEntryPseudo()) pass.compiler.Fail(SCError::Internal, "a definition of M0 cannot be repeated");
  SCMachineInst* const copy = b.Insert(def->CloneWithNewRegs());
  SCMachineOperand* const result = copy->GetDst(DefIndexOf(m0));
  MakePhysical(result);
  SCLateInstInfo::Create(copy);
  return result;
}

// `held` is the definition whose value M0 has when the block starts, if that is known.
void PlaceInBlock(SCLatePass& pass, SCMachineBlock* block, const SCMachineOperand* held) {
  SCMachineOperand* repeated = nullptr;
  for (SCMachineInst* inst : block->Insts()) {
    bool carriesValue = false;
    for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
      const SCMachineOperand* const src = inst->GetSrc(i);
      if (!src || !src->IsM0() || !src->def) continue;
      if (src != held) repeated = RepeatDefinition(pass, *src, inst);
      if (repeated) inst->MutableSrcSlot(i).operand = repeated;
      held = src;
      carriesValue = pass.M0NeedsCopies();
    }
    if (carriesValue) inst->RemoveSrc(inst->GetNumSrcSlots() - 1);

    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (!dst || !dst->IsM0()) continue;
      held = dst;
      repeated = nullptr;
    }
  }
}

}  // namespace

void PlaceM0Definitions(SCLatePass& pass) {
  u32 count = 0;
  const SCMachineOperand* last = nullptr;
  for (SCMachineBlock* block : pass.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (!dst || !dst->IsM0()) continue;
        MakePhysical(dst);
        last = dst;
        ++count;
      }
    }
  }
  if (count == 0 || (count == 1 && !pass.M0NeedsCopies())) return;
  for (SCMachineBlock* block : pass.cfg.Blocks()) PlaceInBlock(pass, block, count == 1 ? last : nullptr);
}

}  // namespace qor::sc
