// Float division as a multiplication by the reciprocal, refined where the result must be correctly rounded.
#include "compiler/machine/lower/float_division.h"

#include <cfloat>
#include <cmath>

#include "common/bits.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;
using Mode = DenormMode;

constexpr u32 kNumerator = 0, kDivisor = 1;
constexpr u32 kQuietNan = 0x7FC00000;
constexpr u16 kHalfSignBit = 0x8000, kHalfInfinity = 0x7C00;

// --- The denormal modes of a sequence's steps ---

// Decides the modes that leave the treatment of sources open.
Mode SettleDivMode(const SCMachineInstValu& inst) {
  switch (inst.denormMode) {
    case Mode::Any: return inst.Is(VDivRelaxedF32) ? Mode::Flush : Mode::AnyDstKeepSrc;
    case Mode::FlushDstAnySrc: return inst.Is(VDivRelaxedF32, VDivIeeeF16) ? Mode::Flush : Mode::FlushDstKeepSrc;
    case Mode::KeepDstAnySrc: return Mode::Keep;
    default: return inst.denormMode;
  }
}

}  // namespace

std::optional<DivFloatModes> GetDivFloatModes(const SCMachineInstValu& inst) {
  using enum DenormMode;
  struct Steps {
    Mode scale, refine, finish;
  };
  struct Row {
    Mode mode;
    Steps exact, half, relaxed;
  };
  // clang-format off
  static constexpr Row kRows[] = {
      {Flush,           {AnyDstFlushSrc, Keep, Flush},           {AnyDstFlushSrc, Any, FlushDstAnySrc},
                        {Flush, Flush, Flush}},
      {FlushDstKeepSrc, {Keep, Keep, FlushDstKeepSrc},           {AnyDstKeepSrc, Any, FlushDstAnySrc},
                        {Keep, Keep, FlushDstKeepSrc}},
      {KeepDstFlushSrc, {AnyDstFlushSrc, Keep, KeepDstFlushSrc}, {AnyDstFlushSrc, Any, KeepDstAnySrc},
                        {AnyDstFlushSrc, Keep, KeepDstFlushSrc}},
      {Keep,            {Keep, Keep, Keep},                      {AnyDstKeepSrc, Any, KeepDstAnySrc},
                        {Keep, Keep, Keep}},
      {AnyDstFlushSrc,  {AnyDstFlushSrc, Keep, Flush},           {AnyDstFlushSrc, Any, Any},
                        {AnyDstFlushSrc, AnyDstFlushSrc, AnyDstFlushSrc}},
      {AnyDstKeepSrc,   {Keep, Keep, Keep},                      {AnyDstKeepSrc, Any, Any},
                        {Keep, Keep, Keep}},
  };
  // clang-format on
  if (!inst.Is(VDivF64, VDivIeeeF32, VDivIeeeF16, VDivRelaxedF32)) return std::nullopt;
  const Mode settled = SettleDivMode(inst);
  for (const Row& row : kRows) {
    if (row.mode != settled) continue;
    const Steps& steps = inst.Is(VDivIeeeF16) ? row.half : inst.Is(VDivRelaxedF32) ? row.relaxed : row.exact;
    return DivFloatModes{steps.scale, steps.refine, steps.finish, settled};
  }
  return DivFloatModes{.settled = settled};
}

namespace {

bool KeepsDenormalSources(Mode mode) {
  return mode == Mode::Keep || mode == Mode::FlushDstKeepSrc || mode == Mode::AnyDstKeepSrc;
}

// v_div_fixup flushes the quotient that it reads as it flushes the sources. Where denormal results are kept, the
// sources are flushed on their own instead, and the fix-up keeps denormals.
bool FlushesSourcesFirst(Mode fixupMode) { return fixupMode == Mode::KeepDstFlushSrc; }

bool MayFlushEverything(Mode mode) {
  return mode == Mode::Flush || mode == Mode::Any || mode == Mode::FlushDstAnySrc || mode == Mode::AnyDstFlushSrc;
}

// --- Constants. From here on an immediate source has no modifiers. ---

void FoldConstantModifiers(SCMachineInst& inst) {
  inst.FoldImmediateSourceModifiers(kNumerator);
  inst.FoldImmediateSourceModifiers(kDivisor);
}

template <typename Float>
std::optional<Float> ConstantOf(const SCMachineInst& inst, u32 index) {
  if (!inst.IsSrcImmediate(index)) return std::nullopt;
  using Bits = std::conditional_t<sizeof(Float) == 8, u64, u32>;
  return std::bit_cast<Float>(Bits(inst.GetSrc(index)->value));
}

// The sign of a numerator of 1 or -1, which needs no multiplication.
std::optional<bool> IsUnitNumeratorNegative(const SCMachineInst& inst) {
  const std::optional<float> n = ConstantOf<float>(inst, kNumerator);
  return n && std::fabs(*n) == 1 ? std::optional(*n < 0) : std::nullopt;
}

void BecomeProduct(SCMachineInstValu& inst, MachineOp multiply, MachineSrc factor) {
  inst.SetOpcode(multiply);
  factor.StoreIn(&inst, kDivisor);
}

// --- The fast forms ---

SCMachineInst* EmitLimitToFinite(MachineBuilder& b, SCMachineInst* value) {
  auto* const lowest = b.Emit(VMovB32, -FLT_MAX);
  return b.Emit(VMed3F32, value, lowest, Neg(lowest));
}

void ExpandDivByConstantF32(SCMachineInstValu& inst, float d) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, kNumerator);
  if (std::isnan(d)) return BecomeProduct(inst, VMulF32, kQuietNan);
  if (d == 0 && inst.Is(VDivFfF32)) return BecomeProduct(inst, VMulF32, d);

  const float reciprocal = d == 0 ? std::copysign(INFINITY, d) : float(1.0 / d);
  if (d == 0 && inst.Is(VDivClampF32)) {
    ReplaceWithOutputModifiers(b, inst, EmitLimitToFinite(b, b.Emit(VMulF32, reciprocal, n)));
  } else if (reciprocal != 1) {
    BecomeProduct(inst, VMulF32, reciprocal);
  } else if (inst.clamp && inst.omod == OutputModifier::None) {
    b.Replace(&inst, b.Emit(VMed3F32, n, 1.0f, 0.0f));
  } else {
    ReplaceWithOutputModifiers(b, inst, b.Emit(VMovB32, n));
  }
}

void ExpandDivByReciprocalF32(SCMachineInstValu& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc d = Src(&inst, kDivisor);
  const std::optional<bool> isNegative = IsUnitNumeratorNegative(inst);
  SCMachineInst* const reciprocal = b.Emit(VRcpF32, isNegative == true ? Neg(d) : d);

  SCMachineInst* factor = reciprocal;
  if (inst.Is(VDivClampF32)) factor = EmitLimitToFinite(b, reciprocal);
  if (inst.Is(VDivFfF32)) factor = b.Emit(VCndmaskB32, b.Compare(VCmpF32, Cond::Ne, 0, d), 0, reciprocal);

  if (!isNegative.has_value()) return BecomeProduct(inst, inst.Is(VDivClampF32) ? VMulLegacyF32 : VMulF32, factor);
  // A select cannot scale, and the limit must come before the scaling.
  CopyOutputModifiers(inst, inst.Is(VDivClampF32) ? factor : reciprocal);
  b.Replace(&inst, factor);
}

// The reciprocal of a huge divisor would be flushed, so such a divisor is scaled down, and the quotient with it.
void ExpandScaledDivF32(SCMachineInstValu& inst) {
  constexpr float kHuge = 0x1p96f, kScale = 0x1p-32f;
  MachineBuilder b = MachineBuilder::Before(&inst);
  b.denormMode = Mode::Flush;
  MachineSrc d = Src(&inst, kDivisor);

  // A constant divisor is compared as it is; one known not to be huge needs no scaling back.
  const std::optional<float> constantD = ConstantOf<float>(inst, kDivisor);
  const bool isKnownSmall = constantD && std::fabs(*constantD) <= kHuge;
  auto* const isHuge = b.Compare(VCmpF32, Cond::Gt, constantD ? MachineSrc(std::fabs(*constantD)) : Abs(d), kHuge);
  SCMachineInst* const scale = b.Emit(VCndmaskB32, isHuge, 1.0f, kScale);
  d = b.Emit(VMulF32, d, scale);
  // The multiply flushes it all the same; the zero says so where the program is read.
  if (const std::optional<float> n = ConstantOf<float>(inst, kNumerator); n && std::fpclassify(*n) == FP_SUBNORMAL) {
    inst.SetSrcImmF32(kNumerator, std::copysign(0.0f, *n));
  }
  const std::optional<bool> isNegative = IsUnitNumeratorNegative(inst);
  SCMachineInst* quotient = b.Emit(VRcpF32, isNegative == true ? Neg(d) : d);
  if (!isNegative.has_value()) quotient = b.Emit(VMulF32, quotient, Src(&inst, kNumerator));
  if (!isKnownSmall) quotient = b.Emit(VMulF32, quotient, scale);
  ReplaceWithOutputModifiers(b, inst, quotient);
}

// --- The correctly rounded forms ---

struct ExactOpcodes {
  MachineOp move, max, multiply, scale, fmas, fixup;
};
constexpr ExactOpcodes kSingleOpcodes{VMovB32, VMaxF32, VMulF32, VDivScaleF32, VDivFmasF32, VDivFixupF32};
constexpr ExactOpcodes kDoubleOpcodes{VMovB64, VMaxF64, VMulF64, VDivScaleF64, VDivFmasF64, VDivFixupF64};

// v_div_scale moves both sources to where no step can overflow or underflow, v_div_fmas undoes that in the last
// rounding, and v_div_fixup supplies the results for zeros, infinities and NaNs.
template <typename Float>
class ExactDivision {
 public:
  explicit ExactDivision(SCMachineInstValu& inst)
      : inst_(inst),
        modes_(GetDivFloatModes(inst).value()),
        flushesSourcesFirst_(FlushesSourcesFirst(modes_.finish)),
        b_(MachineBuilder::Before(&inst)) {
    if (flushesSourcesFirst_) modes_.finish = Mode::Keep;
  }

  void Expand() {
    if (const std::optional<Float> d = ConstantOf<Float>(inst_, kDivisor); d && CountsAsZero(*d)) {
      return BecomeProduct(inst_, kOps.multiply, b_.Emit(kOps.move, std::copysign(Float{INFINITY}, *d)));
    }
    b_.denormMode = modes_.scale;
    const MachineSrc d = PlainSource(kDivisor);
    const MachineSrc n = PlainSource(kNumerator);
    auto* const scaledD = b_.Emit(kOps.scale, d, d, n);
    auto* const scaledN = b_.EmitWithCarry(kOps.scale, n, d, n);
    const bool hasBadFlag = kIsDouble && inst_.Compiler().Isa().NeedsDivScaleMaskFix();
    const MachineSrc wasScaled = hasBadFlag ? RecomputeScaleFlag(scaledD, scaledN) : Carry(scaledN);

    b_.denormMode = modes_.refine;
    const Estimate last = kIsDouble ? RefineDouble(scaledN, scaledD) : RefineSingle(scaledN, scaledD);

    b_.denormMode = modes_.finish;
    auto* const quotient = b_.Emit(kOps.fmas, last.remainder, last.reciprocal, last.quotient, wasScaled);
    ReplaceWithOutputModifiers(b_, inst_, b_.Emit(kOps.fixup, quotient, d, n));
  }

 private:
  static constexpr bool kIsDouble = sizeof(Float) == 8;
  static constexpr ExactOpcodes kOps = kIsDouble ? kDoubleOpcodes : kSingleOpcodes;

  // The result is remainder * reciprocal + quotient.
  struct Estimate {
    MachineSrc remainder, reciprocal, quotient;
  };

  // A code that asks nothing of denormals leaves a denormal divisor as it is.
  bool CountsAsZero(Float d) const {
    const bool flushes = modes_.scale != Mode::Unset && !KeepsDenormalSources(modes_.scale);
    return d == 0 || (std::fpclassify(d) == FP_SUBNORMAL && flushes);
  }

  // The scaling step has no room for modifiers or for literals. A denormal immediate is as good as flushed: the
  // divisor counts as zero, and the numerator's quotient is one of zero.
  MachineSrc PlainSource(u32 index) {
    const MachineSrc src = Src(&inst_, index);
    if (inst_.IsSrcImmediate(index)) return kIsDouble || index == kDivisor ? b_.Emit(kOps.move, src) : src;
    return src.neg || src.abs || flushesSourcesFirst_ ? EmitPlainCopy(b_, kOps.max, src) : src;
  }

  // The quotient needs scaling back if exactly one of the two has changed its exponent.
  MachineSrc RecomputeScaleFlag(SCMachineInst* scaledD, SCMachineInst* scaledN) {
    auto* const sameD = b_.Compare(VCmpI32, Cond::Eq, Hi(Src(scaledD, 0)), Hi(scaledD));
    auto* const sameN = b_.Compare(VCmpI32, Cond::Eq, Hi(Src(scaledN, 0)), Hi(scaledN));
    return b_.EmitMask(SXorB64, sameD, sameN);
  }

  Estimate RefineSingle(SCMachineInst* n, SCMachineInst* d) {
    auto* const rough = b_.Emit(VRcpF32, d);
    if (inst_.Is(VDivRelaxedF32)) return {0.0f, 0.0f, b_.Emit(VMulF32, n, rough)};
    auto* const error = b_.Emit(VFmaF32, Neg(d), rough, 1.0f);
    auto* const reciprocal = b_.Emit(VFmaF32, error, rough, rough);
    auto* const first = b_.Emit(VMulF32, n, reciprocal);
    auto* const firstRemainder = b_.Emit(VFmaF32, Neg(d), first, n);
    auto* const quotient = b_.Emit(VFmaF32, firstRemainder, reciprocal, first);
    return {b_.Emit(VFmaF32, Neg(d), quotient, n), reciprocal, quotient};
  }

  Estimate RefineDouble(SCMachineInst* n, SCMachineInst* d) {
    SCMachineInst* reciprocal = b_.Emit(VRcpF64, d);
    for (u32 round = 0; round < 2; ++round) {
      auto* const error = b_.Emit(VFmaF64, Neg(d), reciprocal, 1.0);
      reciprocal = b_.Emit(VFmaF64, reciprocal, error, reciprocal);
    }
    auto* const quotient = b_.Emit(VMulF64, n, reciprocal);
    return {b_.Emit(VFmaF64, Neg(d), quotient, n), reciprocal, quotient};
  }

  SCMachineInstValu& inst_;
  DivFloatModes modes_;
  const bool flushesSourcesFirst_;
  MachineBuilder b_;
};

}  // namespace

void ExpandDivF32(SCMachineInstValu& inst) {
  FoldConstantModifiers(inst);
  if (inst.Is(VDivRelaxedF32) && MayFlushEverything(inst.denormMode)) return ExpandScaledDivF32(inst);
  if (inst.Is(VDivRelaxedF32, VDivIeeeF32)) return ExactDivision<float>(inst).Expand();
  const std::optional<float> d = ConstantOf<float>(inst, kDivisor);
  d ? ExpandDivByConstantF32(inst, *d) : ExpandDivByReciprocalF32(inst);
}

void ExpandDivF64(SCMachineInstValu& inst) {
  FoldConstantModifiers(inst);
  ExactDivision<double>(inst).Expand();
}

void ExpandDivF16(SCMachineInstValu& inst) {
  FoldConstantModifiers(inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  MachineSrc d = Src(&inst, kDivisor);
  if (inst.IsSrcImmediate(kDivisor)) {
    const u32 bits = u16(d.Operand().value);
    if ((bits & ~kHalfSignBit) == 0) return BecomeProduct(inst, VMulF16, b.Emit(VMovB32, bits | kHalfInfinity));
    d = b.Emit(VMovB32, bits);
  }
  SCMachineInst* const reciprocal = b.Emit(VRcpF16, d);
  reciprocal->AsValu()->halfResultMode = inst.halfResultMode;
  auto* const product = b.Emit(VMulF16, Src(&inst, kNumerator), reciprocal)->AsValu();
  product->halfResultMode = inst.halfResultMode;
  ReplaceWithOutputModifiers(b, inst, product);
}

// Single precision has bits enough that the plain product rounds to the right half.
void ExpandDivIeeeF16(SCMachineInstValu& inst) {
  const DivFloatModes modes = GetDivFloatModes(inst).value();
  MachineSrc n = Src(&inst, kNumerator), d = Src(&inst, kDivisor);
  MachineBuilder b = MachineBuilder::Before(&inst);
  b.denormMode = modes.scale;
  Mode fixupMode = modes.settled;
  if (FlushesSourcesFirst(fixupMode)) {
    d = EmitPlainCopy(b, VMaxF16, d);
    n = EmitPlainCopy(b, VMaxF16, n);
    fixupMode = Mode::Keep;
  }
  auto* const wideD = b.Emit(VCvtF32F16, d);
  auto* const wideN = b.Emit(VCvtF32F16, n);
  b.denormMode = modes.refine;
  auto* const wideQuotient = b.Emit(VMulF32, wideN, b.Emit(VRcpF32, wideD));
  b.denormMode = modes.finish;
  auto* const quotient = b.Emit(VCvtF16F32, wideQuotient);
  quotient->AsValu()->halfResultMode = inst.halfResultMode;
  b.denormMode = fixupMode;
  ReplaceWithOutputModifiers(b, inst, b.Emit(VDivFixupF16, quotient, d, n));
}

void ExpandPackedDivF16(SCMachineInstValu& inst) {
  constexpr u32 kLowDivisor = 2, kHighDivisor = 3;
  auto* const reciprocals =
      MachineBuilder::Before(&inst).Emit(VPkRcpF16, Src(&inst, kLowDivisor), Src(&inst, kHighDivisor));
  inst.SetOpcode(VPkMulF16);
  Part(reciprocals, 0, 2).StoreIn(&inst, kLowDivisor);
  Part(reciprocals, 2, 2).StoreIn(&inst, kHighDivisor);
}

}  // namespace qor::sc
