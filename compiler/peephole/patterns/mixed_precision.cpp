// Mixed-precision forms: a half-precision value widened only to feed a multiply-add, an add or a multiply becomes a
// half source of the mixed multiply-add; a lane of a packed multiply-add that is widened becomes a mixed multiply-add
// of that lane's halves; single-precision products or mixed multiply-adds packed toward zero become one mixed
// multiply-add into halves; and two half products by constants summed by a multiply-add become one packed multiply.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

using enum MachineOp;

SCMachineInstValu& Matched(const Match& m, std::string_view name) { return *m.Inst(name)->AsValu(); }
SCMachineInstValu& Made(const Match& m, u32 k) { return *PatReplacement(m, k).AsValu(); }

constexpr u32 kHalfSignBit = 0x8000;
constexpr u32 kHalfBits = 0xFFFF;
constexpr u16 kHalfBytes = 2;

// The half that an immediate source gives, with its sign modifiers applied.
u32 ModifiedHalf(const SCMachineInstValu& inst, u32 index) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  u32 half = (slot.operand->Imm32() >> 8 * (slot.offset % 4)) & kHalfBits;
  if (inst.GetSrcAbs(index)) half &= ~kHalfSignBit;
  if (inst.GetSrcNeg(index)) half ^= kHalfSignBit;
  return half;
}

// Source k of the mixed multiply-add reads as a half what source `from` of `widen` read, with its sign modifiers. The
// instruction widens a register's half itself; an immediate half is given as the single-precision value it widens to.
void ReadAsHalf(SCMachineInstValu& mix, u32 k, const SCMachineInstValu& widen, u32 from) {
  if (mix.IsSrcImmediate(k)) {
    mix.SetSrcNeg(k, false);
    mix.SetSrcAbs(k, false);
    mix.SetSrcSext(k, false);
    mix.SetSrcImm32(k, PatHalfToFloatBits(ModifiedHalf(widen, from)));
    return;
  }
  mix.SetSrcNeg(k, widen.GetSrcNeg(from));
  mix.SetSrcAbs(k, widen.GetSrcAbs(from));
  mix.SetSrcSext(k, false);
  mix.MutableSrcSlot(k).size = kHalfBytes;
}

// --- A widened half as a source of a multiply-add, an add or a multiply (613-615, 618, 619). ---

// The mixed multiply-add widens its halves exactly, denormals included. Where conversions honour their float mode, one
// that flushes its source would give 0 where the mix gives the denormal, so it stays; a source side that is kept, open
// or unset admits the exact widening.
bool WidensExactly(Match& m) {
  return !m.Compiler().Isa().HalfConversionsHonourFloatMode() ||
         DenormalRunsOf(Matched(m, "t").denormMode).src != DenormalRun::Flushed;
}

bool CanMixWidenedHalf(Match& m) { return PatHaveSameRoundingMode(m) && WidensExactly(m); }

// The mixed multiply-add flushes single-precision denormals, as v_mad_f32 does: an add or a multiply may become one
// only where its float mode lets it flush them.
bool CanFuseWidenedHalf(Match& m) { return CanMixWidenedHalf(m) && PatIsFusableSumMode(Matched(m, "r").denormMode); }

template <u32 k>
void WidenInMix(Match& m) {
  const SCMachineInstValu& widen = Matched(m, "t");
  ReadAsHalf(Made(m, 0), k, widen, 0);
  Made(m, 0).roundMode = widen.roundMode;
}

// The product by a widened half becomes a multiply-add with a zero addend that keeps the sign of a zero product. Zeros
// of opposite signs sum to -0 when rounding toward -infinity and to +0 in the other modes, so the addend is +0.0 in
// that mode, where -0.0 would turn a +0 product into -0, and -0.0 in the others, where +0.0 would turn a -0 product
// into +0.
constexpr u32 kProductAddend = 2;
constexpr u32 kPlusZero = 0x00000000, kMinusZero = 0x80000000;

void WidenInProduct(Match& m) {
  WidenInMix<0>(m);
  SCMachineInstValu& mix = Made(m, 0);
  mix.SetSrcImm32(kProductAddend, mix.roundMode == RoundMode::Down ? kPlusZero : kMinusZero);
}

// --- A lane of a packed multiply-add, widened (616, 617). ---

// The packed multiply-add rounds each lane to a half before the widening; the mixed one gives the single-precision
// result unrounded. The lane is taken only where every reader is a cube-map instruction or a merge, which is what
// limits these rules; they carry no flag of inexact float.

bool IsWidenedOnlyForCubesOrMerges(Match& m) {
  const SCMachineInstValu& packed = Matched(m, "t");
  const SCMachineInstValu& widen = Matched(m, "r");
  for (u32 i = 0; i < packed.GetNumSrcSlots(); ++i) {
    if (packed.IsSrcImmediate(i)) return false;
  }
  return !widen.GetSrcAbs(0) && !widen.GetSrcNeg(0) && widen.denormMode == DenormMode::Keep &&
         PatAllUsesHaveOpcode(packed, VCvtF32F16, m) &&
         (PatAllUsesAreCubeOps(widen, m) || PatAllUsesHaveOpcode(widen, Merge, m));
}

void MixLaneOfPackedMad(Match& m) {
  const SCMachineInstValu& packed = Matched(m, "t");
  SCMachineInstValu& mix = Made(m, 0);
  mix.roundMode = packed.roundMode;
  mix.denormMode = packed.denormMode;
  for (u32 k = 0; k < 3; ++k) mix.MutableSrcSlot(k).size = kHalfBytes;
}

// --- Products and mixed multiply-adds packed toward zero (627-630). ---

// The zero addend of a product is -0.0: a product of -0 packs as -0, and -0 + +0 would give +0. These rules round
// the multiply-add toward zero, where zeros of opposite signs sum to +0, so a +0 product stays +0 with it too.

// The products may flush their denormals, as the mixed multiply-add does.
bool MayMixProduct(Match& m) { return PatIsFusableSumMode(Matched(m, "t0").denormMode); }

bool MayMixProducts(Match& m) { return Matched(m, "t0").denormMode == Matched(m, "t1").denormMode && MayMixProduct(m); }

bool HaveSameDenormMode(Match& m) { return Matched(m, "t0").denormMode == Matched(m, "t1").denormMode; }

void RoundTowardZeroAsFirst(Match& m) {
  Made(m, 0).denormMode = Matched(m, "t0").denormMode;
  Made(m, 0).roundMode = RoundMode::TowardZero;
}

// --- A half multiply-add, widened (631). ---

// The half multiply-add rounds its result to a half before the widening; the mixed one does not. The rule carries no
// flag of inexact float; it is tried from the matcher's later rounds only.

void MixWidenedHalfMad(Match& m) {
  const SCMachineInstValu& mad = Matched(m, "t");
  SCMachineInstValu& mix = Made(m, 0);
  for (u32 k = 0; k < 3; ++k) ReadAsHalf(mix, k, mad, PatMatchedSrcIndex(m, m.Pattern().sources[0], k));
  mix.denormMode = mad.denormMode;
  mix.roundMode = mad.roundMode;
}

// --- Two half products by constants summed (632). ---

// The multiply-add flushes the denormals of its sources, its product and its result whatever its float mode says. The
// packed product computes the lone product of the match and the multiply-add's in one float mode, the lone one's. A
// lone product that keeps the denormals of its sources is refused: the multiply-add's product would then keep what it
// flushed. A side that the mode leaves open, or an unset mode, admits either; the sum then flushes both sides as the
// multiply-add did.
bool MayKeepMadSourcesAsProduct(const SCMachineInstValu& product) {
  return DenormalRunsOf(product.denormMode).src != DenormalRun::Kept;
}

bool SplitsProductSum(Match& m) {
  const SCMachineInstValu& product = Matched(m, "t");
  const SCMachineInstValu& sum = Matched(m, "r");
  constexpr u32 kProduct = 2;
  return product.roundMode == sum.roundMode && product.halfResultMode == sum.halfResultMode &&
         !sum.GetSrcNeg(kProduct) && !sum.GetSrcAbs(kProduct) && MayKeepMadSourcesAsProduct(product);
}

// The packed product computes the multiply-add's product too, whose sources the multiply-add flushed: a source side
// that the lone product's mode leaves open, or unset, is flushed, which that mode admits; a set side stays as set.
DenormMode FlushingOpenSources(DenormMode mode) {
  const DenormalSides sides = DenormalSidesOf(mode);
  return DenormModeOf({.src = sides.src == Denormals::Any ? Denormals::Flush : sides.src, .dst = sides.dst});
}

void TakeProductModes(Match& m) {
  const SCMachineInstValu& product = Matched(m, "t");
  SCMachineInstValu& products = Made(m, 0);
  SCMachineInstValu& sum = Made(m, 1);
  products.denormMode = FlushingOpenSources(product.denormMode);
  products.roundMode = product.roundMode;
  products.halfResultMode = product.halfResultMode;
  sum.roundMode = product.roundMode;
  sum.halfResultMode = product.halfResultMode;
  sum.denormMode = DenormMode::Flush;
}

// clang-format off
constexpr SCPatternRule kMixedMadRules[] = {
    {613, "SCPattern613",
     "t = v_cvt_f32_f16(h) {any neg0 abs0 ext0 denorm round};"
     " r = v_mad_f32|v_mad_mix_f32!(t, ~b, ~c) {any neg1 abs1 ext1 neg2 abs2 ext2 denorm round}"
     " => r = v_mad_mix_f32(h, b, c)",
     CanMixWidenedHalf, WidenInMix<0>},
    {614, "SCPattern614",
     "t = v_cvt_f32_f16(h) {any neg0 abs0 ext0 denorm round};"
     " r = v_mad_f32|v_mad_mix_f32!(~a, t, ~c) {any neg0 abs0 ext0 neg2 abs2 ext2 denorm round}"
     " => r = v_mad_mix_f32(a, h, c)",
     CanMixWidenedHalf, WidenInMix<1>},
    {615, "SCPattern615",
     "t = v_cvt_f32_f16(h) {any neg0 abs0 ext0 denorm round};"
     " r = v_mad_f32|v_mad_mix_f32!(~a, ~b, t) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round}"
     " => r = v_mad_mix_f32(a, b, h)",
     CanMixWidenedHalf, WidenInMix<2>},
    {616, "SCPatPackedMadLaneToMix",
     "t = v_pk_mad_f16(~a0, ~a1, ~b0, ~b1, ~c0, ~c1) {any neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2 neg3 abs3 ext3"
     " neg4 abs4 ext4 neg5 abs5 ext5 denorm round}; r = v_cvt_f32_f16!(t[0:2]) {any neg0 abs0 ext0 denorm}"
     " => r = v_mad_mix_f32(a0, b0, c0) with cost=1",
     IsWidenedOnlyForCubesOrMerges, MixLaneOfPackedMad},
    {617, "SCPatPackedMadLaneToMix",
     "t = v_pk_mad_f16(~a0, ~a1, ~b0, ~b1, ~c0, ~c1) {any neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2 neg3 abs3 ext3"
     " neg4 abs4 ext4 neg5 abs5 ext5 denorm round}; r = v_cvt_f32_f16!(t[2:2]) {any neg0 abs0 ext0 denorm}"
     " => r = v_mad_mix_f32(a1, b1, c1) with cost=1",
     IsWidenedOnlyForCubesOrMerges, MixLaneOfPackedMad},
    {618, "SCPattern618",
     "t = v_cvt_f32_f16(h) {any neg0 abs0 ext0 denorm round}; r = v_add_f32!(t, ~b) {any neg1 abs1 ext1 denorm round}"
     " => r = v_mad_mix_f32(h, #=1.0, b)",
     CanFuseWidenedHalf, WidenInMix<0>},
    {619, "SCPattern619",
     "t = v_cvt_f32_f16(h) {any neg0 abs0 ext0 denorm round}; r = v_mul_f32!(t, ~b) {any neg1 abs1 ext1 denorm round}"
     " => r = v_mad_mix_f32(h, b, #=0x80000000)",
     CanFuseWidenedHalf, WidenInProduct},
};

constexpr SCPatternRule kMixedFusionRules[] = {
    {627, "SCPatternPkrtzOfMulPairToPkMadMix",
     "t0 = v_mul_f32(a, b) {any denorm round}; t1 = v_mul_f32(c, e) {any denorm round};"
     " r = v_cvt_pkrtz_f16_f32!(t0, t1) => r = v_pk_mad_mix_f16(a, c, b, e, #=0x80000000, #=0x80000000)",
     MayMixProducts, RoundTowardZeroAsFirst},
    {628, "SCPatternPkrtzOfMulToMadMix",
     "t0 = v_mul_f32(a, b) {any denorm round}; r = v_cvt_pkrtz_f16_f32!(t0, #=0) => r = v_mad_mix_f16(a, b, #=0x80000000)",
     MayMixProduct, RoundTowardZeroAsFirst},
    {629, "SCPatternPkrtzOfMadMixPairToPkMadMix",
     "t0 = v_mad_mix_f32(~a0, ~b0, ~c0) {any denorm round neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2};"
     " t1 = v_mad_mix_f32(~a1, ~b1, ~c1) {any denorm round neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2};"
     " r = v_cvt_pkrtz_f16_f32!(t0, t1) => r = v_pk_mad_mix_f16(a0, a1, b0, b1, c0, c1)",
     HaveSameDenormMode, RoundTowardZeroAsFirst},
    {630, "SCPatternPkrtzOfMadMixToMadMix",
     "t0 = v_mad_mix_f32(~a, ~b, ~c) {any denorm round neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2};"
     " r = v_cvt_pkrtz_f16_f32!(t0, #=0) => r = v_mad_mix_f16(a, b, c)",
     nullptr, RoundTowardZeroAsFirst},
    {631, "SCPatternCvtF32OfMadF16ToMadMix",
     "t = v_mad_f16(a, b, c) {any denorm round neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2};"
     " r = v_cvt_f32_f16!(t) {any denorm round} => r = v_mad_mix_f32(a, b, c) with iteration=1",
     PatHaveSameRoundingMode, MixWidenedHalfMad},
    {632, "SCPatternMadF16OfMulF16ToPkMul",
     "t = v_mul_f16(~a, #k1) {any denorm round minmax neg0 abs0 ext0};"
     " r = v_mad_f16!(~b, #k2, t) {any round minmax neg0 abs0 ext0 neg2 abs2 ext2}"
     " => u = v_pk_mul_f16(a, b, k1, k2); r = v_add_f16(u[0:2], u[2:2])",
     SplitsProductSum, TakeProductModes},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MixedPrecisionMadRules() { return kMixedMadRules; }
std::span<const SCPatternRule> MixedPrecisionFusionRules() { return kMixedFusionRules; }

}  // namespace qor::sc
