// Correctly rounded square roots from the reciprocal square root, refined with fused multiply-adds:
//
//   g = s r, h = r / 2, e = 1/2 - h g;  g += g e, h += h e;  then g += (s - g^2) h, once or twice
//
// A tiny s is scaled up by an even power of two first, and its root down by half of it. Zeros and +inf pass through.
#include <cmath>

#include "compiler/machine/lower/float_division.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Mode = DenormMode;

// The values that are their own root.
constexpr u32 kZeroOrInfinity = 0x260;

// For the steps that read the input or its scaled form: its sources as the instruction asks, any result.
Mode ScalingMode(Mode mode) {
  using enum DenormMode;
  constexpr Mode kByMode[] = {Unset, AnyDstFlushSrc, AnyDstKeepSrc, AnyDstFlushSrc, AnyDstKeepSrc, Any, Any,
                              Any,   AnyDstFlushSrc, AnyDstKeepSrc};
  return kByMode[ToUnderlying(mode)];
}

// For the copy that applies the source modifiers: a denormal that the instruction keeps must survive the copy too, so
// its result is treated as its source is.
Mode CopyMode(Mode mode) {
  if (mode == Mode::Unset) return mode;
  const Denormals src = DenormalSidesOf(mode).src;
  return DenormModeOf({.src = src, .dst = src});
}

// For the step that scales the root down: its result as the instruction asks, of a normal source.
Mode FinishingMode(Mode mode) {
  using enum DenormMode;
  constexpr Mode kByMode[] = {Unset, FlushDstKeepSrc, FlushDstKeepSrc, Keep, Keep, AnyDstKeepSrc, FlushDstKeepSrc,
                              Keep,  AnyDstKeepSrc,   AnyDstKeepSrc};
  return kByMode[ToUnderlying(mode)];
}

struct SqrtForm {
  MachineOp mov, max, compare, classCompare, ldexp, rsq, mul, fma;
  u32 refinements;
  MachineSrc threshold, half;  // Below the threshold the input is scaled up.
  i32 scaleUp;
  bool movesScales;  // The scales are no inline constants, and are moved into registers first.
  Mode rsqMode;
};

const SqrtForm kSingle{VMovB32, VMaxF32,    VCmpF32, VCmpClassF32,          VLdexpF32, VRsqF32,
                       VMulF32, VFmaF32,    1,       std::ldexp(1.0f, -96), 0.5f,      32,
                       false,   Mode::Unset};
const SqrtForm kDouble{VMovB64, VMaxF64,   VCmpF64, VCmpClassF64,          VLdexpF64, VRsqF64,
                       VMulF64, VFmaF64,   2,       std::ldexp(1.0, -767), 0.5,       256,
                       true,    Mode::Keep};

MachineSrc Scale(MachineBuilder& b, const SqrtForm& form, i32 exponent) {
  return form.movesScales ? MachineSrc(b.Emit(VMovB32, exponent)) : MachineSrc(exponent);
}

SCMachineInst* WithMode(SCMachineInst* inst, Mode mode) {
  inst->AsValu()->denormMode = mode;
  return inst;
}

void ExpandSqrt(SCMachineInstValu& inst, const SqrtForm& form) {
  const Mode mode = inst.denormMode, scaling = ScalingMode(mode);
  MachineBuilder b = MachineBuilder::Before(&inst);
  const bool hasModifiers = inst.GetSrcNeg(0) || inst.GetSrcAbs(0);
  const MachineSrc x =
      hasModifiers ? WithMode(EmitPlainCopy(b, form.max, Src(&inst, 0)), CopyMode(mode)) : Src(&inst, 0);

  auto* const threshold = b.Emit(form.mov, form.threshold);
  auto* const isTiny = WithMode(b.Compare(form.compare, SCCompareCond::Lt, x, threshold), Mode::Any);
  auto* const scaleUp = b.Emit(VCndmaskB32, isTiny, 0, Scale(b, form, form.scaleUp));
  auto* const s = WithMode(b.Emit(form.ldexp, x, scaleUp), scaling);
  auto* const r = b.Emit(form.rsq, s);
  if (form.rsqMode != Mode::Unset) WithMode(r, form.rsqMode);

  b.denormMode = Mode::Keep;
  SCMachineInst* g = b.Emit(form.mul, s, r);
  SCMachineInst* h = b.Emit(form.mul, form.half, r);
  auto* const e = b.Emit(form.fma, Neg(h), g, form.half);
  g = b.Emit(form.fma, g, e, g);
  SCMachineInst* const error = b.Emit(form.fma, Neg(g), g, s);
  h = b.Emit(form.fma, h, e, h);
  g = b.Emit(form.fma, error, h, g);
  for (u32 round = 1; round < form.refinements; ++round) {
    SCMachineInst* const nextError = b.Emit(form.fma, Neg(g), g, s);
    g = b.Emit(form.fma, nextError, h, g);
  }
  b.denormMode = Mode::Unset;

  // The single form tests for the values that are their own root before it scales down, the double form after.
  const auto testSpecial = [&] { return b.Compare(form.classCompare, SCCompareCond::Class, s, kZeroOrInfinity); };
  SCMachineInst* isSpecial = form.movesScales ? nullptr : testSpecial();
  auto* const scaleDown = b.Emit(VCndmaskB32, isTiny, 0, Scale(b, form, -form.scaleUp / 2));
  if (!isSpecial) isSpecial = testSpecial();
  auto* const root = WithMode(b.Emit(form.ldexp, g, scaleDown), FinishingMode(mode));
  if (form.mov == VMovB32) {
    SCMachineInst* result = b.Emit(VCndmaskB32, isSpecial, root, s);
    if (inst.HasOutputModifiers()) result = b.Emit(VMovB32, result);
    return ReplaceWithOutputModifiers(b, inst, result);
  }
  // The double is selected a dword at a time.
  auto* const low = b.Emit(VCndmaskB32, isSpecial, Lo(root), Lo(s));
  auto* const high = b.Emit(VCndmaskB32, isSpecial, Hi(root), Hi(s));
  if (!inst.HasOutputModifiers()) return ReplaceWithHalves(b, inst, low, high);
  auto* const merged = b.Emit(Merge, low, high);
  ReplaceWithOutputModifiers(b, inst, b.Emit(VMovB64, merged));
}

}  // namespace

void ExpandSqrtIeeeF32(SCMachineInstValu& inst) { ExpandSqrt(inst, kSingle); }
void ExpandSqrtIeeeF64(SCMachineInstValu& inst) { ExpandSqrt(inst, kDouble); }

}  // namespace qor::sc
