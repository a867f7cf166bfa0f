// Writes sequences of machine instructions, a line an instruction:
//
//   using enum MachineOp;
//   MachineBuilder b = MachineBuilder::Before(inst);
//   auto* rcp = b.Emit(VRcpF32, Src(inst, 1));
//   auto* big = b.Compare(VCmpF32, SCCompareCond::Gt, Abs(rcp), 1.0f);
//   b.Replace(inst, b.Emit(VCndmaskB32, big, Neg(rcp), 0));
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// A register named outright, or a virtual one that is yet to be numbered.
struct MachineReg {
  static constexpr i32 kNew = -1;

  // Size 0 is the size that the opcode prescribes for its destination.
  static constexpr MachineReg NewVgpr(u32 size = 0) { return {OperandKind::VirtualVgpr, kNew, size}; }
  static constexpr MachineReg NewSgpr(u32 size = 0) { return {OperandKind::VirtualSgpr, kNew, size}; }
  static constexpr MachineReg NewLaneMask() { return {OperandKind::LaneMask, kNew, 8}; }
  static constexpr MachineReg NewM0() { return {OperandKind::VirtualM0, kNew, 4}; }
  static constexpr MachineReg Vgpr(i32 reg, u32 size = 4) { return {OperandKind::Vgpr, reg, size}; }
  static constexpr MachineReg Sgpr(i32 reg, u32 size = 4) { return {OperandKind::Sgpr, reg, size}; }
  static constexpr MachineReg Of(OperandKind kind, i32 reg = 0) { return {kind, reg, GetTypeByteSize(kind)}; }

  OperandKind kind;
  i32 reg;
  u32 size;
};
inline constexpr MachineReg kExecReg = MachineReg::Of(OperandKind::Exec);
inline constexpr MachineReg kVccReg = MachineReg::Of(OperandKind::Vcc);
inline constexpr MachineReg kSccReg = MachineReg::Of(OperandKind::Scc);
inline constexpr MachineReg kM0Reg = MachineReg::Of(OperandKind::M0);
inline constexpr MachineReg kPlaceholderReg = MachineReg::Of(OperandKind::None);

// Anything that can be a source, with its modifiers. An instruction stands for its destination 0, a number for an
// immediate of the number's own size, a block for a branch target, and {} for an empty slot.
struct MachineSrc {
  MachineSrc() = default;
  MachineSrc(SCMachineSrcSlot slot) : slot(slot) {}
  MachineSrc(SCMachineOperand* operand) : slot{operand, operand ? operand->size : u16{0}} {}
  MachineSrc(const SCMachineInst* inst) : MachineSrc(inst->GetDst()) {}
  MachineSrc(MachineReg reg) : slot{nullptr, u16(reg.size)}, loose{reg.kind, u16(reg.size), reg.reg} {}
  MachineSrc(SCMachineBlock* target) : slot{nullptr, 4}, loose{OperandKind::BlockRef, 4} { loose.block = target; }
  MachineSrc(u32 value) : MachineSrc(value, 4) {}
  MachineSrc(i32 value) : MachineSrc(u32(value), 4) {}
  MachineSrc(u64 value) : MachineSrc(value, 8) {}
  MachineSrc(float value) : MachineSrc(std::bit_cast<u32>(value), 4) {}
  MachineSrc(double value) : MachineSrc(std::bit_cast<u64>(value), 8) {}
  MachineSrc(u64 value, u16 size) : slot{nullptr, size}, loose{OperandKind::Immediate, size, 0} { loose.value = value; }

  const SCMachineOperand& Operand() const { return slot.operand ? *slot.operand : loose; }

  // Makes this source `index` of the instruction. Only vector-ALU instructions take the modifiers.
  void StoreIn(SCMachineInst* inst, u32 index) const;

  SCMachineSrcSlot slot;
  SCMachineOperand loose;  // What is read when the slot has no operand.
  SrcExtension extension = SrcExtension::None;
  bool neg = false;
  bool abs = false;
};

// Source `index` of an instruction as it stands now, with its modifiers.
MachineSrc Src(const SCMachineInst* inst, u32 index);

// `size` bytes of a source, from its byte `offset`, without its modifiers.
MachineSrc Part(MachineSrc src, u32 offset, u32 size, SrcExtension extension = SrcExtension::None);
inline MachineSrc Dword(MachineSrc src, u32 index) { return Part(src, 4 * index, 4); }
inline MachineSrc Lo(MachineSrc src) { return Dword(src, 0); }
inline MachineSrc Hi(MachineSrc src) { return Dword(src, 1); }

// The whole dword that a slot reads a part of.
inline MachineSrc ContainingDword(SCMachineSrcSlot slot) {
  return Dword(SCMachineSrcSlot{slot.operand, 4, 0}, slot.offset / 4);
}

inline MachineSrc Imm16(u16 value) { return MachineSrc(value, 2); }

// The carry that EmitWithCarry added.
inline MachineSrc Carry(const SCMachineInst* inst) { return inst->GetDst(1); }

inline MachineSrc Neg(MachineSrc src) {
  src.neg = !src.neg;
  return src;
}
inline MachineSrc Abs(MachineSrc src) {
  src.abs = true;
  src.neg = false;
  return src;
}

// Exchanges sources 0 and 1 with their modifiers, for an opcode that takes them in the other order.
void ExchangeSrcs(SCMachineInst* inst, MachineOp opcode);

// Instructions appear in the order in which they are emitted. Never nest two Emit calls as arguments of a third:
// the order of their evaluation is the host compiler's choice.
class MachineBuilder {
 public:
  using Srcs = std::initializer_list<MachineSrc>;

  static MachineBuilder Before(SCMachineInst* inst) { return MachineBuilder(inst->Block(), inst); }
  static MachineBuilder After(SCMachineInst* inst) { return MachineBuilder(inst->Block(), inst->Next()); }
  static MachineBuilder AtEnd(SCMachineBlock* block) { return MachineBuilder(block, nullptr); }
  static MachineBuilder AfterPhis(SCMachineBlock* block);
  static MachineBuilder AfterEntryPseudos(SCMachineBlock* block);
  static MachineBuilder BeforeBranch(SCMachineBlock* block);
  static MachineBuilder BeforeTerminators(SCMachineBlock* block);

  SCMachineBlock* Block() const { return block_; }
  bool IsAtEndOf(const SCMachineBlock* block) const { return block_ == block && !before_; }

  // The result is a new virtual register of the opcode's size: an SGPR for scalar opcodes and lane reads, a lane mask
  // for vector compares, else a VGPR. That of a merge or a phi is as wide as its sources make it, and an SGPR when
  // they all are.
  SCMachineInst* Emit(MachineOp opcode, const auto&... srcs) { return Build(opcode, {MachineSrc(srcs)...}); }

  // The result is the given register, or the given operand, which is taken from the instruction that defines it.
  SCMachineInst* EmitTo(MachineReg dst, MachineOp opcode, const auto&... srcs) {
    return Build(dst, opcode, {MachineSrc(srcs)...});
  }
  SCMachineInst* EmitTo(SCMachineOperand* dst, MachineOp opcode, const auto&... srcs) {
    SCMachineInst* const inst = EmitVoid(opcode, srcs...);
    inst->SetDstOperand(0, dst);
    return inst;
  }
  SCMachineInst* EmitMask(MachineOp opcode, const auto&... srcs) {
    return EmitTo(MachineReg::NewLaneMask(), opcode, srcs...);
  }

  // No destination at all.
  SCMachineInst* EmitVoid(MachineOp opcode, const auto&... srcs) {
    return BuildWithoutDst(opcode, {MachineSrc(srcs)...});
  }

  // Also writes a new lane mask, as destination 1.
  SCMachineInst* EmitWithCarry(MachineOp opcode, const auto&... srcs) {
    SCMachineInst* const inst = Emit(opcode, srcs...);
    inst->SetNewDst(1, OperandKind::LaneMask, 8);
    return inst;
  }

  // A vector or scalar compare, a compare-and-select or a wave-wide if. Scalar compares write SCC.
  SCMachineInst* Compare(MachineOp opcode, SCCompareCond condition, const auto&... srcs) {
    SCMachineInst* const inst = Emit(opcode, srcs...);
    inst->SetCondition(condition);
    return inst;
  }

  // Places an instruction that was made elsewhere.
  SCMachineInst* Insert(SCMachineInst* inst);

  // `replacement` takes over destination 0, the origin, the debug records and the kept mark of `old`, which leaves its
  // block. The builder stays usable.
  SCMachineInst* Replace(SCMachineInst* old, SCMachineInst* replacement);

  // Given to the instructions emitted from now on.
  MachineOrigin origin;
  DenormMode denormMode = DenormMode::Unset;  // Unset leaves each its default.

 private:
  MachineBuilder(SCMachineBlock* block, SCMachineInst* before) : block_(block), before_(before) {}

  SCMachineInst* Build(MachineOp opcode, Srcs srcs);
  SCMachineInst* Build(MachineReg dst, MachineOp opcode, Srcs srcs);
  SCMachineInst* BuildWithoutDst(MachineOp opcode, Srcs srcs);

  SCMachineBlock* block_;
  SCMachineInst* before_;  // Null: at the end.
};

}  // namespace qor::sc
