// The early lowering pass: which rewrite each opcode gets.
#include "common/bits.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/lower/buffer_split.h"
#include "compiler/machine/lower/float_division.h"
#include "compiler/machine/lower/lower_insts.h"
#include "compiler/machine/lower/lowering_visitor.h"
#include "compiler/machine/lower/packed_math.h"
#include "compiler/machine/lower/wide_integers.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The format that the export will be converted to: the one that the depth outputs choose for the depth, and for a
// colour left undecided the one that the client has chosen.
ExportFormat ExpectedFormat(const SCMachineInstExport& inst) {
  if (inst.GetDstKind() == OperandKind::DepthExport) return DepthExportFormat(inst.Compiler().Builder().pixel.control);
  if (inst.format != ExportFormat::Undecided) return inst.format;
  return ClientExportFormat(inst.Compiler(), u32(inst.GetDstRegister()));
}

// Whether the generation has what turns half floats into the format. For the depth and an undecided colour, the
// encoder converts them within a sequence of fixed length: for a colour, for the client's format and for the one that
// stands in the code.
bool CanConvertHalves(const SCIsaGeneration& isa, const SCMachineInstExport& inst) {
  const auto canBuild = [&](ExportFormat format) {
    return CanBuildExportSequence(isa, format, true, inst.channelMask, 0);
  };
  switch (inst.GetDstKind()) {
    case OperandKind::DepthExport: return canBuild(ExpectedFormat(inst));
    case OperandKind::ColorExport: break;
    default: return true;  // Positions and parameters have no format.
  }
  const ExportFormat format = ExpectedFormat(inst);
  if (inst.format == ExportFormat::Undecided) return canBuild(format) && canBuild(kFormatInCode);
  const MachineOp conversion = ConversionFor(format, true).op;
  return conversion == None || isa.IsOpcodeSupported(conversion);
}

// The conversions of 32-bit data read floats, but for the integer formats integers; a half float goes to the integer
// that it truncates to, as it would in one step.
void WidenChannels(SCMachineInstExport& color, ExportFormat format) {
  const MachineOp toInteger = format == ExportFormat::Uint16Abgr   ? VCvtU32F32
                              : format == ExportFormat::Sint16Abgr ? VCvtI32F32
                                                                   : None;
  MachineBuilder b = MachineBuilder::Before(&color);
  for (const u32 i : SetBits(color.channelMask)) {
    SCMachineInst* wide = b.Emit(VCvtF32F16, Src(&color, i));
    if (toInteger != None) wide = b.Emit(toInteger, wide);
    color.SetSrc(i, wide->GetDst());
  }
  color.halfData = false;
}

class SCLegalizeVisitor final : public SCLoweringVisitor {
 public:
  using SCLoweringVisitor::SCLoweringVisitor;

 private:
  void VisitValu(SCMachineInstValu& inst) override;
  void VisitVreceivelane(SCMachineInstVreceivelane& inst) override;
  void VisitVop3p(SCMachineInstVop3p& inst) override;
  void VisitBuffer(SCMachineInstBuffer& inst) override;
  void VisitExport(SCMachineInstExport& inst) override;

  template <typename Rewrite, typename... Args>
  void Changed(Rewrite rewrite, SCMachineInstValu& inst, Args... args) {
    rewrite(inst, args...);
    NoteChange();
  }
};

bool LacksItsClamp(const SCMachineInstValu& inst) { return inst.clamp && !inst.SupportsClampNatively(); }

// The multiply-add can clamp where the multiply cannot.
void AddZeroAddend(SCMachineInstValu& inst, MachineOp mad) {
  const u32 factorSrcs = inst.GetNumFixedSrcs();
  inst.SetOpcode(mad);
  for (u32 i = factorSrcs; i < inst.GetNumFixedSrcs(); ++i) inst.SetSrcImm16(i, 0);
}

// A new instruction of `opcode`, with the flags, the modes and the first two sources of `inst`, takes its place.
SCMachineInstValu* ReplaceWithOpcode(SCMachineInstValu& inst, MachineOp opcode) {
  auto* const replacement = SCMachineInst::CreateByOpcode(inst.Compiler(), opcode)->AsValu();
  replacement->flags = inst.flags;
  replacement->CopyModesFrom(inst);
  replacement->precise = inst.precise;
  replacement->subDwordExcluded = inst.subDwordExcluded;
  for (const u32 i : {0, 1}) Src(&inst, i).StoreIn(replacement, i);
  MachineBuilder::Before(&inst).Replace(&inst, replacement);
  return replacement;
}

// The clamped multiply-add of the product and 0.
void ReplaceWithClampedMultiplyAdd(SCMachineInstValu& inst) {
  constexpr u32 kAddend = 2;
  SCMachineInstValu* const mad = ReplaceWithOpcode(inst, VMadU16);
  mad->clamp = true;
  mad->SetSrcImm16(kAddend, 0);
}

void SCLegalizeVisitor::VisitValu(SCMachineInstValu& inst) {
  switch (inst.Opcode()) {
    case VDivF32:
    case VDivClampF32:
    case VDivFfF32:
    case VDivRelaxedF32:
    case VDivIeeeF32: return Changed(ExpandDivF32, inst);
    case VDivF16: return Changed(ExpandDivF16, inst);
    case VDivIeeeF16: return Changed(ExpandDivIeeeF16, inst);

    // Only a clamp tells the signed forms from the unsigned ones.
    case VAddI32:
    case VSubI32:
      if (inst.clamp) return;
      ReplaceWithOpcode(inst, inst.Is(VAddI32) ? VAddU32 : VSubU32);
      return NoteChange();
    case VMulLoI16:
      if (inst.clamp) return;
      inst.SetOpcode(VMulLoU16);
      return NoteChange();
    case VMulLoU16:
      if (LacksItsClamp(inst)) Changed(ReplaceWithClampedMultiplyAdd, inst);
      return;

    case VMulI32I24:
    case VMulU32U24:
    case VMadI32I24:
    case VMadU32U24:
      if (LacksItsClamp(inst) && EmulateClampedMul24(inst)) NoteChange();
      return;
    default: return;
  }
}

// A lane gets the default value if the mask says so, or if the lane that it reads from is inactive.
void SCLegalizeVisitor::VisitVreceivelane(SCMachineInstVreceivelane& inst) {
  constexpr u32 kDefaultSrc = 2, kMaskSrc = 3;
  if (inst.hasDefaultSelect) return;
  const bool hasMask = !inst.IsSrcImmediate(kMaskSrc) || inst.GetSrc(kMaskSrc)->value != 0;
  if (!inst.ChecksActiveLanes() && !hasMask) return inst.SetSrcImm32(kDefaultSrc, 0);
  SCMachineInst* const laneActive = inst.ChecksActiveLanes() ? inst.CreateLaneActive() : nullptr;
  inst.CreateCndmaskSelect(laneActive, hasMask ? inst.CreateLaneMaskOrn2(laneActive) : SCMachineSrcSlot{});
  inst.hasDefaultSelect = true;
  NoteChange();
}

void SCLegalizeVisitor::VisitVop3p(SCMachineInstVop3p& inst) {
  const bool splits = HasConstantHalf(inst);
  if (FoldBroadcastSources(inst)) NoteChange();
  if (inst.Info().Has(MachineOpTrait::Packed8)) return Changed(ExpandPacked8, inst);
  if (inst.Is(VPkAbsI16)) return Changed(ExpandPackedAbsI16, inst);

  if (inst.Is(VPkDivIeeeF16) || (inst.Is(VPkDivF16) && splits)) {
    const SCMachineInst* const join = SplitPackedWithPerm(inst);
    for (const u32 half : {0, 1}) join->GetSrcDef(half)->Accept(*this);
    return NoteChange();
  }
  if (inst.Is(VPkDivF16)) return Changed(ExpandPackedDivF16, inst);
  if (inst.Is(VPkMulLoU16) && LacksItsClamp(inst)) Changed(AddZeroAddend, inst, VPkMadU16);
  if (splits && !inst.Is(VPkMadMixF16, VPkMed3I16, VPkMed3U16)) {
    SplitPackedWithPerm(inst);
    NoteChange();
  } else if (inst.Is(VPkMulLoI16) && !inst.clamp) {
    inst.SetOpcode(VPkMulLoU16);
    NoteChange();
  }
}

void SCLegalizeVisitor::VisitBuffer(SCMachineInstBuffer& inst) {
  if (inst.addr64 && !isa_.SupportsBufferAddr64() && ConvertBufferToFlat(inst)) NoteChange();
}

void SCLegalizeVisitor::VisitExport(SCMachineInstExport& inst) {
  if (inst.halfData && !CanConvertHalves(isa_, inst)) WidenChannels(inst, ExpectedFormat(inst));
  // The encoder converts for an undecided format. Half floats that go out as such need only packing, which comes later.
  if (inst.format == ExportFormat::Undecided || (inst.format == ExportFormat::Fp16Abgr && inst.halfData)) return;
  const ExportConversion conversion = ConversionFor(inst.format, inst.halfData);
  if (conversion.op == None) return;

  MachineBuilder b = MachineBuilder::Before(&inst);
  if (!conversion.packsPairs) {
    for (const u32 i : SetBits(inst.channelMask)) inst.SetSrc(i, b.Emit(conversion.op, Src(&inst, i))->GetDst());
    return;
  }
  const auto channel = [&](u32 i) { return inst.GetSrc(i) ? Src(&inst, i) : MachineSrc(0); };
  for (const u32 pair : {kFirstExportPair, kSecondExportPair}) {
    if (!(inst.channelMask & pair)) continue;
    const u32 first = std::countr_zero(pair);
    SCMachineOperand* const packed = b.Emit(conversion.op, channel(first), channel(first + 1))->GetDst();
    inst.SetSrcPart(first, packed, 0, 2);
    inst.SetSrcPart(first + 1, packed, 2, 2);
    inst.channelMask |= pair;
  }
}

}  // namespace

bool LegalizeInsts(SCCfg& cfg) { return SCLegalizeVisitor(cfg).Run(); }

}  // namespace qor::sc
