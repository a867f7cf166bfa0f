// The vector-ALU instructions that exist only in the long encoding.
#include <algorithm>

#include "common/bits.h"
#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/constant_bus.h"
#include "compiler/machine/legalize/operand_visitor.h"
#include "compiler/machine/legalize/saturation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kSelectorSrc = 2, kAddendSrc = 2;

// The permutes of halves that a pack of two half floats can stand for.
constexpr u32 kPackingSelectors[] = {0x05040100, 0x07060100, 0x01000706, 0x03020706, 0x05040504,
                                     0x05040706, 0x07060706, 0x01000100, 0x01000302, 0x03020302};

// The half of a source that the selector puts into a half of the result, if a float instruction made it.
std::optional<MachineSrc> SelectedFloatHalf(const SCMachineInst& perm, u32 selector, u32 resultHalf) {
  const u32 firstByte = ExtractBits(selector, 16 * resultHalf, 8);
  const u32 index = firstByte >= perm::kSrc0 ? 0 : 1;
  const SCMachineInst* const def = perm.GetSrcDef(index);
  if (!def || def->Info().dstType != DataType::Float) return std::nullopt;
  return Part(Src(&perm, index), firstByte % 4, 2);
}

// The two-word forms with a built-in literal: a * b + K and a * K + b. Null if neither fits.
SCMachineInst* EmitMadWithLiteral(MachineBuilder& b, const SCMachineInstValu& mad, const SCIsaGeneration& isa) {
  if (mad.absMask != 0 || mad.GetSrcNeg(kAddendSrc) || mad.HasOutputModifiers() || mad.HasPartialDst()) return nullptr;
  const bool isHalf = mad.Is(VMadF16);
  const bool negatesProduct = mad.GetSrcNeg(0) != mad.GetSrcNeg(1);
  const auto isLiteral = [&](u32 index) {
    if (!mad.IsSrcImmediate(index)) return false;
    const u32 value = mad.GetSrc(index)->Imm32();
    return isHalf ? !isa.IsInlineConstant16(u16(value)) : !isa.IsInlineConstant32(value);
  };
  const auto constant = [&](u32 index, bool negate = false) {
    const u32 value = mad.GetSrc(index)->Imm32();
    return isHalf ? Imm16(u16(value ^ u32{negate} << 15)) : MachineSrc(value ^ u32{negate} << 31);
  };

  const u32 vgprFactor = mad.IsSrcVgpr(1) ? 1 : 0, otherFactor = 1 - vgprFactor;
  if (!mad.IsSrcVgpr(vgprFactor)) return nullptr;
  const SCMachineSrcSlot factor = mad.GetSrcSlot(vgprFactor);
  if (isLiteral(otherFactor)) {
    if (!mad.IsSrcVgpr(kAddendSrc)) return nullptr;
    return b.Emit(isHalf ? VMadmkF16 : VMadmkF32, factor, constant(otherFactor, negatesProduct), Src(&mad, kAddendSrc));
  }
  const bool isConstant = mad.IsSrcImmediate(otherFactor);
  if (!isLiteral(kAddendSrc) || negatesProduct || (!isConstant && !mad.IsSrcVgpr(otherFactor))) return nullptr;
  const MachineSrc other = isConstant ? constant(otherFactor) : MachineSrc(mad.GetSrcSlot(otherFactor));
  return b.Emit(isHalf ? VMadakF16 : VMadakF32, other, factor, constant(kAddendSrc));
}

bool RewriteMadWithLiteral(SCMachineInstValu& mad, const SCIsaGeneration& isa) {
  MachineBuilder b = MachineBuilder::Before(&mad);
  SCMachineInst* const shorter = EmitMadWithLiteral(b, mad, isa);
  if (shorter) b.Replace(&mad, shorter)->AsValu()->CopyModesFrom(mad);
  return shorter != nullptr;
}

// The signed forms differ from these only in how they clamp.
MachineOp WrappingOpcode(MachineOp op) {
  switch (op) {
    case VAddI16: return VAddU16;
    case VSubI16: return VSubU16;
    case VMulLoI16: return VMulLoU16;
    case VAddI32: return VAddCoU32;
    case VSubI32: return VSubCoU32;
    default: return None;
  }
}

}  // namespace

// A field at the start of its register is zero-extended by the selector itself.
void SCOperandLegalizeVisitor::ExpandPermSource(SCMachineInstValu& perm, u32 index) {
  const SCMachineSrcSlot field = perm.GetSrcSlot(index);
  if (SubDwordModeOf(perm, index) != SrcExtension::Zero || field.offset % 4 != 0)
    return fields_.ExpandIfField(perm, index);

  const u32 firstByte = index == 0 ? perm::kSrc0 : perm::kSrc1;
  u32 selector = perm.GetSrc(kSelectorSrc)->Imm32();
  for (u32 bit = 0; bit < 32; bit += 8) {
    const u32 byte = ExtractBits(selector, bit, 8) - firstByte;
    if (byte >= field.size && byte < 4) selector = InsertBits(selector, bit, 8, perm::kZero);
  }
  perm.SetSrcImm32(kSelectorSrc, selector);
  ContainingDword(field).StoreIn(&perm, index);
}

bool SCOperandLegalizeVisitor::SimplifyPerm(SCMachineInstValu& perm) {
  if (!perm.IsSrcImmediate(kSelectorSrc)) return false;
  ExpandPermSource(perm, 0);
  ExpandPermSource(perm, 1);

  const u32 selector = perm.GetSrc(kSelectorSrc)->Imm32();
  if (selector == perm::kWholeSrc0 || selector == perm::kWholeSrc1) {
    Rewrite(perm, [&](MachineBuilder& b) { return b.Emit(VMovB32, Src(&perm, selector == perm::kWholeSrc0 ? 0 : 1)); });
    return true;
  }
  if (!isa_.HasOpcode(VPackB32F16) || std::ranges::count(kPackingSelectors, selector) == 0) return false;
  const std::optional<MachineSrc> low = SelectedFloatHalf(perm, selector, 0),
                                  high = SelectedFloatHalf(perm, selector, 1);
  if (!low || !high) return false;
  Rewrite(perm, [&](MachineBuilder& b) { return b.Emit(VPackB32F16, *low, *high); });
  return true;
}

// Where the long form can select halves, it does so for 16-bit sources only.
void SCOperandLegalizeVisitor::ExpandLongFormFields(SCMachineInstValu& inst) {
  const bool selectsHalves = isa_.HasSubDwordFeature(SubDwordFeature::HighHalfSources);
  const bool aligns = selectsHalves && inst.Is(VAlignbitB32, VAlignbyteB32);
  const bool keepsHalves = selectsHalves && (inst.GetSrcSize(0) == 2 || inst.Is(VMadMixF16, VMadMixF32));
  for (u32 i = 0; i < (aligns ? 2 : inst.GetNumFixedSrcs()); ++i) {
    if (!keepsHalves || inst.GetSrcSlot(i).size < 2) fields_.ExpandIfField(inst, i);
  }
}

void SCOperandLegalizeVisitor::VisitVop3(SCMachineInstValu& inst) {
  EnsureFixedSrcSlots(inst);
  if (inst.Is(VPermB32) && SimplifyPerm(inst)) return;
  ExpandLongFormFields(inst);
  if (switches_.rewriteForms && inst.Is(VMadF16, VMadF32) && RewriteMadWithLiteral(inst, isa_)) return;
  if (SaturatesThroughWideMad(inst)) {
    return Rewrite(inst, [&](MachineBuilder& b) { return EmitSaturatingMul24(b, inst); });
  }
  LegalizeScalarSources(inst, inst.Is(VPermB32) ? LiteralSharing::Off : LiteralSharing::On);
}

void SCOperandLegalizeVisitor::VisitVop3Binary(SCMachineInstVop3Binary& inst) {
  EnsureFixedSrcSlots(inst);
  if (const MachineOp wrapping = WrappingOpcode(inst.Opcode());
      wrapping != None && !isa_.IsOpcodeSupported(inst.Opcode())) {
    if (inst.clamp) {
      // The halves of a clamped add or subtract are added in VGPRs.
      if (inst.Is(VAddI16, VSubI16)) {
        for (const u32 index : {0, 1}) RequireVgpr(inst, index);
      }
      return Rewrite(inst, [&](MachineBuilder& b) { return EmitSignedSaturatingOp(b, inst); });
    }
    inst.SetOpcode(wrapping);
    return inst.Accept(*this);
  }

  if (inst.HasPartialDst()) RequireVgpr(inst, inst.PreservedSrcIndex());
  const bool hasShortForm = !isa_.IsOpcodeSupported(inst.Opcode(), /*vop3Only=*/true);
  if (!inst.HasPartialDst() || !hasShortForm) {
    ExpandLongFormFields(inst);
  } else if (!isa_.HasSubDwordFeature(SubDwordFeature::ScalarSources)) {
    for (const u32 index : {0, 1}) {
      if (!inst.IsSrcVgpr(index)) fields_.ExpandIfField(inst, index);
      RequireVgpr(inst, index);
    }
  }
  LegalizeScalarSources(inst);
}

// The hardware reads the scale flag from VCC, so a flag that is elsewhere passes through it.
void SCOperandLegalizeVisitor::VisitVdivFmas(SCMachineInstVdivFmas& inst) {
  VisitVop3(inst);
  if (inst.GetSrcKind(kDivFmasScaleFlagSrc) != OperandKind::Vcc && inst.GetNumDsts() == 1) {
    inst.SetDst(1, kVccReg.kind, kVccReg.reg, kVccReg.size);
  }
}

// The scalar destination takes the place of the absolute-value bits.
void SCOperandLegalizeVisitor::VisitVop3Sdst(SCMachineInstVop3Sdst& inst) {
  EnsureFixedSrcSlots(inst);
  ExpandLongFormFields(inst);
  if (switches_.legalizeScalarOperands) {
    for (const u32 index : SetBits(inst.absMask)) MoveSrcToVgpr(inst, index, MovedModifiers::Abs);
  }
  VisitVop3(inst);
}

}  // namespace qor::sc
