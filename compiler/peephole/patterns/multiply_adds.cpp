// Multiplies and adds fused into multiply-adds, multiply-add chains reshaped, and carry-outs that nothing reads
// dropped.
#include <array>
#include <bit>

#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The templates of a fusion: the multiply, then the add that reads its product.
constexpr u32 kMultiply = 0;
constexpr u32 kAdd = 1;

bool IsVectorRegister(const SCMachineOperand* operand) {
  return operand->kind == OperandKind::VirtualVgpr || operand->kind == OperandKind::Vgpr;
}

SCMachineInstValu& MatchedValu(const Match& m, u32 tmpl) { return *m.Inst(m.Pattern().sources[tmpl])->AsValu(); }

bool HaveSameRounding(const Match& m) { return MatchedValu(m, kMultiply).roundMode == MatchedValu(m, kAdd).roundMode; }

// The add reads the whole product, not a part of it.
bool AddReadsWholeProduct(const Match& m) {
  const SCMachineInst* const add = m.Pattern().sources[kAdd];
  return m.Inst(add)->ClassifySrcWidth(PatMatchedSrcIndex(m, add, 0)) == SrcExtension::None;
}

// Float modes under which the product needs no denormal handling of its own.
bool HaveFusableFloatModes(const Match& m) {
  return PatIsFusableProductMode(MatchedValu(m, kMultiply).denormMode) &&
         PatIsFusableSumMode(MatchedValu(m, kAdd).denormMode);
}

bool CanFuseSingle(Match& m) { return HaveSameRounding(m) && HaveFusableFloatModes(m) && AddReadsWholeProduct(m); }

bool CanFuseHalf(Match& m) {
  return HaveSameRounding(m) && MatchedValu(m, kMultiply).halfResultMode == MatchedValu(m, kAdd).halfResultMode &&
         HaveFusableFloatModes(m) && AddReadsWholeProduct(m);
}

// The float mode of a fused double-precision multiply-add, by the modes of the multiply (rows) and the add; Unset
// refuses, except where both are Unset.
constexpr i8 kNoFusion = -1;
constexpr std::array<std::array<i8, 10>, 10> kDoubleFusionModes = {{
    {0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, 1, -1, -1, -1, 1, 1, -1, 1, -1},
    {-1, -1, 2, -1, -1, 2, 2, -1, -1, 2},
    {-1, -1, -1, 3, -1, 3, -1, 3, 3, -1},
    {-1, -1, -1, -1, 4, 4, -1, 4, -1, 4},
    {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {-1, 1, 2, -1, -1, 6, 6, -1, 1, 2},
    {-1, -1, -1, 3, 4, 7, -1, 7, 3, 4},
    {-1, 1, -1, 3, -1, 8, 1, 3, 8, -1},
    {-1, -1, 2, -1, 4, 9, 2, 4, -1, 9},
}};

i8 DoubleFusionMode(const Match& m) {
  return kDoubleFusionModes[u32(MatchedValu(m, kMultiply).denormMode)][u32(MatchedValu(m, kAdd).denormMode)];
}

bool CanFuseDouble(Match& m) {
  return HaveSameRounding(m) && DoubleFusionMode(m) != kNoFusion && AddReadsWholeProduct(m);
}

// The product's sign modifiers in the add move onto the multiplicands: -(a b) + c is (-a) b + c, and |a b| + c is
// |a| |b| + c.
void FuseWithMode(const Match& m, DenormMode mode) {
  const SCMachineInst* const multiply = m.Pattern().sources[kMultiply];
  const SCMachineInst* const add = m.Pattern().sources[kAdd];
  const u32 productIndex = PatMatchedSrcIndex(m, add, 0);
  SCMachineInst& fused = PatReplacement(m, 0);
  SCMachineInstValu& valu = *fused.AsValu();
  PatCombineSourceModifiers(*m.Inst(multiply), PatMatchedSrcIndex(m, multiply, 0), *m.Inst(add), productIndex, fused);
  valu.roundMode = MatchedValu(m, kMultiply).roundMode;
  valu.denormMode = mode;
  if (m.Inst(add)->AsValu()->GetSrcAbs(productIndex)) {
    valu.SetSrcAbs(1);
    valu.SetSrcNeg(1, false);
    fused.FoldImmediateSourceModifiers(1);
  }
}

void FuseSingle(Match& m) {
  FuseWithMode(m, SCCombineDenormModes(MatchedValu(m, kMultiply).denormMode, MatchedValu(m, kAdd).denormMode));
}

void FuseHalf(Match& m) {
  FuseSingle(m);
  PatReplacement(m, 0).AsValu()->halfResultMode = MatchedValu(m, kAdd).halfResultMode;
}

void FuseDouble(Match& m) { FuseWithMode(m, DenormMode(std::max<i8>(DoubleFusionMode(m), 0))); }

bool IsCarryOutUnused(Match& m) { return !m.Uses().HasMoreUses(m.Inst("d")->GetDst(1), 0); }

bool IsAddendInRegister(Match& m) { return !m.Value("c")->IsImmediate(); }

// Two of the three sources of the new multiply-add in vector registers leave at most one scalar read. The two
// multiplies become one, which can treat denormals and round only as one of them did: they must agree, for a rewrite
// that takes the modes of a new instruction could flush what the program kept.
bool HasTwoVectorSources(Match& m) {
  return IsVectorRegister(m.Value("a")) + IsVectorRegister(m.Value("c")) + IsVectorRegister(m.Value("e")) >= 2 &&
         PatHaveConsistentFloatModes(m);
}

// exp((a k1 + c) k2) == exp(a (k1 k2) + c k2). Each new instruction keeps the modes of the one of its opcode that it
// replaces, not those of a new one, which could flush what the program kept.
void WriteScaledFactor(Match& m) {
  m.Set("k", std::bit_cast<u32>(std::bit_cast<float>(m.U32("k1")) * std::bit_cast<float>(m.U32("k2"))));
  PatTakeMatchedFloatModes(m);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {0, "SCPattern0",
     "d = v_add_co_u32|v_sub_co_u32|v_subrev_co_u32!(a, b) => d = v_add_u32|v_sub_u32|v_subrev_u32(a, b)"},
    {1, "SCPattern1",
     "d, co@0 = v_add_co_u32|v_sub_co_u32|v_subrev_co_u32!(a, b) => d = v_add_u32|v_sub_u32|v_subrev_u32(a, b)",
     IsCarryOutUnused},
    {2, "SCPattern2",
     "t = v_mul_u32_u24|v_mul_i32_i24|v_mul_u32_u16|v_mul_i32_i16(a, b); d = v_add_u32!(t, c)"
     " => d = v_mad_u32_u24|v_mad_i32_i24|v_mad_u32_u16|v_mad_i32_i16(a, b, c)",
     IsAddendInRegister},
    {4, "SCPattern4",
     "t = v_mul_legacy_f32|v_mul_f32(~a, ~b) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round needed};"
     " d = v_add_f32!(t, ~c) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round needed}"
     " => d = v_mad_legacy_f32|v_mad_f32(a, b, c)",
     CanFuseSingle, FuseSingle},
    {5, "SCPattern5",
     "t = v_mul_f16(~a, ~b) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round minmax};"
     " d = v_add_f16!(t, ~c) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round minmax} => d = v_mad_f16(a, b, c)",
     CanFuseHalf, FuseHalf},
    {6, "SCPattern6",
     "t = v_mul_f64(~a, ~b) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round};"
     " d = v_add_f64!(t, ~c) {any neg0 abs0 ext0 neg1 abs1 ext1 denorm round} => d = v_fma_f64(a, b, c) with relaxed",
     CanFuseDouble, FuseDouble},
    {11, "SCPattern11",
     "t = v_mul_legacy_f32|v_mul_f32(a, #=1.0) {any denorm}; d = v_mad_legacy_f32|v_mad_f32!(x, y, t)"
     " => d = v_mad_legacy_f32|v_mad_f32(x, y, a)"},
    {17, "SCPattern17",
     "t0 = v_mul_f32(a, b) {any denorm round}; t1 = v_mul_f32(t0, c) {any denorm round};"
     " d = v_mad_f32!(e, b, t1) {any denorm round} => w = v_mad_f32(a, c, e); d = v_mul_f32(w, b) with relaxed",
     HasTwoVectorSources, PatTakeMatchedFloatModes},
    {24, "SCPattern24",
     "t0 = v_mad_f32(a, #k1, c) {any denorm round}; t1 = v_mul_f32(t0, #k2) {any denorm round};"
     " d = v_exp_f32!(t1) {any denorm round}"
     " => w0 = v_mul_f32(c, #k2); w1 = v_mad_f32(a, #k, w0); d = v_exp_f32(w1) with relaxed",
     nullptr, WriteScaledFactor},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MultiplyAddRules() { return kRules; }

}  // namespace qor::sc
