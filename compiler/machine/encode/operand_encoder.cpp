// The register and constant fields of instructions.
#include "compiler/machine/encode/operand_encoder.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Kind = OperandKind;

u32 EndOf(const SCBitVector& registers) {
  const u32 last = registers.FindLastSet();
  return last == SCBitVector::kNone ? 0 : last + 1;
}

}  // namespace

void FailToEncode(const SCMachineInst& inst, std::string_view reason) {
  inst.Compiler().Fail(SCError::NoEncoding, std::string(reason) + ": " + PrintMachineInst(&inst));
}

SCOperandEncoder::SCOperandEncoder(SCIsaEncoder& encoder) : encoder_(encoder) {
  SCCompiler& compiler = encoder.Isa().Compiler();
  if (compiler.IsDispatchDrawVertexShader()) subroutine_ = &compiler.Builder().vertex.dispatchDraw;
}

// A register past its file has no field value of its own: the fields that take a VGPR bare would wrap it onto another
// VGPR, and the codes past the SGPRs are the flat-scratch pair, VCC, M0 and EXEC.
u32 SCOperandEncoder::CheckedVgprs(const SCMachineInst& inst, u32 first, u32 dwords) const {
  if (u64{first} + dwords > SCIsaGeneration::kMaxVgprs) FailToEncode(inst, "a VGPR lies past the register file");
  return first + dwords;
}

u32 SCOperandEncoder::CheckedSgprs(const SCMachineInst& inst, u32 first, u32 dwords) const {
  if (u64{first} + dwords > encoder_.Isa().GetSgprFileEnd()) FailToEncode(inst, "an SGPR lies past the register file");
  return first + dwords;
}

void SCOperandEncoder::UseInput(const SCMachineOperand& operand) {
  if (operand.kind == Kind::Vgpr) UseVgprsBelow(operand.reg + operand.Dwords());
  if (operand.kind == Kind::Sgpr) UseSgprsBelow(operand.reg + operand.Dwords());
}

void SCOperandEncoder::UseDst(const SCMachineOperand& operand) {
  UseInput(operand);
  if (!subroutine_) return;
  for (u32 i = 0; i < operand.Dwords(); ++i) {
    if (operand.kind == Kind::Vgpr) subroutine_->writtenVgprs.Set(operand.reg + i);
    if (operand.kind == Kind::Sgpr) subroutine_->writtenSgprs.Set(operand.reg + i);
  }
}

void SCOperandEncoder::UseRegistersOf(const SCFunctionInterface& function) {
  UseVgprsBelow(EndOf(function.clobberVector));
  UseSgprsBelow(EndOf(function.clobberScalar));
}

// The reads of one lane, and the array moves that make them, have an SGPR in the field.
u32 SCOperandEncoder::Vdst(const SCMachineInst& inst, u32 index) {
  const bool takesSgpr = inst.Is(MachineOp::VReadfirstlaneB32, MachineOp::ReadArray, MachineOp::WriteArray);
  const Kind kind = inst.GetDstKind(index);
  if (kind != Kind::Vgpr && !(takesSgpr && kind == Kind::Sgpr)) FailToEncode(inst, "a destination is no VGPR");
  const SCMachineOperand& dst = *inst.GetDst(index);
  if (kind == Kind::Vgpr) CheckedVgprs(inst, dst.reg, dst.Dwords());
  if (kind == Kind::Sgpr) CheckedSgprs(inst, dst.reg, dst.Dwords());
  UseDst(dst);
  return inst.GetDstRegister(index);
}

u32 SCOperandEncoder::VgprBase(const SCMachineInst& inst, u32 index) const {
  if (inst.GetDstKind(index) != Kind::Vgpr) FailToEncode(inst, "a destination is no VGPR");
  CheckedVgprs(inst, u32(inst.GetDstRegister(index)), 1);
  return inst.GetDstRegister(index);
}

u32 SCOperandEncoder::ScalarRegister(const SCMachineInst& inst, const SCMachineOperand* operand, u32 dword) const {
  switch (operand ? operand->kind : Kind::None) {
    case Kind::Sgpr: return CheckedSgprs(inst, operand->reg + dword, 1) - 1;
    case Kind::M0:
    case Kind::VirtualM0: return src_code::kM0;
    case Kind::Exec: return src_code::kExec + dword;
    case Kind::Vcc: return src_code::kVcc + dword;
    case Kind::FlatScratch: return encoder_.GetFlatScratchLoEncoding() + dword;
    default: FailToEncode(inst, "an operand is no scalar register");
  }
}

u32 SCOperandEncoder::Sdst(const SCMachineInst& inst, u32 index, u32 dword) {
  const SCMachineOperand* const dst = inst.GetDst(index);
  const u32 code = ScalarRegister(inst, dst, dword);
  if (dst->kind == Kind::Sgpr) CheckedSgprs(inst, dst->reg, dst->Dwords());
  UseDst(*dst);
  return code;
}

// The carry or the lanes of a compare go to an SGPR pair, or to VCC.
u32 SCOperandEncoder::SdstOrVcc(const SCMachineInst& inst, i32 index) {
  const SCMachineOperand* const dst = index >= 0 ? inst.GetDst(u32(index)) : nullptr;
  if (!dst || dst->kind == Kind::Vcc) return src_code::kVcc;
  if (dst->kind != Kind::Sgpr) FailToEncode(inst, "a lane mask is no SGPR pair");
  return Sdst(inst, u32(index));
}

u32 SCOperandEncoder::Vgpr(const SCMachineInst& inst, u32 index) {
  if (inst.GetSrcKind(index) != Kind::Vgpr) FailToEncode(inst, "a source is no VGPR");
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  UseVgprsBelow(CheckedVgprs(inst, slot.FirstReg(), slot.Dwords()));
  return slot.FirstReg();
}

u32 SCOperandEncoder::Ssrc(const SCMachineInst& inst, u32 index, u32 dword) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  switch (inst.GetSrcKind(index)) {
    case Kind::Immediate: return Constant(inst, index);
    case Kind::Scc: return src_code::kScc;
    case Kind::Special35:
    case Kind::Special36:
    case Kind::Special37:
    case Kind::Special38:
    case Kind::Special39: return src_code::kSpecialSource;
    case Kind::Sgpr: UseSgprsBelow(CheckedSgprs(inst, slot.FirstReg(), slot.Dwords())); [[fallthrough]];
    default: return ScalarRegister(inst, slot.operand, slot.offset / 4 + dword);
  }
}

u32 SCOperandEncoder::ScalarRegisterOf(const SCMachineInst& inst, u32 index) const {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  return ScalarRegister(inst, slot.operand, slot.offset / 4);
}

u32 SCOperandEncoder::Src(const SCMachineInst& inst, u32 index) {
  return inst.IsSrcVgpr(index) ? src_code::kFirstVgpr + Vgpr(inst, index) : Ssrc(inst, index);
}

// A field of `bits` bits that counts scalar registers in steps of `alignment` names only SGPRs: M0, EXEC, VCC and the
// other codes of a scalar source would land on an SGPR of the same number, and a register past the field on another.
u32 SCOperandEncoder::AlignedSgprs(const SCMachineInst& inst, u32 index, u32 alignment, u32 bits) {
  if (inst.GetSrcKind(index) != Kind::Sgpr) FailToEncode(inst, "a source is no scalar register");
  const u32 first = Ssrc(inst, index);
  if (first % alignment != 0) FailToEncode(inst, "scalar registers are misaligned");
  if (first / alignment >= 1u << bits) FailToEncode(inst, "a scalar register lies past its field");
  return first / alignment;
}

u32 SCOperandEncoder::ScalarRegisterSource(const SCMachineInst& inst, u32 index) {
  constexpr u32 kFieldBits = 7;
  switch (inst.GetSrcKind(index)) {
    case Kind::Sgpr:
    case Kind::M0:
    case Kind::VirtualM0:
    case Kind::Exec:
    case Kind::Vcc:
    case Kind::FlatScratch: break;
    default: FailToEncode(inst, "a source is no scalar register");
  }
  const u32 code = Ssrc(inst, index);
  if (code >= 1u << kFieldBits) FailToEncode(inst, "a scalar register lies past its field");
  return code;
}

u32 SCOperandEncoder::Immediate(const SCMachineInst& inst, u32 index) const {
  if (!inst.IsSrcImmediate(index)) FailToEncode(inst, "a source is no immediate");
  return inst.GetSrc(index)->Imm32();
}

u32 SCOperandEncoder::Constant(const SCMachineInst& inst, u32 index) {
  const SCMachineOperand& operand = *inst.GetSrc(index);
  if (operand.size == 8) return WideConstant(inst, operand.value);
  if (operand.size != 2 && operand.size != 4) FailToEncode(inst, "an immediate has an odd size");
  // A dword that has an inline code which the source would read otherwise (SrcNeedsLiteral).
  if (operand.size == 4 && inst.SrcNeedsLiteral(index)) return encoder_.SetLiteral(operand.Imm32());
  if (operand.size == 4) return encoder_.EncodeConstant32(operand.Imm32());
  // A 16-bit source reads the 16-bit constants, integer or float.
  const u32 code = encoder_.Isa().EncodeInlineConstant16(u16(operand.value));
  return code == src_code::kLiteral ? encoder_.SetLiteral(u16(operand.value)) : code;
}

u32 SCOperandEncoder::WideConstant(const SCMachineInst& inst, u64 value) {
  const u32 code = encoder_.Isa().EncodeInlineConstant64(value);
  if (code != src_code::kLiteral) return code;

  // Without a type, only a value that both kinds of extension agree on is safe.
  const DataType type = inst.Info().srcType;
  const bool isSmall = type != DataType::Float && value <= INT32_MAX;
  const u32 literal = isSmall ? Low32(value) : SCIsaGeneration::GetLiteralForWide(type, value);
  if (literal == 0) FailToEncode(inst, "no literal stands for a 64-bit constant");
  return encoder_.SetLiteral(literal);
}

SCOperandEncoder::ShiftedCode SCOperandEncoder::SplitInlineShift(u64 value) const {
  const SCIsaGeneration& isa = encoder_.Isa();
  const u32 code = isa.EncodeInlineConstant64(value);
  if (code != src_code::kLiteral || value == 0) return {code, 0};
  const u32 shift = u32(std::countr_zero(value));
  return {isa.EncodeInlineConstant64(value >> shift), shift};
}

bool SCOperandEncoder::ClassifyImm64(const SCMachineInst& inst) const {
  const SCMachineOperand& operand = *inst.GetSrc(0);
  const SCIsaGeneration& isa = encoder_.Isa();
  if (!NeedsLiteral(operand, inst.Compiler(), inst.Info().srcType == DataType::Float)) return true;
  if (SplitInlineShift(operand.value).code != src_code::kLiteral) return true;
  return isa.IsInlineConstant32(Low32(operand.value)) == isa.IsInlineConstant32(High32(operand.value));
}

u32 SCOperandEncoder::ExportTarget(const SCMachineInst& inst) {
  using namespace export_target;
  const u32 n = u32(inst.GetDstRegister());
  const auto among = [&](u32 first, u32 count, u32& written) {
    if (n >= count) FailToEncode(inst, "there is no such export target");
    written |= 1u << n;
    return first + n;
  };
  switch (inst.GetDstKind()) {
    case Kind::PositionExport: return among(kFirstPosition, kNumPositions, exports_.positions);
    case Kind::ParamExport: return among(kFirstParameter, kNumParameters, exports_.parameters);
    case Kind::ColorExport: return among(kFirstColor, kMaxColorTargets, exports_.colorsAndDepth);
    case Kind::DepthExport: exports_.colorsAndDepth |= kDepthWritten; return kDepth;
    // The null target is for exports that the encoder makes itself; an output sent there would be lost.
    default: FailToEncode(inst, "an export has no target");
  }
}

}  // namespace qor::sc
