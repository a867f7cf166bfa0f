// The fractional part on generations whose v_fract is wrong for some inputs, or rounds up to 1 for a tiny negative one.
#include "compiler/select/ops/alu/alu.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The largest numbers below 1.
constexpr u32 kFloatBelowOne = 0x3F7FFFFF;
constexpr u64 kDoubleBelowOne = 0x3FEFFFFF'FFFFFFFF;
constexpr u32 kFloatExponentShift = 23;
constexpr u32 kDoubleExponentShift = 52;

// The class bits of the signalling and the quiet NaN.
constexpr u32 kNanClasses = 3;

// For a tiny negative x, x - floor(x) is so close to 1 that it rounds to 1. A source with abs and
// no neg cannot be negative, so it needs no bound.
bool MayRoundToOne(const SCSelector& s, const SCMachineInst* fract) {
  const MachineSrc x = Src(fract, 0);
  return s.isa.NeedsClampedFract() && !(x.abs && !x.neg);
}

// The bound is scaled as the result is.
i32 OutputExponentOf(const SCMachineInst* mi) { return ToUnderlying(mi->AsValu()->omod); }

// Clears them at the old place as well; otherwise the floor would be scaled or clamped before the
// subtraction.
void MoveOutputModifiers(SCMachineInst* from, SCMachineInst* to) {
  to->AsValu()->clamp = std::exchange(from->AsValu()->clamp, false);
  to->AsValu()->omod = std::exchange(from->AsValu()->omod, OutputModifier::None);
}

SCMachineInst* EmitMinMax(MachineBuilder& b, MachineOp op, MinMaxMode mode, MachineSrc x, MachineSrc y) {
  SCMachineInst* const mi = b.Emit(op, x, y);
  mi->AsValu()->minMaxMode = mode;
  return mi;
}

}  // namespace

SCMachineInst* CorrectFract32(SCSelector& s, const SCInst* inst, SCMachineInst* fract) {
  if (!(s.isa.NeedsFloorFract() && s.Stage() != SCStage::Pixel) && !MayRoundToOne(s, fract)) return fract;

  MachineBuilder b = s.AtEnd();
  SCMachineInst* value = fract;
  if (s.isa.NeedsFloorFract()) {
    // The instruction already appended becomes the floor, and the subtraction gives the fraction:
    // for -0.25 the floor is -1 and the result 0.75.
    fract->SetOpcode(VFloorF32);
    value = b.Emit(VSubF32, Src(fract, 0), fract);
    CopyInstAttributes(inst, value);
    MoveOutputModifiers(fract, value);
  }

  // Adding to the exponent field scales the bound by a power of two. An exponent of 1 gives
  // 0x3FFFFFFF, just below 2; with -1 the sum wraps to 0x3EFFFFFF, just below 0.5.
  const u32 bound = kFloatBelowOne + (u32(OutputExponentOf(value)) << kFloatExponentShift);
  SCMachineInst* const bounded = s.isa.HasOpcode(VMinLegacyF32)
                                     ? b.Emit(VMinLegacyF32, bound, value)
                                     : EmitMinMax(b, VMinF32, MinMaxMode::Single, bound, value);
  if (!s.builder.RequiresExactFloat(fract)) return bounded;
  // A minimum may return the bound for a NaN, so the lanes where the value is NaN take the value
  // itself.
  return b.Emit(VCndmaskB32, b.Compare(VCmpClassF32, SCCompareCond::Class, value, kNanClasses), bounded, value);
}

SCMachineInst* CorrectFract64(SCSelector& s, SCMachineInst* fract) {
  if (!s.isa.NeedsFloorFract() && !MayRoundToOne(s, fract)) return fract;

  MachineBuilder b = s.AtEnd();
  SCMachineInst* value = fract;
  if (s.isa.NeedsFloorFract()) {
    fract->SetOpcode(VFloorF64);
    // There is no 64-bit subtraction, so the negated floor is added.
    value = b.Emit(VAddF64, Src(fract, 0), Neg(fract));
    MoveOutputModifiers(fract, value);
  }

  const u64 bits = kDoubleBelowOne + (u64(i64{OutputExponentOf(value)}) << kDoubleExponentShift);
  SCMachineInst* const boundLow = b.Emit(VMovB32, Lo(bits));
  SCMachineInst* const boundHigh = b.Emit(VMovB32, Hi(bits));
  SCMachineInst* const bounded =
      EmitMinMax(b, VMinF64, MinMaxMode::HalfOrDouble, b.Emit(Merge, boundLow, boundHigh), value);

  SCMachineInst* const isNan = b.Compare(VCmpClassF64, SCCompareCond::Class, value, kNanClasses);
  // The select works on 32 bits, so each half is chosen separately, by the same mask.
  SCMachineInst* const low = b.Emit(VCndmaskB32, isNan, Lo(bounded), Lo(value));
  SCMachineInst* const high = b.Emit(VCndmaskB32, isNan, Hi(bounded), Hi(value));
  SCMachineInst* const result = b.Emit(Merge, low, high);
  return EmitMinMax(b, VMaxF64, MinMaxMode::Single, result, result);
}

}  // namespace qor::sc
