// Packed half-precision forms: two half operations of one kind whose results are packed into one register become one
// packed operation; a packed operand made of two half products or sums is made by one packed instruction; a packed
// multiply whose two lanes feed a packed add is fused into a packed multiply-add; and two second-step interpolations
// packed together become one packed interpolation.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

SCMachineInstValu& Matched(const Match& m, std::string_view name) { return *m.Inst(name)->AsValu(); }
SCMachineInstValu& Made(const Match& m, u32 k) { return *PatReplacement(m, k).AsValu(); }

bool HasSignModifier(const SCMachineInstValu& inst, u32 index) {
  return inst.GetSrcNeg(index) || inst.GetSrcAbs(index);
}

// --- Two halves packed (603-605). The new halves carry the modifiers that their sources had. ---

bool PacksHalvesOfOneMode(Match& m) {
  const SCMachineInstValu& pack = Matched(m, "r");
  return Matched(m, "t0").halfResultMode == Matched(m, "t1").halfResultMode && !HasSignModifier(pack, 0) &&
         !HasSignModifier(pack, 1);
}

void TakeLowHalfMode(Match& m) { Made(m, 0).halfResultMode = Matched(m, "t0").halfResultMode; }

// --- A packed operand from two half operations (606-609, 612). ---

bool PairsHalvesOfOneMode(Match& m) { return Matched(m, "t0").halfResultMode == Matched(m, "t1").halfResultMode; }

void TakePairedHalfModes(Match& m) {
  Made(m, 0).halfResultMode = Matched(m, "t0").halfResultMode;
  Made(m, 1).halfResultMode = Matched(m, "r").halfResultMode;
}

// --- A packed product whose lanes are an operand of a packed add (610, 611). ---

// The product may drop denormal handling of its own, and the sum may flush them as the packed multiply-add, which runs
// as two half-precision ones, does: a side that a mode leaves open admits the flushed value.
bool HasFusableModes(const Match& m) {
  const SCMachineInstValu& product = Matched(m, "t");
  const SCMachineInstValu& sum = Matched(m, "r");
  return product.roundMode == sum.roundMode && product.halfResultMode == sum.halfResultMode &&
         PatIsFusableProductMode(product.denormMode) && PatIsFusableSumMode(sum.denormMode);
}

// The sum reads the product's lanes in its sources `first` and `first + 1`.
template <u32 first>
bool CanFusePackedProduct(Match& m) {
  const SCMachineInstValu& sum = Matched(m, "r");
  return HasFusableModes(m) && !sum.GetSrcAbs(first) && !sum.GetSrcAbs(first + 1);
}

// A negated lane of the product negates the factor of that lane that the multiply-add reads at `first`.
template <u32 first>
void FusePackedProduct(Match& m) {
  const SCMachineInstValu& product = Matched(m, "t");
  const SCMachineInstValu& sum = Matched(m, "r");
  SCMachineInstValu& made = Made(m, 0);
  made.roundMode = product.roundMode;
  made.denormMode = SCCombineDenormModes(product.denormMode, sum.denormMode);
  made.omod = sum.omod;
  made.clamp = sum.clamp;
  made.halfResultMode = sum.halfResultMode;
  for (const u32 lane : {0u, 1u}) {
    made.SetSrcNeg(first + lane, made.GetSrcNeg(first + lane) != sum.GetSrcNeg(first + lane));
    made.FoldImmediateSourceModifiers(first + lane);
  }
}

// --- Two interpolations packed (620, 621). ---

bool PacksInterpolationsAlike(Match& m) {
  const SCMachineInstValu& low = Matched(m, "t0");
  const SCMachineInstValu& high = Matched(m, "t1");
  const SCMachineInstValu& pack = Matched(m, "r");
  return low.roundMode == high.roundMode && low.halfResultMode == high.halfResultMode && !HasSignModifier(pack, 0) &&
         !HasSignModifier(pack, 1);
}

void TakeInterpolationHalves(Match& m) {
  const auto& low = m.Inst("t0")->Cast<SCMachineInstVintrp>();
  const auto& high = m.Inst("t1")->Cast<SCMachineInstVintrp>();
  auto& made = PatReplacement(m, 0).Cast<SCMachineInstVintrp>();
  constexpr u8 kLowLane = 1 << 0, kHighLane = 1 << 1;
  made.highHalf = u8((low.highHalf ? kLowLane : 0) | (high.highHalf ? kHighLane : 0));
  made.roundMode = low.roundMode;
  made.halfResultMode = low.halfResultMode;
}

// clang-format off
constexpr SCPatternRule kHalfPackRules[] = {
    {603, "SCPattern603",
     "t0 = $half2(~a, ~b) {any minmax neg0 abs0 ext0 neg1 abs1 ext1};"
     " t1 = $half2(~e, ~f) {any minmax neg0 abs0 ext0 neg1 abs1 ext1};"
     " r = v_pack_b32_f16!(t0, t1) {any neg0 abs0 ext0 neg1 abs1 ext1} => r = $pkhalf2(a, e, b, f)",
     PacksHalvesOfOneMode, TakeLowHalfMode},
    {604, "SCPattern604",
     "t0 = $half1(~a) {any minmax neg0 abs0 ext0}; t1 = $half1(~e) {any minmax neg0 abs0 ext0};"
     " r = v_pack_b32_f16!(t0, t1) {any neg0 abs0 ext0 neg1 abs1 ext1} => r = $pkhalf1(a, e)",
     PacksHalvesOfOneMode, TakeLowHalfMode},
    {605, "SCPattern605",
     "t0 = v_fma_f16|v_mad_f16(~a, ~b, ~c) {any minmax neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2};"
     " t1 = v_fma_f16|v_mad_f16(~e, ~f, ~g) {any minmax neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2};"
     " r = v_pack_b32_f16!(t0, t1) {any neg0 abs0 ext0 neg1 abs1 ext1}"
     " => r = v_pk_fma_f16|v_pk_mad_f16(a, e, b, f, c, g)",
     PacksHalvesOfOneMode, TakeLowHalfMode},
};

constexpr SCPatternRule kHalfPairRules[] = {
    {606, "SCPatPackedHalfPair",
     "t0 = v_mul_f16(a, b) {any minmax}; t1 = v_mul_f16(c, d) {any minmax};"
     " r = v_pk_mul_f16!(t0, t1, e, f) {any minmax}"
     " => t = v_pk_mul_f16(a, c, b, d); r = v_pk_mul_f16(t[0:2], t[2:2], e, f)",
     PairsHalvesOfOneMode, TakePairedHalfModes},
    {607, "SCPatPackedHalfPair",
     "t0 = v_mul_f16(a, b) {any minmax}; t1 = v_mul_f16(c, d) {any minmax};"
     " r = v_pk_mul_f16!(e, f, t0, t1) {any minmax}"
     " => t = v_pk_mul_f16(a, c, b, d); r = v_pk_mul_f16(e, f, t[0:2], t[2:2])",
     PairsHalvesOfOneMode, TakePairedHalfModes},
    {608, "SCPatPackedHalfPair",
     "t0 = v_add_f16(a, b) {any minmax}; t1 = v_add_f16(c, d) {any minmax};"
     " r = v_pk_add_f16|v_pk_mul_f16!(t0, t1, e, f) {any minmax}"
     " => t = v_pk_add_f16(a, c, b, d); r = v_pk_add_f16|v_pk_mul_f16(t[0:2], t[2:2], e, f)",
     PairsHalvesOfOneMode, TakePairedHalfModes},
    {609, "SCPatPackedHalfPair",
     "t0 = v_add_f16(a, b) {any minmax}; t1 = v_add_f16(c, d) {any minmax};"
     " r = v_pk_add_f16|v_pk_mul_f16!(e, f, t0, t1) {any minmax}"
     " => t = v_pk_add_f16(a, c, b, d); r = v_pk_add_f16|v_pk_mul_f16(e, f, t[0:2], t[2:2])",
     PairsHalvesOfOneMode, TakePairedHalfModes},
    {610, "SCPattern610",
     "t = v_pk_mul_f16(~a, ~b, ~c, ~d) {any neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2 neg3 abs3 ext3 denorm round"
     " minmax}; r = v_pk_add_f16!(t[0:2], t[2:2], ~e, ~f) {any neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2 neg3 abs3"
     " ext3 omod denorm round clamp minmax} => r = v_pk_mad_f16(a, b, c, d, e, f)",
     CanFusePackedProduct<0>, FusePackedProduct<0>},
    {611, "SCPattern611",
     "t = v_pk_mul_f16(~a, ~b, ~c, ~d) {any neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2 neg3 abs3 ext3 denorm round"
     " minmax}; r = v_pk_add_f16!(~e, ~f, t[0:2], t[2:2]) {any neg0 abs0 ext0 neg1 abs1 ext1 neg2 abs2 ext2 neg3 abs3"
     " ext3 omod denorm round clamp minmax} => r = v_pk_mad_f16(a, b, c, d, e, f)",
     CanFusePackedProduct<2>, FusePackedProduct<2>},
    {612, "SCPatPackedHalfPair",
     "t0 = v_mul_f16(a, b) {any minmax}; t1 = v_mul_f16(c, d) {any minmax};"
     " r = v_pk_mad_f16!(g, h, i, j, t0, t1) {any minmax}"
     " => t = v_pk_mul_f16(a, c, b, d); r = v_pk_mad_f16(g, h, i, j, t[0:2], t[2:2])",
     PairsHalvesOfOneMode, TakePairedHalfModes},
};

constexpr SCPatternRule kInterpolationRules[] = {
    {620, "SCPatPackedInterp",
     "t0 = v_interp_p2_f16(a0, j, p0, m) {any highhalf round minmax};"
     " t1 = v_interp_p2_f16(a1, j, p1, m) {any highhalf round minmax};"
     " r = v_perm_b32!(t0, t1, #=0x1000504) {any neg0 abs0 ext0 neg1 abs1 ext1}"
     " => r = v_pk_interp_p2_f16(a0, a1, p0, p1, j, m)",
     PacksInterpolationsAlike, TakeInterpolationHalves},
    {621, "SCPatPackedInterp",
     "t0 = v_interp_p2_f16(a0, j, p0, m) {any highhalf round minmax};"
     " t1 = v_interp_p2_f16(a1, j, p1, m) {any highhalf round minmax};"
     " r = v_pack_b32_f16!(t0, t1) {any neg0 abs0 ext0 neg1 abs1 ext1}"
     " => r = v_pk_interp_p2_f16(a0, a1, p0, p1, j, m)",
     PacksInterpolationsAlike, TakeInterpolationHalves},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> HalfPackRules() { return kHalfPackRules; }
std::span<const SCPatternRule> HalfPairRules() { return kHalfPairRules; }
std::span<const SCPatternRule> PackedInterpolationRules() { return kInterpolationRules; }

}  // namespace qor::sc
