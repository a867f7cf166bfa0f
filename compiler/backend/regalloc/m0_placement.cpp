// There is one M0 for all its virtual definitions. A reader that finds another value in it gets its own back.
#include "compiler/backend/regalloc/steps.h"

namespace qor::sc {
namespace {

void MakePhysical(SCMachineOperand* m0) {
  m0->kind = OperandKind::M0;
  m0->reg = 0;
}

// The copy writes only the result that the reader takes: the definition's other results (SCC, VCC) may hold values
// that are still live in front of the reader.
SCMachineInst* RepeatResult(const SCMachineInst& def, u32 index) {
  SCMachineInst* const copy = def.Clone();
  const u32 size = def.GetDst(index)->size;
  copy->TruncateDsts(0);
  MakePhysical(copy->SetDst(index, OperandKind::M0, 0, size));
  return copy;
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
  const u32 index = DefIndexOf(m0);
  SCMachineInst* const copy = b.Insert(RepeatResult(*def, index));
  SCLateInstInfo::Create(copy);
  return copy->GetDst(index);
}

// `held` is the definition whose value M0 has when the block starts, if that is known. A reader whose definition comes
// later in the layout still reads a virtual M0 here, and is left as it is.
void PlaceInBlock(SCLatePass& pass, SCMachineBlock* block, const SCMachineOperand* held) {
  SCMachineOperand* repeated = nullptr;
  for (SCMachineInst* inst : block->Insts()) {
    bool carriesValue = false;
    for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
      const SCMachineOperand* const src = inst->GetSrc(i);
      if (!src || src->kind != OperandKind::M0 || !src->def) continue;
      if (src != held) repeated = RepeatDefinition(pass, *src, inst);
      if (repeated) inst->MutableSrcSlot(i).operand = repeated;
      held = src;
      carriesValue = pass.M0NeedsCopies();
    }
    if (carriesValue) inst->RemoveSrc(inst->GetNumSrcSlots() - 1);

    for (SCMachineOperand* dst : inst->Dsts()) {
      if (!dst || dst->kind != OperandKind::VirtualM0) continue;
      MakePhysical(dst);
      held = dst;
      repeated = nullptr;
      break;
    }
  }
}

}  // namespace

void PlaceM0Definitions(SCLatePass& pass) {
  u32 count = 0;
  SCMachineOperand* last = nullptr;
  for (SCMachineBlock* block : pass.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (!dst || dst->kind != OperandKind::VirtualM0) continue;
        last = dst;
        ++count;
      }
    }
  }
  if (count == 0) return;
  if (count == 1 && !pass.M0NeedsCopies()) return MakePhysical(last);
  for (SCMachineBlock* block : pass.cfg.Blocks()) PlaceInBlock(pass, block, count == 1 ? last : nullptr);
}

}  // namespace qor::sc
