// The scalar-ALU and program-control instructions, with their forms for 16-bit immediates.
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/encode/final_code.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The value counts as a sign-extended field: 0xFFFF8000 (-32768) fits, while 0x00008000 does not,
// since its low half read as i16 gives -32768 rather than 32768.
bool FitsIn16Bits(u32 value) { return i32(value) == i16(value); }

// The form with a 16-bit immediate has one register, which is both a source and the destination: the source is the
// destination's operand read from its first byte.
bool FitsShortImmediateForm(const SCMachineInst& inst, u32 registerSrc, u32 immediateSrc) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(registerSrc);
  // The kinds are compared as well as the numbers, because an SGPR and a VGPR can share a number.
  // The immediate check must come before Imm32() reads the source.
  return inst.GetSrcKind(registerSrc) == inst.GetDstKind() && slot.operand->reg == inst.GetDstRegister() &&
         slot.offset == 0 && inst.IsSrcImmediate(immediateSrc) && FitsIn16Bits(inst.GetSrc(immediateSrc)->Imm32());
}

// On some chips source 1 misses what the scalar instruction just before has written.
bool ReadsForwardedSgpr(const SCMachineInst& inst) {
  const SCMachineInst* const previous = inst.GetPrevNonPhi();
  // Only a scalar instruction directly before counts, phis skipped. At the start of a block there
  // is none, and the answer is no.
  if (inst.GetSrcKind(1) != OperandKind::Sgpr || !previous || !previous->IsSalu()) return false;
  if (previous->GetDstKind() != OperandKind::Sgpr) return false;
  const SCMachineOperand& written = *previous->GetDst();
  const SCMachineSrcSlot read = inst.GetSrcSlot(1);
  // Two half-open ranges overlap. With s4 and s5 written, a read of s5 gives 4 < 6 and 5 < 6, so
  // it is hit; a read of s6 fails on 6 < 6.
  return written.reg < read.FirstReg() + i32(read.Dwords()) && read.FirstReg() < written.reg + i32(written.Dwords());
}

}  // namespace

// The short form carries the value in its own 16 bits, so -16 needs no literal. A value such as
// 0x12345 goes through the constant encoding instead, which picks the source code for it.
void SCEncodeVisitor::EmitScalarMove(u32 sdst, u32 value) {
  if (FitsIn16Bits(value)) {
    encoder_.EncodeSopk(encoder_.GetSopkOpcode(SMovB32), sdst, value);
  } else {
    encoder_.EncodeSop1(Hw(SMovB32), sdst, encoder_.EncodeConstant32(value));
  }
}

void SCEncodeVisitor::VisitSop1(SCMachineInst& inst) {
  // Only the 32-bit move is diverted, since EmitScalarMove encodes 32-bit opcodes; a 64-bit move
  // of an immediate goes the general way below.
  if (inst.Is(SMovB32) && inst.IsSrcImmediate(0)) return EmitScalarMove(fields_.Sdst(inst), inst.GetSrc(0)->Imm32());
  // SGetpcB64 reads no operand, so its source field is filled with 0 instead of asking for a
  // source.
  encoder_.EncodeSop1(Hw(inst), fields_.Sdst(inst), inst.Is(SGetpcB64) ? 0 : fields_.Ssrc(inst, 0));
}

void SCEncodeVisitor::VisitSopJump(SCMachineInstSopJump& inst) {
  if (inst.Is(SCbranchFork)) return;  // Laid out with the other branches.
  // Wait states are instructions of their own, so they have to be emitted before the jump that
  // needs them.
  EmitWaitStates(hazards_.NeededForBranch(nullptr));
  // A join and a plain jump have no destination field.
  encoder_.EncodeSop1(Hw(inst), inst.Is(SCbranchJoin, SSetpcB64) ? 0 : fields_.Sdst(inst), fields_.Ssrc(inst, 0));
}

void SCEncodeVisitor::VisitSop2(SCMachineInstSop2& inst) {
  const u32 sdst = fields_.Sdst(inst);
  // Only source 1 is tried as the immediate; a constant in source 0 takes the general form.
  // Returning ahead of the forwarding check loses nothing, as an immediate in source 1 cannot
  // overlap a written SGPR.
  if (inst.Is(SAddI32, SMulI32) && FitsShortImmediateForm(inst, 0, 1)) {
    return encoder_.EncodeSopk(encoder_.GetSopkOpcode(inst.Opcode()), sdst, inst.GetSrc(1)->Imm32());
  }
  // The bool serves as the count: one wait state on an overlap, none otherwise.
  if (compiler_.IsOptionEnabled(Option::SgprCounterForwardingWorkaround)) EmitWaitStates(ReadsForwardedSgpr(inst));
  if (inst.Is(SAddU64, SSubU64)) {
    EncodeAdd64(inst);
  } else if (inst.Is(SMovreldB32, SMovreldB64, SMovrelsB32, SMovrelsB64)) {
    encoder_.EncodeSop1(Hw(inst), sdst, fields_.Ssrc(inst, 0));  // Source 1 is M0, which has no field.
  } else {
    encoder_.EncodeSop2(Hw(inst), sdst, fields_.Ssrc(inst, 0), fields_.Ssrc(inst, 1));
  }
}

void SCEncodeVisitor::EncodeAdd64(const SCMachineInst& inst) {
  // The low half sets the carry in SCC and the high half takes it in, so the low one goes first
  // and nothing that writes SCC may come between. For 0xFFFFFFFF + 1 the low half gives 0 with a
  // carry, and the high half gives 0 + 0 + 1 = 1.
  const MachineOp ops[] = {inst.Is(SAddU64) ? SAddU32 : SSubU32, inst.Is(SAddU64) ? SAddcU32 : SSubbU32};
  for (u32 half = 0; half < 2; ++half) {
    const auto src = [&](u32 index) {
      // A 64-bit immediate is cut into dwords: 0x100000002 gives 2 for the low half and 1 for the
      // high half.
      return inst.IsSrcImmediate(index) ? encoder_.EncodeConstant32(u32(inst.GetSrc(index)->value >> 32 * half))
                                        : fields_.Ssrc(inst, index, half);
    };
    const u32 second = src(1);  // Worked out before the first source, as the compare does.
    encoder_.EncodeSop2(Hw(ops[half]), fields_.Sdst(inst, 0, half), src(0), second);
  }
}

// A compare-and-select gives source 2 if sources 0 and 1 compare, else source 3.
void SCEncodeVisitor::VisitSopc(SCMachineInstSopc& inst) {
  const bool selects32 = inst.Is(SCmpselI32, SCmpselU32), selects64 = inst.Is(SCmpselI32B64, SCmpselU32B64);
  const bool hasCondition = selects32 || selects64 || inst.Is(SCmpI32, SCmpU32);
  // For these opcodes the hardware opcode depends on the condition stored in the instruction, so
  // the plain opcode lookup is not enough.
  const u32 op = hasCondition ? isa_.GetCompareHwOpcode(inst.Opcode(), inst.condition) : Hw(inst);
  if (op == kNoHwOpcode) FailToEncode(inst, "the hardware has no such compare");
  // The index mode's second source is a raw field value, not an operand code. Having its own
  // statement also fixes the order of the two lookups, which C++ leaves open between the arguments
  // of a call.
  const u32 src1 = inst.Is(SSetGprIdxOn) ? fields_.Immediate(inst, 1) : fields_.Ssrc(inst, 1);
  encoder_.EncodeSopc(op, fields_.Ssrc(inst, 0), src1);

  // The conditional move writes its destination only when SCC is set. If source 3 already lies in
  // the destination, just the true case needs a write: with source 3 and the destination both s3
  // and source 2 the constant 5, one short move of 5 to s3 does the select.
  if (selects32 && FitsShortImmediateForm(inst, 3, 2)) {
    encoder_.EncodeSopk(encoder_.GetSopkOpcode(SCmovB32), fields_.Sdst(inst), inst.GetSrc(2)->Imm32());
  } else if (selects32 || selects64) {
    const u32 otherwise = fields_.Ssrc(inst, 3);
    // This reads the SCC that the compare above has just set, so nothing may be emitted between
    // the two.
    encoder_.EncodeSop2(Hw(selects32 ? SCselectB32 : SCselectB64), fields_.Sdst(inst), fields_.Ssrc(inst, 2),
                        otherwise);
  }
}

// Source 0 names the bits of the hardware register.
void SCEncodeVisitor::VisitSopk(SCMachineInstSopk& inst) {
  const u32 bits = fields_.Immediate(inst, 0);
  // A read returns before the wait states below, which are asked for only ahead of writes to the
  // hardware register.
  if (inst.Is(SGetregB32)) return encoder_.EncodeSopk(Hw(inst), fields_.Sdst(inst), bits);
  EmitWaitStates(hazards_.NeededForDsts(HazardWindow::HwRegister, inst));
  // The value to write is a source, yet it goes into the field that otherwise names the
  // destination.
  if (inst.Is(SSetregB32)) return encoder_.EncodeSopk(Hw(inst), fields_.ScalarRegisterSource(inst, 1), bits);
  // An immediate value travels as a literal after the instruction, so it must be set before the
  // encoding call. The register field is then unused and 0.
  encoder_.SetLiteral(fields_.Immediate(inst, 1));
  encoder_.EncodeSopk(Hw(inst), 0, bits);
}

void SCEncodeVisitor::VisitSoppBranch(SCMachineInst& inst) {
  if (!inst.Is(SEndpgm, SBarrier)) return RaiseFailed(inst, "a jump is laid out with the others, not encoded alone");
  encoder_.EncodeSopp(Hw(inst), 0);
}

void SCEncodeVisitor::VisitSopp(SCMachineInstSopp& inst) {
  // After raising the failure this still gives 0, so that the encoding call has a value to work
  // with.
  const auto immediate = [&](u32 index) {
    if (inst.IsSrcImmediate(index)) return fields_.Immediate(inst, index);
    RaiseFailed(inst, "a source is no immediate");
    return 0u;
  };
  switch (inst.Opcode()) {
    case SWaitcnt:
      // The sources are passed in the order 0, 2, 1: the encoder takes the last count before the
      // middle one.
      return encoder_.EncodeSopp(Hw(inst), SCIsaEncoder::EncodeWaitcnt(immediate(0), immediate(2), immediate(1)));
    case SSendmsg:
      // The message reads M0, so a recent write of M0 has to settle first.
      EmitWaitStates(hazards_.NeededForSrcs(HazardWindow::M0, inst));
      return encoder_.EncodeSopp(Hw(inst), encoder_.EncodeSendMsg(inst.message, inst.stream));
    case STrap:
      // A trap that names a function also takes that function's registers into account, then is
      // encoded like the cases below, with source 0 as its immediate.
      if (inst.GetSrcKind(1) == OperandKind::FunctionRef) fields_.UseRegistersOf(*inst.GetSrc(1)->function);
      [[fallthrough]];
    case SNop:
    case SSetprio:
    case SSleep: return encoder_.EncodeSopp(Hw(inst), immediate(0));
    case SWakeup: return encoder_.EncodeSopp(Hw(inst), 0);
    default: RaiseFailed(inst, "only the encoder switches the index mode"); return encoder_.EncodeSopp(Hw(inst), 0);
  }
}

}  // namespace qor::sc
