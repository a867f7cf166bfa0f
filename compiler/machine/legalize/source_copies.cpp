// The copies that operand legalization inserts.
#include "compiler/machine/legalize/source_copies.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// How many instructions back a copy of a 64-bit literal is looked for.
constexpr u32 kLiteralReuseWindow = 15;

struct SignModifiers {
  bool abs = false, neg = false;

  MachineSrc ApplyTo(MachineSrc src) const {
    src.abs = abs;
    src.neg = neg;
    return src;
  }
};

// Clears on the instruction exactly what it returns, so the caller has to apply the result to the
// copy or the modifier is lost. For a source -|x| with moved = Abs, the copy computes |x| and the
// instruction still negates. An instruction outside the vector ALU yields nothing.
SignModifiers TakeModifiers(SCMachineInst& inst, u32 index, MovedModifiers moved) {
  SCMachineInstValu* const valu = inst.AsValu();
  if (!valu || moved == MovedModifiers::None) return {};
  const bool takesAbs = moved == MovedModifiers::Abs || moved == MovedModifiers::AbsAndNeg;
  const bool takesNeg = moved == MovedModifiers::Neg || moved == MovedModifiers::AbsAndNeg;
  const SignModifiers taken{takesAbs && valu->GetSrcAbs(index), takesNeg && valu->GetSrcNeg(index)};
  if (taken.abs) valu->SetSrcAbs(index, false);
  if (taken.neg) valu->SetSrcNeg(index, false);
  return taken;
}

void MoveFieldToVgpr(SCMachineInst& inst, u32 index, SignModifiers modifiers) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  if (modifiers.abs || modifiers.neg) {
    // A move would take bit 31 for the sign.
    const MachineSrc half = modifiers.ApplyTo(slot);
    // Since max(x, x) = x, the maximum only applies the modifiers, at the half's own sign bit. Its
    // result lies at the bottom of the new register, so the source reads from offset 0 wherever
    // the half was before.
    return inst.SetSrcPart(index, b.Emit(VMaxF16, half, half)->GetDst(), 0, slot.size);
  }
  // Classified before SetSrcPart replaces the source it describes. The whole dword is copied, so
  // the read keeps its place in it: a half at offset 6 lies in dword 1 and is read at offset 2 of
  // the copy.
  const SrcExtension extension = inst.ClassifySrcWidth(index);
  SCMachineInst* const copy = MarkAsLegalizationCopy(b.Emit(VMovB32, ContainingDword(slot)));
  inst.SetSrcPart(index, copy->GetDst(), slot.offset % 4, slot.size, extension);
}

bool IsCopyOfLiteral64(const SCMachineSrcSlot& slot, u64 value) {
  if (slot.Dwords() != 2 || slot.operand->kind != OperandKind::VirtualVgpr) return false;
  const SCMachineInst* const def = slot.operand->def;
  return def && def->Is(VMovB64) && def->IsSrcImmediate(0) && def->GetSrcSlot(0).size == 8 &&
         def->GetSrc(0)->value == value && !def->AsValu()->NeedsVop3ForModifiers();
}

// Searches what the preceding instructions read, not what they define, so a move farther back than
// the window is still found through a recent reader. Phis end the walk, as their sources come in
// from predecessor blocks and need not be defined on every path to this instruction.
SCMachineInst* FindCopyOfLiteral64(const SCMachineInst& inst, u64 value) {
  const SCMachineInst* earlier = inst.Prev();
  for (u32 i = 0; i < kLiteralReuseWindow && earlier && !earlier->IsPhi(); ++i, earlier = earlier->Prev()) {
    for (const SCMachineSrcSlot& slot : earlier->Srcs()) {
      if (IsCopyOfLiteral64(slot, value)) return slot.operand->def;
    }
  }
  return nullptr;
}

void MoveLiteral64ToVgprs(SCMachineInst& inst, u32 index) {
  const u64 value = inst.GetSrc(index)->value;
  SCMachineInst* copy = inst.Is(VMovB64) ? nullptr : FindCopyOfLiteral64(inst, value);
  if (copy) {
    copy->flags.Clear(MachineInstFlag::LegalizationCopy);
  } else {
    copy = MarkAsLegalizationCopy(MachineBuilder::Before(&inst).Emit(VMovB64, value));
  }
  inst.SetSrc(index, copy->GetDst());
}

// The last dword holds the sign.
void MoveDwordsToVgprs(SCMachineInst& inst, u32 index, SignModifiers modifiers) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  const auto copyDword = [&](u32 i) {
    // The sign of a double is in dword 1, so only that move applies modifiers and dword 0 is
    // copied as it is.
    const MachineSrc dword = i + 1 == slot.Dwords() ? modifiers.ApplyTo(Dword(slot, i)) : Dword(slot, i);
    return MarkAsLegalizationCopy(b.Emit(VMovB32, dword))->GetDst();
  };
  if (slot.Dwords() == 1) return inst.SetSrc(index, copyDword(0));

  // Stays out of the block until its moves are emitted, then goes in behind them. A 12-byte source
  // gives three moves and a 12-byte result, lowest dword first.
  SCMachineInst* const merge = SCMachineInst::CreateByOpcode(inst.Compiler(), Merge);
  for (u32 i = 0; i < slot.Dwords(); ++i) merge->AppendSrc(copyDword(i));
  inst.SetSrc(index, b.Insert(merge)->SetNewDst(0, OperandKind::VirtualVgpr, 4 * slot.Dwords()));
}

void MoveSrcToScalar(SCMachineInst& inst, u32 index, MachineReg reg) {
  SCMachineInst* const copy = MachineBuilder::Before(&inst).EmitTo(reg, SMovB32, inst.GetSrcSlot(index));
  inst.SetSrc(index, MarkAsLegalizationCopy(copy)->GetDst());
}

}  // namespace

SCMachineInst* MarkAsLegalizationCopy(SCMachineInst* move) {
  move->flags.Set(MachineInstFlag::LegalizationCopy);
  return move;
}

// Only a copy of one or two dwords takes the modifiers over; a wider value keeps them where it is read.
constexpr u32 kMaxDwordsTakingModifiers = 2;

void MoveSrcToVgpr(SCMachineInst& inst, u32 index, MovedModifiers moved) {
  if (inst.GetSrcSlot(index).Dwords() > kMaxDwordsTakingModifiers) moved = MovedModifiers::None;
  // An immediate absorbs its modifiers into its value here, before they are taken.
  // MoveLiteral64ToVgprs is passed none and relies on that.
  if (moved != MovedModifiers::None) inst.FoldImmediateSourceModifiers(index);
  const SignModifiers modifiers = TakeModifiers(inst, index, moved);
  const u32 size = inst.GetSrcSlot(index).size;
  if (size < 4) {
    MoveFieldToVgpr(inst, index, modifiers);
  } else if (size == 8 && inst.IsSrcImmediate(index)) {
    MoveLiteral64ToVgprs(inst, index);
  } else {
    MoveDwordsToVgprs(inst, index, modifiers);
  }
}

void RequireVgpr(SCMachineInst& inst, u32 index) {
  if (inst.GetSrc(index) && !inst.IsSrcVgpr(index)) MoveSrcToVgpr(inst, index);
}

// Takes at most 8 bytes, the most that one scalar move carries.
void MoveSrcToSgpr(SCMachineInst& inst, u32 index) {
  if (inst.GetSrcSlot(index).size <= 4) return MoveSrcToScalar(inst, index, MachineReg::NewSgpr());
  SCMachineInst* const copy = MachineBuilder::Before(&inst).Emit(SMovB64, inst.GetSrcSlot(index));
  inst.SetSrc(index, MarkAsLegalizationCopy(copy)->GetDst());
}

void MoveSrc1ToM0(SCMachineInst& inst) { MoveSrcToScalar(inst, 1, MachineReg::NewM0()); }

void SplitLiteral64(SCMachineInst& inst, u32 index) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const u64 value = inst.GetSrc(index)->value;
  auto* const low = b.Emit(SMovB32, Low32(value));
  auto* const high = b.Emit(SMovB32, High32(value));
  inst.SetSrc(index, b.Emit(Merge, low, high)->GetDst());
}

// Touching the last fixed slot makes the list grow up to it. An opcode without fixed sources fails
// the comparison, so the subtraction never wraps below zero.
void EnsureFixedSrcSlots(SCMachineInst& inst) {
  if (inst.GetNumSrcSlots() < inst.GetNumFixedSrcs()) inst.MutableSrcSlot(inst.GetNumFixedSrcs() - 1);
}

u64 ConstantLaneMask(const SCMachineOperand& immediate) {
  return immediate.size == 8 || immediate.value == 0 ? immediate.value : ~u64{0};
}

void MoveLiteral64ToSgprPair(SCMachineInst& inst, u32 index) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const u64 mask = ConstantLaneMask(*inst.GetSrc(index));
  // A scalar instruction holds at most a 32-bit literal, so a mask that is no inline constant is
  // put together from two dwords. Zero and all ones, which a 32-bit truth value turns into, are
  // inline and take the single move.
  SCMachineInst* const pair = inst.Compiler().Isa().IsInlineConstant64(mask)
                                  ? b.EmitMask(SMovB64, mask)
                                  : b.EmitMask(Merge, Low32(mask), High32(mask));
  inst.SetSrc(index, pair->GetDst());
}

void CopyScalarResultToVgpr(SCMachineInst& inst) {
  MachineBuilder b = MachineBuilder::After(&inst);
  SCMachineInst* const merge = SCMachineInst::CreateByOpcode(inst.Compiler(), Merge);
  // The merge must take over the old destination before SetNewDst puts the scalar one in its
  // place. Readers of that destination stay unchanged and now read the merged copies.
  merge->SetDstOperand(0, inst.GetDst());
  SCMachineOperand* const scalar = inst.SetNewDst(0, OperandKind::VirtualSgpr, merge->GetDst()->size);
  for (u32 i = 0; i < scalar->Dwords(); ++i) merge->AppendSrc(b.Emit(VMovB32, Dword(scalar, i))->GetDst());
  b.Insert(merge);
}

}  // namespace qor::sc
