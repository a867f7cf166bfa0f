// Makes and places the instructions that a MachineBuilder is asked for.
#include "compiler/machine/ir/builder.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/core/debug_info_map.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Sources of a phi are alternatives, so the widest sets the size; those of a merge lie side by
// side, so the sizes add up. Two 4-byte slots give 4 bytes for a phi and 8 for a merge. One source
// that is empty or not an SGPR makes the result a VGPR.
MachineReg JoinedResult(const SCMachineInst& inst) {
  bool allSgprs = inst.GetNumSrcSlots() != 0;
  u32 size = 0;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    if (inst.IsPhi() && slot.operand && slot.operand->kind == OperandKind::LaneMask) return MachineReg::NewLaneMask();
    allSgprs &= slot.operand && slot.operand->IsSgpr();
    size = inst.IsPhi() ? std::max<u32>(size, slot.size) : size + slot.size;
  }
  return allSgprs ? MachineReg::NewSgpr(size) : MachineReg::NewVgpr(size);
}

// Reads the sources and opcode already set on the instruction. No value means that it gets no
// destination.
std::optional<MachineReg> UsualResult(const SCMachineInst& inst) {
  if (inst.Is(Op::Phi, Op::Merge)) return JoinedResult(inst);
  if (inst.Is(Op::SCmpselI32, Op::SCmpselU32, Op::SCmpselI32B64, Op::SCmpselU32B64, Op::VReadlaneB32,
              Op::VReadfirstlaneB32)) {
    return MachineReg::NewSgpr();
  }
  if (inst.Class() == MachineClass::Sopc) return kSccReg;
  // Tested ahead of the Sopp class below, which would leave a branch without a destination.
  if (inst.IsBranch()) return kPlaceholderReg;
  if (inst.IsStore() || inst.IsExport() || inst.Class() == MachineClass::Sopp) return std::nullopt;
  if (inst.Info().dstType == DataType::Mask) return MachineReg::NewLaneMask();
  return inst.IsScalar() ? MachineReg::NewSgpr() : MachineReg::NewVgpr();
}

void SetResult(SCMachineInst& inst, MachineReg dst) {
  // A register of size 0 takes the instruction's own result size in whole dwords: 2 bytes become
  // 4.
  const u32 size = dst.size != 0 ? dst.size : AlignUp(inst.GetDstSize(), 4);
  inst.SetDst(0, dst.kind, dst.reg == MachineReg::kNew ? NewVirtualRegister(inst.Compiler(), dst.kind) : dst.reg, size);
}

}  // namespace

// A slot that has an operand shares it with the instruction, while a loose register gets a new
// operand in the instruction's arena.
void MachineSrc::StoreIn(SCMachineInst* inst, u32 index) const {
  if (slot.operand || loose.kind == OperandKind::None) {
    inst->SetSrcPart(index, slot.operand, slot.offset, slot.size, extension);
  } else if (loose.IsImmediate()) {
    inst->SetSrcImmediate(index, loose.value, loose.size);
  } else if (loose.kind == OperandKind::BlockRef) {
    inst->SetSrcBlock(index, loose.block);
  } else {
    inst->SetSrcPart(index, inst->Arena().New<SCMachineOperand>(loose), slot.offset, slot.size, extension);
  }
  if (SCMachineInstValu* const valu = inst->AsValu()) {
    // Written even when false, so that no modifier of an earlier source stays at this index, as
    // when ExchangeSrcs stores over it.
    valu->SetSrcNeg(index, neg);
    valu->SetSrcAbs(index, abs);
    if (inst->IsSrcImmediate(index)) valu->SetSrcSext(index, false);
  }
}

MachineSrc Src(const SCMachineInst* inst, u32 index) {
  MachineSrc src(inst->GetSrcSlot(index));
  if (const SCMachineInstValu* valu = inst->AsValu()) {
    src.extension = valu->ClassifySrcWidth(index);
    src.neg = valu->GetSrcNeg(index);
    src.abs = valu->GetSrcAbs(index);
  }
  return src;
}

// Offset and size are in bytes, and the offset counts from the part that the source already names:
// 2 within a part at 4 gives 6. Of the immediate 0x80001234, offset 2 and size 2 give 0xFFFF8000
// with sign extension, else 0x8000.
MachineSrc Part(MachineSrc src, u32 offset, u32 size, SrcExtension extension) {
  offset += src.slot.offset;
  if (src.Operand().IsImmediate()) {
    const u64 bits = ExtractBits(src.Operand().value, 8 * offset, 8 * size);
    if (size == 8) return bits;
    return extension == SrcExtension::Sign ? u32(SignExtend(u32(bits), 8 * size)) : u32(bits);
  }
  src.slot.offset = u16(offset);
  src.slot.size = u16(size);
  src.extension = extension;
  src.neg = src.abs = false;
  return src;
}

void ExchangeSrcs(SCMachineInst* inst, MachineOp opcode) {
  // Both are copied out first, since storing one overwrites the other. The caller must pass an
  // opcode that fits the new order.
  const MachineSrc first = Src(inst, 0), second = Src(inst, 1);
  inst->SetOpcode(opcode);
  second.StoreIn(inst, 0);
  first.StoreIn(inst, 1);
}

MachineBuilder MachineBuilder::AfterPhis(SCMachineBlock* block) { return {block, block->GetFirstNonPhi()}; }

MachineBuilder MachineBuilder::AfterEntryPseudos(SCMachineBlock* block) {
  return {block, block->GetFirstAfterEntryPseudos()};
}

MachineBuilder MachineBuilder::BeforeBranch(SCMachineBlock* block) { return {block, block->GetBranch()}; }

MachineBuilder MachineBuilder::BeforeTerminators(SCMachineBlock* block) { return {block, block->GetFirstTerminator()}; }

// The insertion point stays where it is, so successive instructions end up in the order of the
// calls.
SCMachineInst* MachineBuilder::Insert(SCMachineInst* inst) {
  block_->InsertBefore(before_, inst);
  return inst;
}

SCMachineInst* MachineBuilder::BuildWithoutDst(MachineOp opcode, Srcs srcs) {
  SCMachineInst* const inst = SCMachineInst::CreateByOpcode(block_->Cfg().Compiler(), opcode);
  inst->origin = origin;
  if (inst->IsValu() && denormMode != DenormMode::Unset) inst->AsValu()->denormMode = denormMode;
  u32 index = 0;
  for (const MachineSrc& src : srcs) src.StoreIn(inst, index++);
  return Insert(inst);
}

SCMachineInst* MachineBuilder::Build(MachineOp opcode, Srcs srcs) {
  SCMachineInst* const inst = BuildWithoutDst(opcode, srcs);
  // The sources must be in place by now, as the result of a phi or merge follows from them.
  if (const std::optional<MachineReg> dst = UsualResult(*inst)) SetResult(*inst, *dst);
  return inst;
}

SCMachineInst* MachineBuilder::Build(MachineReg dst, MachineOp opcode, Srcs srcs) {
  SCMachineInst* const inst = BuildWithoutDst(opcode, srcs);
  SetResult(*inst, dst);
  return inst;
}

SCMachineInst* MachineBuilder::Replace(SCMachineInst* old, SCMachineInst* replacement) {
  // An unlinked replacement goes to the builder's insertion point, which need not be where the old
  // instruction stands.
  if (!replacement->IsLinked()) Insert(replacement);
  // The result operand itself moves over, so sources that refer to it need no rewriting.
  if (SCMachineOperand* const result = old->GetDst()) replacement->SetDstOperand(0, result);
  if (old->IsKept()) replacement->SetKept();
  replacement->origin = old->origin;
  block_->Cfg().DebugInfo().TransferRecords(old->Id(), replacement->Id(), /*eraseSource=*/true);
  // Must precede the unlinking, or the builder would go on inserting before an instruction that is
  // no longer in the block.
  if (before_ == old) before_ = old->Next();
  old->Unlink();
  return replacement;
}

}  // namespace qor::sc
