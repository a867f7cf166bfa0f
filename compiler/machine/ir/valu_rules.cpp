// The float modes of vector-ALU instructions, and which modifiers and encodings are open to them.
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineClass;
using Op = MachineOp;

// Decides how vector-ALU instructions treat denormals and which encoding their operands and
// modifiers call for. The constructor derives the denormal mode from the opcode's types and the
// compiler's options: a type that is not float counts as flushing, and a half float without
// half-precision support accepts any mode. Three separate queries tell whether modifiers, a mask
// operand or a source operand force the long form, so a caller has to combine them. The
// receive-lane helpers at the end form a chain, in which the lane-active instruction feeds the
// mask and both feed the final select.
Denormals DenormalsOf(DataType type, u32 size, const SCCompiler& compiler) {
  if (type != DataType::Float || (size != 2 && size != 4 && size != 8)) return Denormals::Flush;
  if (size == 2 && !compiler.Isa().HasHalfPrecision()) return Denormals::Any;
  const Option keep = size == 2   ? Option::KeepDenormals16
                      : size == 4 ? Option::KeepDenormals32
                                  : Option::KeepDenormals64;
  return compiler.IsOptionEnabled(keep) ? Denormals::Keep : Denormals::Flush;
}

// A sub-dword instruction carries its modifiers in its extra word, and so never needs the long form for them.
bool ModifiersNeedVop3(const SCMachineInstValu& inst, u32 firstSrc, u32 srcCount) {
  // A compare is judged by its sources alone, since its destination is a mask.
  const bool hasDst = !inst.IsCompare();
  if (hasDst && inst.HasPartialDst()) return false;
  bool needed = hasDst && inst.HasOutputModifiers();
  for (u32 i = firstSrc; i < firstSrc + srcCount; ++i) {
    // One sub-dword source settles the answer for the whole instruction, even if an earlier source
    // is negated. That is why `needed` is gathered and not returned at once.
    if (inst.ClassifySrcWidth(i) != SrcExtension::None) return false;
    needed |= inst.GetSrcNeg(i) || inst.GetSrcAbs(i);
  }
  return needed;
}

bool InterpolationNeedsVop3(const SCMachineInstValu& inst) {
  if (inst.Is(Op::VInterpP1F32, Op::VInterpP2F32)) {
    // Of the sources, only source 1 is looked at for modifiers here.
    return inst.GetSrcNeg(1) || inst.GetSrcAbs(1) || inst.HasOutputModifiers();
  }
  return inst.Is(Op::VInterpMovF32) ? inst.HasOutputModifiers() : !inst.Is(Op::VPkInterpP2F16);
}

bool WritesMaskOtherThanVcc(const SCMachineInst& inst) {
  // A negative index means that the instruction writes no lane mask.
  const i32 index = inst.GetLaneMaskDstIndex();
  return index >= 0 && inst.GetDstKind(u32(index)) != OperandKind::Vcc;
}

bool SourcesAllowSdwa(const SCMachineInstValu& inst, u32 srcCount) {
  bool allVgprs = true;
  for (u32 i = 0; i < srcCount; ++i) {
    if (inst.GetSrcSize(i) > 4 || inst.SrcNeedsLiteral(i)) return false;
    allVgprs &= inst.IsSrcVgpr(i);
  }
  // A single scalar source is enough to require the ScalarSources feature in place of VgprSelects.
  return inst.Compiler().Isa().HasSubDwordFeature(allVgprs ? SubDwordFeature::VgprSelects
                                                           : SubDwordFeature::ScalarSources);
}

// Moves take modifiers although they are untyped; the literal multiply-adds and interpolation take none.
bool TakesModifiers(const SCMachineInst& inst, bool byType) {
  // Tested before the type, so a float result does not open modifiers to these classes.
  if (inst.Class() == Vmadak || inst.Class() == Vintrp) return false;
  return byType || inst.Class() == VmovWide || inst.Is(Op::VMovB32);
}

}  // namespace

SCMachineInstValu::SCMachineInstValu(SCArena& arena, MachineOp opcode, u32 id)
    : MachineClassRange(arena, opcode, id), denormMode(ComputeFloatMode(opcode, Compiler())) {
  // For other results halfResultMode keeps its default.
  if (!HasHalfFloatResult()) return;
  halfResultMode = Compiler().IsOptionEnabled(Option::ClampF16Overflow) ? HalfResultMode::ClampOverflow
                                                                        : HalfResultMode::OverflowToInfinity;
}

DenormMode SCMachineInstValu::ComputeFloatMode(MachineOp opcode, const SCCompiler& compiler) {
  const SCMachineOpcodeInfo& info = InfoOf(opcode);
  // The size of the first source stands for all sources.
  return DenormModeOf({.src = DenormalsOf(info.srcType, info.srcSizes[0], compiler),
                       .dst = DenormalsOf(info.dstType, info.DstElementSize(), compiler)});
}

// The fused instruction treats its sources as `a` did and its result as `b` did. Nothing may depend on keeping the
// denormals of the value in between, or of either end.
DenormMode SCCombineDenormModes(DenormMode a, DenormMode b) {
  using enum DenormMode;
  // An unset `b` puts no demand on the result.
  if (b == Unset) b = Any;
  // Unset as a result means that the two cannot be fused. Here `b` keeps denormals at one end or
  // the other.
  if (b != Flush && b != Any && b != FlushDstAnySrc && b != AnyDstFlushSrc) return Unset;
  switch (a) {
    case Unset:
    case Any:
    case FlushDstAnySrc:
    case KeepDstAnySrc: return b;
    // The sources must flush, so only the destination half of `b` is still open: Flush with Any
    // gives AnyDstFlushSrc, while KeepDstFlushSrc with FlushDstAnySrc gives Flush.
    case Flush:
    case KeepDstFlushSrc:
    case AnyDstFlushSrc: return b == Flush || b == FlushDstAnySrc ? Flush : AnyDstFlushSrc;
    // What is left for `a` keeps the denormals of its sources.
    default: return Unset;
  }
}

void SCMachineInstValu::UpdateSrcWidthMask(u32 index, SrcExtension extension) {
  // Sign extension only means something when fewer bytes are read than the source takes: 2 of 4
  // bytes set the flag, 4 of 4 clear it.
  SetSrcSext(index, extension == SrcExtension::Sign && GetSrcSlot(index).size < GetSrcSize(index));
}

void SCMachineInstValu::SetPartialDst(u8 offset, u8 width, SCMachineSrcSlot preserved) {
  dstOffset = offset;
  dstWidth = width;
  // The old value goes in the slot just past the fixed sources, index 2 for a two-source
  // instruction. It is thereby an ordinary source that use tracking can see.
  SetSrcPart(GetNumFixedSrcs(), preserved.operand, preserved.offset, preserved.size);
}

// Copies the modes of the whole instruction; negation and absolute value belong to the sources and
// are not carried over.
void SCMachineInstValu::CopyModesFrom(const SCMachineInstValu& other) {
  clamp = other.clamp;
  omod = other.omod;
  denormMode = other.denormMode;
  roundMode = other.roundMode;
  minMaxMode = other.minMaxMode;
  halfResultMode = other.halfResultMode;
}

bool SCMachineInstValu::SupportsOutputModifier() const {
  const u32 size = Info().DstElementSize();
  // A half-float result does not qualify by its type, unlike for clamping.
  return TakesModifiers(*this, Info().dstType == DataType::Float && (size == 4 || size == 8));
}

bool SCMachineInstValu::SupportsClamp() const {
  return TakesModifiers(*this, Info().dstType == DataType::Float || Compiler().Isa().HasOpcodeFlagB(Opcode()));
}

bool SCMachineInstValu::SupportsClampNatively() const {
  // Differs from SupportsClamp only for results that are not float, where the generation is asked
  // about integer clamping.
  return TakesModifiers(*this, Info().dstType == DataType::Float || Compiler().Isa().SupportsIntegerClamp(Opcode()));
}

bool SCMachineInstValu::NeedsVop3ForModifiers() const {
  switch (Class()) {
    case ValuCrossLane: return false;
    case Vintrp: return InterpolationNeedsVop3(*this);
    case Vop1:
    case VmovWide: return ModifiersNeedVop3(*this, 0, 1);
    // Source 0 is the mask, so the values that can carry modifiers are sources 1 and 2.
    case Vcndmask: return ModifiersNeedVop3(*this, 1, 2);
    case Vop3Binary: return ModifiersNeedVop3(*this, 0, 2);
    default: return IsVop3Only() || ModifiersNeedVop3(*this, 0, 2);
  }
}

bool SCMachineInstValu::NeedsVop3ForMaskOperand() const {
  switch (Class()) {
    // The short form has no field for a mask and implies VCC, both for the carry written and for
    // the carry read.
    case Vop2Carry: return WritesMaskOtherThanVcc(*this) || GetSrcKind(2) != OperandKind::Vcc;
    case Vcndmask: return GetSrcKind(0) != OperandKind::Vcc;
    case Vopc:
      // With this feature a compare of sources up to 4 bytes can name another mask register
      // without the long form.
      if (Compiler().Isa().HasSubDwordFeature(SubDwordFeature::ScalarSources) && GetSrcSlot(0).size <= 4) return false;
      return GetDstKind() != OperandKind::Vcc;
    default: return IsVop3Only() || WritesMaskOtherThanVcc(*this);
  }
}

bool SCMachineInstValu::NeedsVop3ForSrcOperand() const {
  switch (Class()) {
    case Vop2:
    case Vop2Carry:
    case Vmadak:
    case Vreadlane:
    // The second source field of the short form holds only a VGPR.
    case Vwritelane: return !IsSrcVgpr(1);
    case Vcndmask: return !IsSrcVgpr(2);
    case Vopc: {
      if (IsSrcVgpr(1)) return false;
      const SCIsaGeneration& isa = Compiler().Isa();
      // A scalar second source can still be short if the operands trade places: v1 < s2 becomes s2
      // > v1. This takes a VGPR in source 0 and an opcode for the swapped condition.
      return !IsSrcVgpr(0) || isa.GetSwappedCompare(isa.GetCompareHwOpcode(Opcode(), GetCondition())) == kNoHwOpcode;
    }
    default: return false;
  }
}

bool SCMachineInstValu::SupportsSdwa() const {
  switch (Class()) {
    case Vop1: return SourcesAllowSdwa(*this, 1);
    case Vop2: return !Is(Op::VMacF16) && SourcesAllowSdwa(*this, 2);
    case Vop3:
    case Vop3Binary:
    case Vintrp:
    // For these classes only 2-byte results count, and they depend on the high-half feature.
    case VmovWide: return Info().dstSize == 2 && Compiler().Isa().HasSubDwordFeature(SubDwordFeature::HighHalfSources);
    default: return false;
  }
}

SCMachineInst* SCMachineInstVreceivelane::CreateLaneActive() {
  SCMachineInst* const laneActive = MachineBuilder::Before(this).EmitMask(Op::LaneActive, Src(this, 1));
  // Gives the instruction a second result, an 8-byte VGPR value beside the mask.
  laneActive->SetNewDst(1, OperandKind::VirtualVgpr, 8);
  return laneActive;
}

SCMachineSrcSlot SCMachineInstVreceivelane::CreateLaneMaskOrn2(SCMachineInst* laneActive) {
  if (!laneActive) return GetSrcSlot(3);
  // Computes source 3 | ~laneActive. With source 3 = 0011 and active lanes 0101, the mask is 1011:
  // lanes that are inactive or already set in source 3.
  return MachineSrc(MachineBuilder::Before(this).EmitMask(Op::SOrn2B64, Src(this, 3), laneActive)).slot;
}

void SCMachineInstVreceivelane::CreateCndmaskSelect(SCMachineInst* laneActive, SCMachineSrcSlot mask) {
  // The select must take over the old destination before this instruction gets a new one, so that
  // existing readers see the selected value.
  SCMachineInst* const select = MachineBuilder::After(this).EmitTo(GetDst(), Op::VCndmaskB32);
  SCMachineOperand* const received = SetNewDst(0, OperandKind::VirtualVgpr, 4);
  (mask.operand ? MachineSrc(mask) : MachineSrc(laneActive)).StoreIn(select, 0);
  // The select yields its source 2 where the condition bit is set and source 1 elsewhere. `mask`
  // marks lanes that do not take the received value, laneActive those that do, so the two values
  // change places with the condition.
  select->SetSrc(mask.operand ? 1 : 2, received);
  select->CopySrcFrom(mask.operand ? 2 : 1, 2, this);
}

}  // namespace qor::sc
