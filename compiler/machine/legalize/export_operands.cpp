// An export sends VGPRs: one for each channel, or in the 16-bit formats one for each pair of channels.
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/legalize/half_joins.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool AreHalvesOfOneRegister(const SCMachineSrcSlot& low, const SCMachineSrcSlot& high) {
  return low.operand == high.operand && (low.offset ^ high.offset) == 2;
}

bool IsPackedPair(const SCMachineInst& inst, u32 first) {
  const SCMachineSrcSlot low = inst.GetSrcSlot(first), high = inst.GetSrcSlot(first + 1);
  return inst.IsSrcVgpr(first) && low.size == 2 && high.size == 2 && AreHalvesOfOneRegister(low, high) &&
         low.offset % 4 == 0;
}

// Keeps the exports at the end of a pixel shader next to each other.
void HoistOutOfExit(SCMachineInst* constant) {
  const SCMachineBlock* const block = constant->Block();
  if (block != block->Cfg().MainExit() || block->preds.size() != 1 || block->preds[0]->succs.size() != 1) return;
  constant->Unlink();
  block->preds[0]->InsertBeforeBranch(constant);
}

// A register with the two halves in order, or null if the low half's register is one.
SCMachineInst* EmitPackedHalves(MachineBuilder& b, const SCIsaGeneration& isa, SCMachineSrcSlot low,
                                SCMachineSrcSlot high, bool holdsFloats) {
  if (low.operand->IsImmediate() && high.operand->IsImmediate()) {
    return b.Emit(VMovB32, high.operand->Imm32() << 16 | u16(low.operand->value));
  }
  if (high.operand->IsImmediate() && high.operand->Imm32() == 0 && HasZeroUpperHalf(low)) return nullptr;
  const MachineSrc lowDword = ContainingDword(low), highDword = ContainingDword(high);
  if (AreHalvesOfOneRegister(low, high)) {
    if (IsUpperHalf(low)) return b.Emit(VAlignbyteB32, lowDword, highDword, 2);
    return low.operand->IsVgpr() ? nullptr : b.Emit(VMovB32, lowDword);
  }
  if (holdsFloats && isa.IsOpcodeSupported(VPackB32F16)) return b.Emit(VPackB32F16, low, high);
  return EmitJoinedHalves(b, isa, low, high);
}

}  // namespace

void SCOperandLegalizeVisitor::PackExportHalves(SCMachineInstExport& inst, u32 first, bool holdsFloats) {
  for (const u32 channel : {first, first + 1}) {
    if (!inst.GetSrc(channel)) inst.SetSrcImm32(channel, 0);
  }
  SCMachineSrcSlot packed = inst.GetSrcSlot(first);
  SCMachineInst* const before = inst.Prev();
  MachineBuilder b = MachineBuilder::Before(&inst);
  if (SCMachineInst* const pack = EmitPackedHalves(b, isa_, packed, inst.GetSrcSlot(first + 1), holdsFloats)) {
    packed = {pack->GetDst()};
    VisitBetween(*inst.Block(), before, &inst);
  }
  inst.SetSrcPart(first, packed.operand, packed.offset, 2);
  inst.SetSrcPart(first + 1, packed.operand, packed.offset + 2, 2);
}

void SCOperandLegalizeVisitor::MoveExportConstantToVgpr(SCMachineInstExport& inst, u32 channel) {
  // The channel takes the bits its slot names, which need not be the immediate's low ones.
  const SCMachineSrcSlot slot = inst.GetSrcSlot(channel);
  inst.SetSrcPart(channel, slot.operand, slot.offset, slot.size, SrcExtension::Zero);
  inst.SetSrcImm32(channel, inst.GetSrc(channel)->Imm32());
  MoveSrcToVgpr(inst, channel);
  if (cfg_.Compiler().Stage() == SCStage::Pixel) HoistOutOfExit(inst.GetSrcDef(channel));
}

// The upper half of an odd 16-bit channel is shifted out when the pair is packed, and so need not be clean.
void SCOperandLegalizeVisitor::LegalizeExportChannel(SCMachineInstExport& inst, u32 channel) {
  if (inst.IsSrcImmediate(channel)) return MoveExportConstantToVgpr(inst, channel);
  if (KeepsUpperHalf(inst.GetSrcDef(channel)) && !(inst.halfData && channel % 2 == 1)) {
    inst.MutableSrcSlot(channel).size = 2;
  }
  RequireWholeVgprs(inst, channel);
}

// Where the client takes 16-bit exports, a half at the start of a VGPR goes out as it is, and so does a pair that
// is already the two halves of one register; the other halves are extracted.
void SCOperandLegalizeVisitor::LegalizeExportHalves(SCMachineInstExport& inst) {
  std::array<bool, kExportChannels> extracts{};
  for (const u32 channel : SetBits(inst.channelMask)) {
    if (inst.IsSrcVgpr(channel) && KeepsUpperHalf(inst.GetSrcDef(channel)) && channel % 2 == 0) {
      extracts[channel] = true;
      inst.MutableSrcSlot(channel).size = 2;
    }
    if (inst.GetSrcSlot(channel).offset % 4 != 0) extracts[channel] = true;
    if (inst.IsSrcImmediate(channel)) {
      MoveExportConstantToVgpr(inst, channel);
    } else if (!inst.IsSrcVgpr(channel)) {
      if (inst.GetSrcSlot(channel).size < 4) {
        extracts[channel] = true;
      } else if (!extracts[channel]) {
        MoveSrcToVgpr(inst, channel);
      }
    }
  }
  for (const u32 first : {0u, 2u}) {
    if (IsPackedPair(inst, first) || !switches_.legalizeScalarOperands) continue;
    for (const u32 channel : {first, first + 1}) {
      if (extracts[channel]) fields_.Expand(inst, channel, SrcExtension::Zero);
    }
  }
}

void SCOperandLegalizeVisitor::AddExportTemporaries(SCMachineInstExport& inst) {
  for (u32 i = 0; i < ExportTemporaryCount(inst.channelMask); ++i) inst.SetNewDst(1 + i, OperandKind::VirtualVgpr, 4);
}

void SCOperandLegalizeVisitor::VisitExport(SCMachineInstExport& inst) {
  const bool holdsIntegers = inst.format == ExportFormat::Uint16Abgr || inst.format == ExportFormat::Sint16Abgr;
  if (IsPackedFormat(inst.format)) {
    if (inst.channelMask & kFirstExportPair) PackExportHalves(inst, 0, !holdsIntegers);
    if (inst.channelMask & kSecondExportPair) PackExportHalves(inst, 2, !holdsIntegers);
    return;
  }
  if (inst.halfData && cfg_.Compiler().IsOptionEnabled(Option::ExportD16)) {
    LegalizeExportHalves(inst);
    if (inst.format == ExportFormat::Undecided) AddExportTemporaries(inst);
    return;
  }
  for (const u32 channel : SetBits(inst.channelMask)) LegalizeExportChannel(inst, channel);

  const bool isPixelOutput =
      inst.GetDstKind() == OperandKind::ColorExport || inst.GetDstKind() == OperandKind::DepthExport;
  if (inst.format == ExportFormat::Undecided && isPixelOutput) AddExportTemporaries(inst);
}

}  // namespace qor::sc
