// The vector-ALU instructions that have a short encoding. It takes a scalar or a literal only as source 0 and has no
// modifiers; the long encoding takes scalars anywhere, but no literal.
#include <algorithm>

#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/constant_bus.h"
#include "compiler/machine/legalize/half_joins.h"
#include "compiler/machine/legalize/operand_visitor.h"
#include "compiler/machine/legalize/saturation.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

// The opcode that computes the same from exchanged sources, or None.
MachineOp CommutedOpcode(MachineOp op) {
  // clang-format off
  switch (op) {
    case VAddCoU32: case VAddF16: case VAddF32: case VAddU32: case VAndB32: case VOrB32: case VXorB32:
    case VMaxF16: case VMaxF32: case VMaxI32: case VMaxU32: case VMinF16: case VMinF32: case VMinI32: case VMinU32:
    case VMulF16: case VMulF32: case VMulLegacyF32:
      return op;
    // clang-format on
    case VSubCoU32: return VSubrevCoU32;
    case VSubrevCoU32: return VSubCoU32;
    case VSubF16: return VSubrevF16;
    case VSubrevF16: return VSubF16;
    case VSubF32: return VSubrevF32;
    case VSubrevF32: return VSubF32;
    case VSubU32: return VSubrevU32;
    case VSubrevU32: return VSubU32;
    case VSubrevU16: return VSubU16;
    case VAshrI32: return VAshrrevI32;
    case VLshlB32: return VLshlrevB32;
    case VLshrB32: return VLshrrevB32;
    default: return None;
  }
}

Cond SwappedCondition(Cond condition) {
  constexpr Cond kMirrors[][2] = {
      {Cond::Gt, Cond::Lt}, {Cond::Ge, Cond::Le}, {Cond::Ngt, Cond::Nlt}, {Cond::Nge, Cond::Nle}};
  for (const auto& [a, b] : kMirrors) {
    if (condition == a || condition == b) return condition == a ? b : a;
  }
  return condition;
}

// The adds and subtracts without a carry exist only in the IR.
MachineOp CarryingOpcode(MachineOp op) {
  return op == VAddU32 ? VAddCoU32 : op == VSubU32 ? VSubCoU32 : op == VSubrevU32 ? VSubrevCoU32 : None;
}

// a + -b = a - b and the like, where that saves the long encoding.
void FoldNegationIntoOpcode(SCMachineInstValu& inst) {
  struct Fold {
    u8 negMask;
    MachineOp a, b;
  };
  constexpr Fold kFolds[] = {
      {0b10, VAddF16, VSubF16}, {0b10, VAddF32, VSubF32}, {0b01, VAddF16, VSubrevF16}, {0b01, VAddF32, VSubrevF32}};
  if (inst.absMask != 0 || inst.HasOutputModifiers()) return;
  for (const Fold& fold : kFolds) {
    if (inst.negMask != fold.negMask || !inst.Is(fold.a, fold.b)) continue;
    inst.SetOpcode(inst.Is(fold.a) ? fold.b : fold.a);
    inst.negMask = 0;
  }
}

bool HasVgprOnlyAsSrc0(const SCMachineInst& inst) { return inst.IsSrcVgpr(0) && !inst.IsSrcVgpr(1); }

bool HasSignModifier(const SCMachineInstValu& inst, u32 index) {
  return inst.GetSrcAbs(index) || inst.GetSrcNeg(index);
}

}  // namespace

void SCOperandLegalizeVisitor::PutVgprIntoSrc1(SCMachineInstValu& inst) {
  if (HasVgprOnlyAsSrc0(inst)) {
    const MachineOp commuted = switches_.rewriteForms ? CommutedOpcode(inst.Opcode()) : None;
    if (commuted != None) ExchangeSrcs(&inst, commuted);
  } else if (inst.SrcNeedsLiteral(0) || inst.SrcNeedsLiteral(1)) {
    RequireVgprSource(inst, 1);
  }
}

// In the short form the first of the two value sources competes with the mask for the constant bus, and the second
// can only be a VGPR.
void SCOperandLegalizeVisitor::LegalizeMaskReader(SCMachineInstValu& inst, MaskReaderSrcs srcs, bool takesLongForm) {
  if (!switches_.legalizeScalarOperands) return;
  const auto [maskSrc, firstValueSrc, secondValueSrc] = srcs;
  if (!takesLongForm) {
    if (inst.IsSrcSgpr(firstValueSrc)) MoveSrcToVgpr(inst, firstValueSrc);
    if (!inst.IsSrcVgpr(secondValueSrc)) MoveSrcToVgpr(inst, secondValueSrc);
  } else if (inst.IsSrcImmediate(maskSrc)) {
    MoveLiteral64ToSgprPair(inst, maskSrc);
  }
  LegalizeConstantBus(inst);
}

// It can write only an SGPR.
void SCOperandLegalizeVisitor::LegalizeReadFirstLane(SCMachineInst& inst) {
  if (SCMachineOperand* const result = inst.GetDst(); !result->IsSgpr()) {
    SCMachineInst* const copy = MachineBuilder::After(&inst).EmitTo(result, result->IsVgpr() ? VMovB32 : SMovB32);
    copy->SetSrc(0, inst.SetNewDst(0, OperandKind::VirtualSgpr));
  }
  RequireVgprSource(inst, 0);
}

// Keeps the form that selects parts of registers if the instruction can have it, and extracts the parts otherwise.
void SCOperandLegalizeVisitor::LegalizeSubDwordForm(SCMachineInstValu& inst, u32 srcCount, bool takesLongForm) {
  bool selectsParts = inst.HasPartialDst();
  if (selectsParts) RequireVgpr(inst, inst.PreservedSrcIndex());
  for (u32 i = 0; i < srcCount; ++i) selectsParts |= SubDwordModeOf(inst, i) != SrcExtension::None;
  if (!selectsParts) return;

  const bool keepsForm = !takesLongForm && isa_.HasSubDwordFeature(SubDwordFeature::VgprSelects) &&
                         !inst.Info().Has(MachineOpTrait::NoSubDword) && inst.omod == OutputModifier::None &&
                         !inst.NeedsVop3ForMaskOperand();
  if (!keepsForm) return fields_.ExpandAll(inst);
  // The form reads VGPRs; a single source may also be a scalar where the generation takes one there.
  const bool takesScalar = srcCount == 1 && isa_.HasSubDwordFeature(SubDwordFeature::ScalarSources);
  for (u32 i = 0; i < srcCount && !takesScalar; ++i) RequireVgpr(inst, i);
}

void SCOperandLegalizeVisitor::VisitVop1(SCMachineInstVop1& inst) {
  const bool readsIndexFromM0 =
      inst.Is(VMovreldB32, VMovrelsB32, VMovrelsdB32) && isa_.IsOpcodeSupported(inst.Opcode());
  // A refused instruction stays exactly as it came.
  if (readsIndexFromM0 && !inst.GetSrc(1)) return RaiseUnsupportedForm(inst, "a relative move names no index");
  EnsureFixedSrcSlots(inst);
  if (switches_.rewriteForms && readsIndexFromM0 && !inst.GetSrc(1)->IsM0()) MoveSrc1ToM0(inst);
  if (switches_.rewriteForms && inst.Is(VReadfirstlaneB32)) LegalizeReadFirstLane(inst);
  LegalizeSubDwordForm(inst, 1);
  LegalizeScalarSources(inst);
  if (switches_.rewriteForms && inst.Is(VMovB32) && inst.NeedsVop3ForModifiers()) ReplaceMoveByMax(inst);
}

// The encoder builds these moves from other instructions, and can do that for any constant.
void SCOperandLegalizeVisitor::VisitVmovWide(SCMachineInstVmovWide& inst) {
  const bool isModified = inst.HasOutputModifiers() || HasSignModifier(inst, 0);
  if (switches_.rewriteForms && isModified && inst.Is(VMovB16)) MoveHalfToBottom(inst);
  LegalizeScalarSources(inst);
  if (!switches_.rewriteForms) return;
  if (isModified) {
    ReplaceMoveByMax(inst);
  } else if (inst.Is(VMovB16)) {
    LegalizeMove16(inst);
  }
}

// The maximum that takes a half move's modifiers reads the low half of its register, where the generation cannot read
// the high half directly; how the move extends its half is of no matter to it.
void SCOperandLegalizeVisitor::MoveHalfToBottom(SCMachineInstValu& move) {
  const SCMachineSrcSlot half = move.GetSrcSlot(0);
  if (!half.operand || half.offset % 4 == 0 || isa_.HasSubDwordFeature(SubDwordFeature::HighHalfSources)) return;
  fields_.Expand(move, 0, SrcExtension::Zero);
}

void SCOperandLegalizeVisitor::LegalizeMove16(SCMachineInstValu& move) {
  if (move.HasPartialDst()) {
    RequireVgpr(move, move.PreservedSrcIndex());
    return RequireVgpr(move, 0);
  }
  const SCMachineSrcSlot field = move.GetSrcSlot(0);
  const SrcExtension extension = SubDwordModeOf(move, 0);
  if (extension == SrcExtension::None) return;
  if (field.offset % 4 + field.size != 4) return fields_.Expand(move, 0, extension);
  const MachineOp shift = extension == SrcExtension::Sign ? VAshrrevI32 : VLshrrevB32;
  Rewrite(move, [&](MachineBuilder& b) { return b.Emit(shift, 8 * (field.offset % 4), ContainingDword(field)); });
}

// A move is untyped, so its modifiers need a float instruction: max(x, x) = x. An output modifier scales the result,
// and a scaled result flushes its denormals.
void SCOperandLegalizeVisitor::ReplaceMoveByMax(SCMachineInstValu& move) {
  Rewrite(move, [&](MachineBuilder& b) {
    const MachineOp opcode = move.Is(VMovB16) ? VMaxF16 : move.Is(VMovB32) ? VMaxF32 : VMaxF64;
    MachineSrc value = Src(&move, 0);
    // The maximum reads its value twice, so what is neither a register of its own nor an inline constant is copied.
    const bool isInlineConstant = move.IsSrcImmediate(0) && !move.SrcNeedsLiteral(0);
    if (switches_.legalizeScalarOperands && !move.IsSrcVgpr(0) && !move.IsSrcSgpr(0) && !isInlineConstant) {
      MachineSrc plain = value;
      plain.abs = plain.neg = false;
      MachineSrc copy = b.Emit(move.Opcode(), plain);
      copy.abs = value.abs;
      copy.neg = value.neg;
      value = copy;
    }
    SCMachineInstValu* const max = b.Emit(opcode, value, value)->AsValu();
    max->CopyModesFrom(move);
    max->minMaxMode = MinMaxMode::Single;
    max->denormMode = move.omod == OutputModifier::None ? DenormMode::Any : DenormMode::FlushDstAnySrc;
    if (move.HasPartialDst()) {
      max->SetPartialDst(move.dstOffset, move.dstWidth, move.GetSrcSlot(1));
      max->dstUnused = move.dstUnused;
    }
    return max;
  });
}

void SCOperandLegalizeVisitor::VisitVop2(SCMachineInstValu& inst) {
  EnsureFixedSrcSlots(inst);
  if (SaturatesThroughWideMad(inst)) {
    return Rewrite(inst, [&](MachineBuilder& b) { return EmitSaturatingMul24(b, inst); });
  }
  if (const MachineOp carrying = CarryingOpcode(inst.Opcode());
      switches_.rewriteForms && carrying != None && !isa_.IsOpcodeSupported(inst.Opcode())) {
    if (inst.clamp) {
      // The carrying form writes its carry elsewhere than VCC, so it reads its sources from VGPRs.
      for (const u32 index : {0, 1}) RequireVgpr(inst, index);
      return Rewrite(inst, [&](MachineBuilder& b) { return EmitUnsignedSaturatingAdd(b, inst, carrying); });
    }
    inst.SetOpcode(carrying);
  }
  LegalizeSubDwordForm(inst, 2);
  // The sub-dword form carries the negation itself.
  if (switches_.rewriteForms && inst.NeedsVop3ForModifiers()) FoldNegationIntoOpcode(inst);
  if (!inst.NeedsVop3ForModifiers() && !inst.NeedsVop3ForMaskOperand()) PutVgprIntoSrc1(inst);
  LegalizeScalarSources(inst);
}

void SCOperandLegalizeVisitor::VisitVcndmask(SCMachineInstVcndmask& inst) {
  EnsureFixedSrcSlots(inst);
  fields_.ExpandAll(inst);
  // The short form copies a second value that is not a VGPR, so that value does not choose the form.
  const bool takesLongForm = inst.NeedsVop3ForModifiers() || inst.NeedsVop3ForMaskOperand();
  LegalizeMaskReader(inst, {.maskSrc = 0, .firstValueSrc = 1, .secondValueSrc = 2}, takesLongForm);
}

// The long form, which a carry-in other than VCC or a second source other than a VGPR asks, cannot select fields.
void SCOperandLegalizeVisitor::VisitVop2Carry(SCMachineInstVop2Carry& inst) {
  EnsureFixedSrcSlots(inst);
  LegalizeSubDwordForm(inst, 2, inst.NeedsVop3ForMaskOperand() || inst.NeedsVop3ForSrcOperand());
  LegalizeMaskReader(inst, {.maskSrc = 2, .firstValueSrc = 0, .secondValueSrc = 1}, inst.NeedsVop3());
}

void SCOperandLegalizeVisitor::VisitVopc(SCMachineInstVopc& inst) {
  EnsureFixedSrcSlots(inst);
  if (!switches_.rewriteForms) return LegalizeScalarSources(inst);
  LegalizeSubDwordForm(inst, 2);
  if (HasVgprOnlyAsSrc0(inst) && !inst.NeedsVop3()) {
    ExchangeSrcs(&inst, inst.Opcode());
    inst.condition = SwappedCondition(inst.condition);
  }
  LegalizeScalarSources(inst);
}

// The built-in constant takes the constant bus, and there are no modifiers.
void SCOperandLegalizeVisitor::VisitVmadak(SCMachineInstVmadak& inst) {
  if (inst.HasOutputModifiers()) {
    return RaiseUnsupportedForm(inst, "a multiply-add with a literal has no output modifiers");
  }
  EnsureFixedSrcSlots(inst);
  fields_.ExpandAll(inst);
  if (inst.IsSrcImmediate(0) && inst.Is(VMadakF16, VMadmkF16)) inst.SetSrcImm16(0, u16(inst.GetSrc(0)->value));

  const bool isInlineConstant = inst.IsSrcImmediate(0) && !inst.SrcNeedsLiteral(0);
  for (const u32 index : {0, inst.Is(VMadakF16, VMadakF32) ? 1 : 2}) {
    const bool fits = inst.IsSrcVgpr(index) || (index == 0 && isInlineConstant);
    if (!fits || HasSignModifier(inst, index)) MoveSrcToVgpr(inst, index, MovedModifiers::AbsAndNeg);
  }
}

void SCOperandLegalizeVisitor::VisitValuCrossLane(SCMachineInstValuCrossLane& inst) {
  RequireVgprSource(inst, 0);
  if (inst.GetNumFixedSrcs() >= 2) RequireVgprSource(inst, kDppSecondAluSrc);
}

void SCOperandLegalizeVisitor::VisitVreadlane(SCMachineInstVreadlane& inst) {
  RequireVgprSource(inst, 0);
  LegalizeScalarSources(inst);
}

void SCOperandLegalizeVisitor::VisitVwritelane(SCMachineInstVwritelane& inst) { LegalizeScalarSources(inst); }

void SCOperandLegalizeVisitor::VisitVintrp(SCMachineInstVintrp& inst) {
  if (inst.Is(VInterpMovF32)) {
    const bool namesVertex =
        inst.IsSrcImmediate(1) && std::ranges::count(SCIsaGeneration::kInterpVertexCodes, inst.GetSrc(1)->value) != 0;
    if (!namesVertex) return RaiseUnsupportedForm(inst, "a flat interpolation names no vertex");
  }
  EnsureFixedSrcSlots(inst);
  fields_.ExpandAll(inst);
  if (inst.Is(VPkInterpP2F16)) return SplitPackedInterpolation(inst);
  if (inst.Is(VInterpMovF32)) return;
  if (inst.Is(VInterpP1lvF16, VInterpP2F16)) RequireVgprSource(inst, 2);
  RequireVgprSource(inst, 1);
}

// Sources 0 to 3 are two pairs of halves; sources 4 and 5 serve both halves. An interpolation writes its half into the
// low half of its register and clears the rest, and can keep no half of another register, so the two results are
// joined afterwards.
void SCOperandLegalizeVisitor::SplitPackedInterpolation(SCMachineInstVintrp& inst) {
  Rewrite(inst, [&](MachineBuilder& b) {
    const auto interpolate = [&](u32 half) {
      auto& result = b.Emit(VInterpP2F16, Src(&inst, half), Src(&inst, 4), Src(&inst, 2 + half), Src(&inst, 5))
                         ->Cast<SCMachineInstVintrp>();
      result.CopyModesFrom(inst);
      result.highHalf = inst.highHalf >> half & 1;
      return &result;
    };
    SCMachineInst* const low = interpolate(0);
    SCMachineInst* const high = interpolate(1);
    return EmitJoinedHalves(b, isa_, Part(low, 0, 2).slot, Part(high, 0, 2).slot);
  });
}

}  // namespace qor::sc
