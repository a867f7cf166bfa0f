// The short, long, sub-dword and cross-lane forms of vector-ALU instructions.
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The lane accesses of the second family have opcodes beyond those of the short form.
constexpr u32 kNumShortOpcodes = 64;

// True if one of the first `srcCount` sources is read at less than its full width, or if the
// result fills only part of its register. A compare is exempt from the second test because its
// result is a lane mask, not part of a VGPR.
bool NeedsSubDwordForm(const SCMachineInstValu& inst, u32 srcCount) {
  for (u32 i = 0; i < srcCount; ++i) {
    if (inst.ClassifySrcWidth(i) != SrcExtension::None) return true;
  }
  return !inst.IsCompare() && inst.HasPartialDst();
}

// Operand legalization leaves a vector instruction at most one scalar register, read by any number of its sources; the
// passes after it must keep that, and words that break it would be refused by the hardware.
bool IsScalarRegister(u32 code) { return code < src_code::kZero; }

// The short forms that read a lane mask take it from VCC, which then has the constant bus.
void RequireOnlyVccOnBus(const SCMachineInst& inst, u32 code) {
  // VGPRs and inline constants pass, since they do not use the constant bus. VCC passes too,
  // because reading it twice is still one scalar register.
  if (IsScalarRegister(code) && code != src_code::kVcc)
    FailToEncode(inst, "the lane mask leaves no room on the constant bus");
}

// For the forms that can only read a register from its start and write all of it.
void RequireWholeRegisters(const SCMachineInstValu& inst) {
  // Only offsets inside a dword count. Offset 4, the high half of a 64-bit value, names a whole
  // register and passes; offset 2 does not.
  const bool selectsBytes =
      std::ranges::any_of(inst.Srcs(), [](SCMachineSrcSlot slot) { return slot.offset % 4 != 0; });
  if (selectsBytes || inst.sextMask != 0 || (inst.HasPartialDst() && !inst.IsCompare())) {
    FailToEncode(inst, "this form takes no parts of registers");
  }
}

void RequireNoModifiers(const SCMachineInstValu& inst) {
  // The encodings behind this check have no bits for these modifiers, so letting one through would
  // drop it from the program unnoticed.
  if (inst.HasOutputModifiers() || inst.negMask != 0 || inst.absMask != 0) {
    FailToEncode(inst, "this form takes no modifiers");
  }
}

bool IsInDstRegister(const SCMachineInst& inst, u32 src) {
  // The slot's first register is compared, so the byte offset counts: a source at offset 4 of a
  // pair at v2 lies in v3, not v2.
  return inst.GetSrcKind(src) == inst.GetDstKind() && inst.GetSrcSlot(src).FirstReg() == inst.GetDstRegister();
}

void RequireInDstRegister(const SCMachineInst& inst, u32 src) {
  // The encoding has no field for the accumulator; the hardware reads it from the destination
  // register. One held elsewhere could not be expressed.
  if (!IsInDstRegister(inst, src)) FailToEncode(inst, "the accumulator is not the destination");
}

// The bytes that a partial destination keeps lie in another register than the destination.
bool PreservesOtherRegister(const SCMachineInstValu& inst) {
  // Without a preserved source there is nothing to keep, and the destination can be written
  // directly.
  return inst.HasPartialDst() && inst.GetSrc(inst.PreservedSrcIndex()) &&
         !IsInDstRegister(inst, inst.PreservedSrcIndex());
}

bool IsRelativeMove(const SCMachineInst* inst) {
  // Null gives false, so the neighbours at either end of a block can be passed unchecked. An
  // elidable move does not count and so ends a run.
  return inst && inst->Is(VMovreldB32, VMovrelsB32) && !inst->Has(MachineInstFlag::Elidable);
}

bool HaveSameIndexing(const SCMachineInst& a, const SCMachineInst& b) {
  // The opcode must match because it decides whether the index applies to the destination or to
  // the source. Immediate indices are treated as different even when equal, which costs a switch
  // but keeps the result right.
  return a.Opcode() == b.Opcode() && a.GetSrcKind(1) == b.GetSrcKind(1) && !a.IsSrcImmediate(1) &&
         a.GetSrcSlot(1).FirstReg() == b.GetSrcSlot(1).FirstReg();
}

}  // namespace

// `srcs` are the instruction's sources in the order of the fields.
Vop3Fields SCEncodeVisitor::LongForm(const SCMachineInstValu& inst, u32 op, u32 vdst, std::initializer_list<u32> srcs) {
  RequireWholeRegisters(inst);
  // A compare drops its clamp here, as it has no numeric result to clamp.
  Vop3Fields form{.op = op, .vdst = vdst, .src0 = 0, .clamp = inst.clamp && !inst.IsCompare(), .omod = inst.omod};
  u32* const codes[] = {&form.src0, &form.src1, &form.src2};
  std::optional<u32> onBus;
  // `field` is the position in the encoding and `src` the instruction's own index; they differ
  // when the caller reorders. With {1, 2, 0}, source 2 goes to the second field, and its modifiers
  // to bit 1 of the masks.
  for (u32 field = 0; const u32 src : srcs) {
    const u32 code = *codes[field] = fields_.Src(inst, src);
    if (code == src_code::kLiteral) FailToEncode(inst, "the long form takes no literal");
    if (IsScalarRegister(code)) {
      // One scalar register may be read several times: s5 with s5 passes, s5 with s6 fails. Inline
      // constants and VGPRs do not take part.
      if (onBus && *onBus != code) FailToEncode(inst, "two scalar registers share the constant bus");
      onBus = code;
    }
    form.abs |= u32{inst.GetSrcAbs(src)} << field;
    // The field advances only here, after both masks have used it.
    form.neg |= u32{inst.GetSrcNeg(src)} << field++;
  }
  return form;
}

Vop3Fields SCEncodeVisitor::ThreeSourceForm(const SCMachineInstValu& inst, u32 op) {
  const u32 vdst = fields_.Vdst(inst);
  // The opcode's table entry decides whether there is a third source; for two-source opcodes that
  // field keeps its default.
  return inst.Info().srcSizes[2] != 0 ? LongForm(inst, op, vdst, {0, 1, 2}) : LongForm(inst, op, vdst, {0, 1});
}

u32 SCEncodeVisitor::SubDwordSrc(const SCMachineInstValu& inst) {
  // The sub-dword form has no field for a lane mask, so one in another register cannot be named.
  // Opcodes that have only a long form are exempt from this test.
  if (!inst.IsVop3Only() && inst.NeedsVop3ForMaskOperand()) FailToEncode(inst, "the sub-dword form has only VCC");
  // The returned number is dropped: EncodeSdwa takes the whole instruction and the register with
  // it, and its result fills the ordinary source field.
  fields_.Vgpr(inst, 0);
  return encoder_.EncodeSdwa(inst);
}

// The hardware preserves bytes of the destination itself, so the result is formed where the preserved ones are.
void SCEncodeVisitor::EncodeSubDword(const SCMachineInstValu& inst, u32 op, u32 srcCount) {
  const u32 vdst = fields_.Vdst(inst);
  // With the destination v7 and the kept bytes in v3, the operation writes its part into v3 and
  // the move below copies the whole of v3 to v7. The preserved source's register is therefore
  // overwritten, and its old value is gone after this instruction.
  const u32 formed = PreservesOtherRegister(inst) ? fields_.Vgpr(inst, inst.PreservedSrcIndex()) : vdst;
  if (srcCount == 1) {
    encoder_.EncodeVop1(op, formed, SubDwordSrc(inst));
  } else {
    encoder_.EncodeVop2(op, formed, SubDwordSrc(inst), fields_.Vgpr(inst, 1));
  }
  if (formed != vdst) encoder_.EncodeVop1(Hw(VMovB32), vdst, src_code::kFirstVgpr + formed);
}

void SCEncodeVisitor::VisitVop1(SCMachineInstVop1& inst) {
  if (inst.Is(VNop)) return encoder_.EncodeVop1(Hw(inst), 0, 0);
  // Chips that have the relative moves encode them through the ordinary path below, as does an
  // elidable one.
  if (IsRelativeMove(&inst) && !isa_.IsOpcodeSupported(inst.Opcode())) return EncodeRelativeMove(inst);
  // The sub-dword test comes before the long form, because LongForm refuses partial registers.
  if (NeedsSubDwordForm(inst, 1)) return EncodeSubDword(inst, Hw(inst), 1);

  const bool readsLane = inst.Is(VReadfirstlaneB32);
  // The wait states must precede the read of a VGPR that an interpolation has just written.
  if (readsLane) EmitWaitStates(hazards_.NeededForSrc(HazardWindow::InterpVgpr, inst.GetSrcSlot(0)));
  const u32 dst = DstOfVop1(inst);
  if (inst.NeedsVop3ForModifiers()) {
    encoder_.EncodeVop3a(LongForm(inst, encoder_.Vop1ToVop3Opcode(Hw(inst)), dst, {0}));
  } else {
    encoder_.EncodeVop1(Hw(inst), dst, fields_.Src(inst, 0));
  }
}

// Without relative moves, a plain one runs in the index mode. That stays on between neighbours.
void SCEncodeVisitor::EncodeRelativeMove(const SCMachineInstValu& inst) {
  RequireNoModifiers(inst);
  // The mode is switched on at the start of a run and again wherever the index register or the
  // direction changes. Three moves indexed by s4, s4 and s5 give: on, move, move, on, move, off.
  if (!IsRelativeMove(inst.Prev()) || !HaveSameIndexing(inst, *inst.Prev())) {
    encoder_.EncodeSopc(Hw(SSetGprIdxOn), fields_.Ssrc(inst, 1), inst.Is(VMovreldB32) ? kIndexDst : kIndexSrc0);
  }
  encoder_.EncodeVop1(Hw(VMovB32), DstOfVop1(inst), fields_.Src(inst, 0));
  // The mode would also redirect the registers of ordinary vector instructions, so it must be off
  // before the next one. A following relative move with another index needs no switch-off, as it
  // sets the mode anew.
  if (!IsRelativeMove(inst.Next())) encoder_.EncodeSopp(Hw(SSetGprIdxOff), 0);
}

// A read of the first lane writes any scalar register. A move relative to the destination writes past the register
// that it names, which the registers of the array it moves into count.
u32 SCEncodeVisitor::DstOfVop1(const SCMachineInstValu& inst) {
  if (inst.Is(VReadfirstlaneB32)) return fields_.Sdst(inst);
  if (inst.Is(VMovreldB32)) return fields_.VgprBase(inst);
  return fields_.Vdst(inst);
}

void SCEncodeVisitor::VisitVop2(SCMachineInstValu& inst) {
  // This holds for the short, long and sub-dword forms alike, so it is checked before the form is
  // chosen.
  if (inst.Is(VMacF16, VMacF32, VMacLegacyF32)) RequireInDstRegister(inst, 2);
  if (NeedsSubDwordForm(inst, 2)) return EncodeSubDword(inst, Hw(inst), 2);
  const u32 vdst = fields_.Vdst(inst);
  if (!inst.NeedsVop3()) {
    const u32 src0 = fields_.Src(inst, 0);
    // The implied read of VCC already takes the constant bus, so source 0 may not bring a second
    // scalar register.
    if (inst.Info().Has(MachineOpTrait::ImplicitMaskSrc)) RequireOnlyVccOnBus(inst, src0);
    return encoder_.EncodeVop2(Hw(inst), vdst, src0, fields_.Vgpr(inst, 1));
  }

  // The same operation has another opcode number in the long form.
  const u32 op = SCIsaEncoder::Vop2ToVop3Opcode(Hw(inst));
  // A carry operation names its incoming mask as a third source here; in the short form that mask
  // is implied to be VCC.
  Vop3Fields form =
      inst.Class() == MachineClass::Vop2Carry ? LongForm(inst, op, vdst, {0, 1, 2}) : LongForm(inst, op, vdst, {0, 1});
  if (!inst.Info().Has(MachineOpTrait::ImplicitMaskDst)) return encoder_.EncodeVop3a(form);
  // An outgoing lane mask needs the variant of the long form that has a scalar destination field.
  form.sdst = fields_.SdstOrVcc(inst, inst.GetLaneMaskDstIndex());
  encoder_.EncodeVop3b(form);
}

void SCEncodeVisitor::VisitVcndmask(SCMachineInstVcndmask& inst) {
  const u32 vdst = fields_.Vdst(inst);
  if (inst.NeedsVop3() || (inst.negMask | inst.absMask) != 0) {
    // Source 0 is the lane mask, and 1 and 2 are the values, while the hardware expects the mask
    // last; hence the reordering.
    return encoder_.EncodeVop3a(LongForm(inst, SCIsaEncoder::Vop2ToVop3Opcode(Hw(inst)), vdst, {1, 2, 0}));
  }
  RequireWholeRegisters(inst);
  const u32 src0 = fields_.Src(inst, 1);
  // In the short form the mask is VCC without being named, so the first value can be a scalar
  // register only if that is VCC too.
  RequireOnlyVccOnBus(inst, src0);
  encoder_.EncodeVop2(Hw(inst), vdst, src0, fields_.Vgpr(inst, 2));
}

void SCEncodeVisitor::VisitVmadak(SCMachineInstVmadak& inst) {
  RequireNoModifiers(inst);
  RequireWholeRegisters(inst);
  const bool addsConstant = inst.Is(VMadakF16, VMadakF32);
  // The constant is the addend (source 2) in the madak forms and a factor (source 1) in the madmk
  // forms. The remaining one of the two sources must then be a VGPR.
  const u32 constant = fields_.Immediate(inst, addsConstant ? 2 : 1);
  // The constant always travels as the literal, set before the instruction that carries it. The
  // 16-bit forms keep only its low half: 0xFFFF3C00 becomes 0x3C00.
  encoder_.SetLiteral(inst.Is(VMadakF16, VMadmkF16) ? u16(constant) : constant);
  encoder_.EncodeVop2(Hw(inst), fields_.Vdst(inst), fields_.Src(inst, 0), fields_.Vgpr(inst, addsConstant ? 1 : 2));
}

void SCEncodeVisitor::VisitVop3(SCMachineInstValu& inst) {
  u32 op = Hw(inst);
  // Only the opcode changes, as both operations take the same three sources. The two 32-bit kinds,
  // legacy included, map to the same fused one.
  if (inst.Is(VMadF32, VMadLegacyF32, VMadF16) && compiler_.IsOptionEnabled(Option::FmaForMad)) {
    op = Hw(inst.Is(VMadF16) ? VFmaF16 : VFmaF32);
  }
  encoder_.EncodeVop3a(ThreeSourceForm(inst, op));
}

void SCEncodeVisitor::VisitVop3Binary(SCMachineInstVop3Binary& inst) {
  const u32 shortOp = SCIsaEncoder::Vop3ToVop2Opcode(Hw(inst));
  // The short form is taken only if it exists, no modifier needs the long one and source 1 is a
  // VGPR, the only thing its second field can name. Partial registers are tested afterwards
  // because the sub-dword form is built on the short opcode.
  if (shortOp == kNoHwOpcode || inst.NeedsVop3ForModifiers() || !inst.IsSrcVgpr(1)) {
    encoder_.EncodeVop3a(LongForm(inst, Hw(inst), fields_.Vdst(inst), {0, 1}));
  } else if (NeedsSubDwordForm(inst, 2)) {
    EncodeSubDword(inst, shortOp, 2);
  } else {
    encoder_.EncodeVop2(shortOp, fields_.Vdst(inst), fields_.Src(inst, 0), fields_.Vgpr(inst, 1));
  }
}

void SCEncodeVisitor::VisitVop3Sdst(SCMachineInstVop3Sdst& inst) {
  Vop3Fields form = ThreeSourceForm(inst, Hw(inst));
  // Besides its vector result the instruction writes a lane mask, which has its own destination
  // operand and field.
  form.sdst = fields_.SdstOrVcc(inst, inst.GetLaneMaskDstIndex());
  encoder_.EncodeVop3b(form);
}

void SCEncodeVisitor::VisitVdivFmas(SCMachineInstVdivFmas& inst) {
  // The hardware reads the scale flag from VCC without naming it. A flag held elsewhere is copied
  // there first, which overwrites VCC.
  if (inst.GetSrcKind(kDivFmasScaleFlagSrc) != OperandKind::Vcc) {
    encoder_.EncodeSop1(Hw(SMovB64), src_code::kVcc, fields_.Ssrc(inst, kDivFmasScaleFlagSrc));
  }
  VisitVop3(inst);
}

void SCEncodeVisitor::VisitVmovWide(SCMachineInstVmovWide& inst) {
  // A partial 16-bit move becomes a sub-dword 32-bit move. Only a VGPR source can take this way,
  // as SubDwordSrc asks for one.
  if (inst.Is(VMovB16) && inst.IsSrcVgpr(0) && NeedsSubDwordForm(inst, 1)) return EncodeSubDword(inst, Hw(VMovB32), 1);
  RequireNoModifiers(inst);
  RequireWholeRegisters(inst);
  inst.Is(VMovB16) ? EncodeMove16(inst) : EncodeMove64(inst);
}

// A 16-bit shift by nothing copies the low half and clears the high one.
void SCEncodeVisitor::EncodeMove16(const SCMachineInstValu& inst) {
  const u32 vdst = fields_.Vdst(inst);
  const u32 shift = Hw(VLshlrevB16);
  if (inst.IsSrcImmediate(0)) {
    // The constant is cut to 16 bits and zero-extended, so -1 is written as 0x0000FFFF, matching
    // the cleared high half of the shifts below.
    encoder_.EncodeVop1(Hw(VMovB32), vdst, encoder_.EncodeConstant32(u16(inst.GetSrc(0)->value)));
  } else if (inst.IsSrcVgpr(0)) {
    // The reversed shift takes its count first, which puts the moved value in the second field. In
    // the short form that field holds only VGPRs, so a scalar source needs the long form below.
    encoder_.EncodeVop2(SCIsaEncoder::Vop3ToVop2Opcode(shift), vdst, Inline(0), fields_.Vgpr(inst, 0));
  } else {
    encoder_.EncodeVop3a({.op = shift, .vdst = vdst, .src0 = Inline(0), .src1 = fields_.Ssrc(inst, 0)});
  }
}

// The hardware has no 64-bit move. A shift does for a register and for an inline constant with trailing zeros.
bool SCEncodeVisitor::IsSingleMove64(const SCMachineInstValu& inst) const {
  if (!inst.SrcNeedsLiteral(0)) return true;
  const u64 value = inst.GetSrc(0)->value;
  // 0x4000000000 has 38 trailing zeros, and shifted down it is 1, an inline constant, so one shift
  // does. 0x12345 is odd and not inline, so it takes two moves. Zero itself is an inline constant,
  // which keeps the shift count here below 64.
  return isa_.IsInlineConstant64(value >> std::countr_zero(value));
}

void SCEncodeVisitor::EncodeMove64(const SCMachineInstValu& inst) {
  const u32 vdst = fields_.Vdst(inst);
  // What fits a source field directly is shifted by nothing, which copies both dwords at once.
  if (!inst.SrcNeedsLiteral(0)) return EmitShiftLeft64(vdst, fields_.Src(inst, 0), Inline(0));
  const u64 value = inst.GetSrc(0)->value;
  const u32 zeros = std::countr_zero(value);
  if (IsSingleMove64(inst)) return EmitShiftLeft64(vdst, isa_.EncodeInlineConstant64(value >> zeros), Inline(zeros));
  // The halves go to consecutive registers, low first: 0x100012345 puts 0x12345 in the first and 1
  // in the second.
  encoder_.EncodeVop1(Hw(VMovB32), vdst, encoder_.EncodeConstant32(Low32(value)));
  encoder_.EncodeVop1(Hw(VMovB32), vdst + 1, encoder_.EncodeConstant32(High32(value)));
}

void SCEncodeVisitor::EmitShiftLeft64(u32 vdst, u32 value, u32 count) {
  // The two opcodes do the same shift but take their operands in opposite order: value then count
  // here, count then value in the reversed one.
  if (isa_.IsOpcodeSupported(VLshlB64)) {
    encoder_.EncodeVop3a({.op = Hw(VLshlB64), .vdst = vdst, .src0 = value, .src1 = count});
  } else {
    encoder_.EncodeVop3a({.op = Hw(VLshlrevB64), .vdst = vdst, .src0 = count, .src1 = value});
  }
}

void SCEncodeVisitor::VisitVopc(SCMachineInstVopc& inst) {
  // The condition is part of the hardware opcode, and some combinations have none.
  const u32 op = isa_.GetCompareHwOpcode(inst.Opcode(), inst.condition);
  if (op == kNoHwOpcode) FailToEncode(inst, "the hardware has no such compare");
  if (NeedsSubDwordForm(inst, 2)) {
    encoder_.EncodeVopc(op, SubDwordSrc(inst), fields_.Vgpr(inst, 1));
  } else if (inst.NeedsVop3()) {
    // The long compare puts its scalar result in the field that other instructions use for the
    // VGPR destination. The short forms below have no such field and write VCC.
    encoder_.EncodeVop3a(LongForm(inst, SCIsaEncoder::VopcToVop3Opcode(op), fields_.SdstOrVcc(inst, 0), {0, 1}));
  } else if (inst.IsSrcVgpr(1)) {
    encoder_.EncodeVopc(op, fields_.Src(inst, 0), fields_.Vgpr(inst, 1));
  } else {
    // The second field takes only a VGPR, so when source 0 is the one that is, the sources trade
    // places and the condition is mirrored: v1 < 5 becomes 5 > v1.
    encoder_.EncodeVopc(isa_.GetSwappedCompare(op), fields_.Src(inst, 1), fields_.Vgpr(inst, 0));
  }
}

void SCEncodeVisitor::EncodeLaneAccess(const SCMachineInstValu& inst, u32 dst) {
  // The short form's opcode field has 6 bits, so 64 and above can be encoded only in the long
  // form.
  if (Hw(inst) >= kNumShortOpcodes) return encoder_.EncodeVop3a(LongForm(inst, Hw(inst), dst, {0, 1}));
  RequireNoModifiers(inst);
  // The lane number is a scalar operand, although it sits where other short instructions name a
  // VGPR.
  encoder_.EncodeVop2(Hw(inst), dst, fields_.Src(inst, 0), fields_.Ssrc(inst, 1));
}

void SCEncodeVisitor::VisitVreadlane(SCMachineInstVreadlane& inst) {
  if (!inst.IsSrcVgpr(0)) FailToEncode(inst, "only a VGPR has lanes to read");
  EmitWaitStates(hazards_.NeededForSrc(HazardWindow::InterpVgpr, inst.GetSrcSlot(0)));
  // The scalar destination goes into the field that holds a VGPR in ordinary vector instructions.
  EncodeLaneAccess(inst, fields_.Sdst(inst));
}

void SCEncodeVisitor::VisitVwritelane(SCMachineInstVwritelane& inst) {
  const SCMachineOperand& value = *inst.GetSrc(0);
  // Only the low dword is tested, as a lane holds 32 bits.
  const bool isZero = value.IsImmediate() && u32(value.value) == 0;
  if (value.kind != OperandKind::Sgpr && !isZero) FailToEncode(inst, "only a scalar register can be written to a lane");
  EncodeLaneAccess(inst, fields_.Vdst(inst));
}

void SCEncodeVisitor::VisitValuCrossLane(SCMachineInstValuCrossLane& inst) {
  if (inst.HasOutputModifiers()) FailToEncode(inst, "the cross-lane form takes no output modifiers");
  // The number is not used: EncodeDpp takes the whole instruction and names its first source in
  // the extra word.
  fields_.Vgpr(inst, 0);
  // Both waits run over the same time, so the longer covers the shorter: needs of 2 and 5 give 5,
  // not 7.
  EmitWaitStates(std::max(hazards_.NeededForSrc(HazardWindow::ValuVgpr, inst.GetSrcSlot(0)),
                          hazards_.Needed(HazardWindow::ValuExec)));
  // The instruction may wrap another operation, whose opcode is then the one encoded; without one,
  // it uses its own.
  const u32 op = inst.innerOpcode == MachineOp::None ? Hw(inst) : Hw(inst.innerOpcode);
  if (inst.GetNumFixedSrcs() == 1) {
    encoder_.EncodeVop1(op, fields_.Vdst(inst), encoder_.EncodeDpp(inst));
  } else {
    encoder_.EncodeVop2(op, fields_.Vdst(inst), encoder_.EncodeDpp(inst), fields_.Vgpr(inst, kDppSecondAluSrc));
  }
}

void SCEncodeVisitor::VisitVintrp(SCMachineInstVintrp& inst) {
  constexpr BitField kAttribute{0, 6}, kChannel{6, 2}, kHighHalf{8};
  constexpr u32 kAccumulatorSrc = 3;
  if (inst.GetSrcKind(0) != OperandKind::Attribute) FailToEncode(inst, "an interpolation names no attribute");
  // The second step adds to the result of the first, which the hardware reads from the
  // destination.
  if (inst.Is(VInterpP2F32)) RequireInDstRegister(inst, kAccumulatorSrc);
  if (PreservesOtherRegister(inst)) FailToEncode(inst, "no generation can join an interpolated half to another");

  const u32 vdst = fields_.Vdst(inst);
  // Four consecutive register numbers make up one attribute: 14 is attribute 3, channel 2.
  const u32 attribute = inst.GetSrcSlot(0).FirstReg() / 4, channel = inst.GetSrcSlot(0).FirstReg() % 4;
  // The interpolations of halves have only the long form, whose coordinate may be any source.
  const bool isHalf = inst.Is(VInterpP1llF16, VInterpP1lvF16, VInterpP2F16);
  // A plain attribute move has no coordinate; its source 1 is an immediate that is passed on as it
  // stands.
  const u32 src1 = inst.Is(VInterpMovF32) ? fields_.Immediate(inst, 1)
                   : isHalf               ? fields_.Src(inst, 1)
                                          : src_code::kFirstVgpr + fields_.Vgpr(inst, 1);
  if (!inst.NeedsVop3ForModifiers()) return encoder_.EncodeVintrp(Hw(inst), vdst, src1, attribute, channel);

  // The long form has no attribute fields, so attribute, channel and half are packed into source
  // 0: attribute 3, channel 2 and the high half give 3 + 128 + 256 = 387. The modifiers belong to
  // source 1 and so sit at bit 1 of their masks.
  encoder_.EncodeVop3a({.op = isHalf ? Hw(inst) : encoder_.VintrpToVop3Opcode(Hw(inst)),
                        .vdst = vdst,
                        .src0 = kAttribute(attribute) | kChannel(channel) | kHighHalf(inst.highHalf != 0),
                        .src1 = src1,
                        .src2 = inst.Is(VInterpP1llF16) ? src_code::kFirstVgpr
                                : isHalf                ? fields_.Src(inst, 2)
                                                        : 0,
                        .clamp = inst.clamp,
                        .abs = u32{inst.GetSrcAbs(1)} << 1,
                        .neg = u32{inst.GetSrcNeg(1)} << 1,
                        .omod = inst.omod});
}

}  // namespace qor::sc
