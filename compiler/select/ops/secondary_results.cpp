// The second value of an instruction that has two. It becomes one more destination of the machine instruction.
#include "compiler/select/operands.h"
#include "compiler/select/ops/memory/arrays.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

SCMachineOperand* FirstResultOf(const SCSelector& s, const SCInst* def) {
  const ChannelSet written = def->WrittenChannels();
  SCMachineOperand* const operand = s.ResultOperand(def, written.Empty() ? kX : written.First());
  if (!operand) s.FailUnsupported(def);
  return operand;
}

void MakeReturning(SCMachineInst* atomic) {
  if (auto* const image = atomic->As<SCMachineInstImage>()) image->glc = true;
  if (auto* const buffer = atomic->As<SCMachineInstBuffer>()) buffer->glc = true;
  if (auto* const flat = atomic->As<SCMachineInstFlatAddress>()) flat->glc = true;
  if (atomic->Is(Op::DsCmpstB32)) atomic->SetOpcode(Op::DsCmpstRtnB32);
  if (atomic->Is(Op::DsCmpstF32)) atomic->SetOpcode(Op::DsCmpstRtnF32);
  if (atomic->Is(Op::DsMskorB32)) atomic->SetOpcode(Op::DsMskorRtnB32);
}

// The register that an atomic returns the old value in comes before the token of its memory.
void AddAtomicResult(SCSelector& s, const SCInst* inst, SCMachineOperand* first) {
  SCMachineInst* const atomic = first->def;
  const u32 index = atomic->GetNumDsts();
  SCMachineOperand* const added = BuildDst(s, inst, atomic, kWholeResult, index);
  if (added->IsMemoryToken() || !atomic->GetDst()->IsMemoryToken()) return;
  SCMachineOperand* const token = atomic->GetDst();
  atomic->SetDstOperand(0, added);
  atomic->SetDstOperand(index, token);
  MakeReturning(atomic);
}

// An indexed write to the outputs also defines each output that it may hit, whose old value is source 2.
void AddIndexedOutput(SCSelector& s, SCInst* inst, SCMachineInst* write, u32 c) {
  BuildDst(s, inst, write, c, write->GetNumDsts());
  const Swizzle swizzle = inst->GetSwizzle(2);
  if (swizzle[c] == Swizzle::kUnused) inst->Operand(2).swizzle.Set(c, c);
  BuildSrc(s, inst, 2, write, write->GetNumSrcSlots(), c);
  inst->SetSwizzle(2, swizzle);
}

void AddLoopIndexedOutputs(SCSelector& s, SCInst* inst) {
  SCMachineInst* write = s.curBlock->GetLastInst();
  for (u32 i = 1; write && i < inst->WrittenChannels().Count(); ++i) write = write->Prev();
  for (const u32 c : inst->WrittenChannels()) {
    if (!write) s.FailUnsupported(inst);
    AddIndexedOutput(s, inst, std::exchange(write, write->Next()), c);
  }
}

bool CarriesStatus(const SCInst* def) {
  return def->ReturnsStatus() || (def->Has(OpTrait::TexResource) && def->Image().returnsLodStatus);
}

// The status behind a load's data, or the lanes whose quotient must be scaled back.
void SelectSideOutput(SCSelector& s, const SCInst* inst) {
  const SCInst* def = inst->GetSrcDef(1);
  while (def->Is(IrOp::Mov)) def = def->GetSrcDef(1);
  if (CarriesStatus(def)) return s.SetResultOperand(inst, FirstResultOf(s, def));
  if (!def->Is(IrOp::FDivScale, IrOp::DDivScale)) return;

  SCMachineInst* const scale = FirstResultOf(s, def)->def;
  if (scale->GetNumDsts() == 1) scale->SetNewDst(1, OperandKind::LaneMask, 8);
  s.SetResultOperand(inst, scale->GetDst(1));
}

}  // namespace

void SelectSecondaryResult(SCSelector& s, SCInst* inst) {
  const SCInst* const def = inst->GetSrcDef(1);
  if (def->Has(OpTrait::FenceOrTimer)) {
    const SCMachineOperand* const first = FirstResultOf(s, def);
    BuildDst(s, inst, first->def, kWholeResult, first->kind == OperandKind::StageOutput ? 0 : first->def->GetNumDsts());
  } else if (SCMachineOperand* const old = FindOldScratchValue(s, def)) {
    s.SetResultOperand(inst, old);
  } else if (def->Has(OpTrait::UavWrite) || def->Has(OpTrait::LdsReturning) || def->Has(OpTrait::GdsReturning)) {
    AddAtomicResult(s, inst, FirstResultOf(s, def));
  } else if (def->Is(IrOp::GdsAppend, IrOp::GdsConsume, IrOp::GdsOrderedCount)) {
    SCMachineInst* const count = FirstResultOf(s, def)->def;
    BuildDst(s, inst, count, kWholeResult, count->GetNumDsts());
  } else if (inst->DstType() == RegType::InputIndexed) {
    SelectIndexedInputRead(s, inst);
  } else if (def->Has(OpTrait::MoveLike) && def->DstType() == RegType::OutputIndexed) {
    for (const u32 c : inst->WrittenChannels()) {
      const SCMachineOperand* const write = s.ResultOperand(def, c);
      // The old value of an output that the write cannot reach has no instruction to come from.
      if (!write)
        s.compiler.Fail(SCError::InvalidShader, "a reader of an indexed write's outputs reads one it has not");
      AddIndexedOutput(s, inst, write->def, c);
    }
  } else if (def->DstType() == RegType::OutputLoopIndexed) {
    AddLoopIndexedOutputs(s, inst);
  } else {
    SelectSideOutput(s, inst);
  }
}

// The status of an access follows its data: the last dword of the access's whole value.
void SelectLastDwordMove(SCSelector& s, SCInst* inst) {
  const SCInst* const def = inst->GetSrcDef(1);
  if (!def) s.compiler.Fail(SCError::InvalidShader, "a status read has no access to read it of");
  // An access whose value was kept channel by channel has no last dword to read.
  SCMachineOperand* const loaded = s.HasWholeResult(def) ? s.ResultOperand(def) : nullptr;
  if (!loaded || loaded->size < 4) s.compiler.Fail(SCError::Unsupported, "a status read of a value kept by channel");

  const ChannelSet written = inst->WrittenChannels();
  SCMachineInst* const move = CreateFor(s, inst, Op::VMovB32, written.Empty() ? kWholeResult : written.First());
  move->SetSrcPart(0, loaded, loaded->size - 4, 4);
  s.Append(move);
  // Every further channel reads the one status.
  for (const u32 c : written) {
    if (c != written.First()) s.SetResultOperand(inst, move->GetDst(), c);
  }
}

}  // namespace qor::sc
