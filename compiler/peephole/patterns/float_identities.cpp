// Float identities: multiply-adds by 0 and 1, negations moved into immediates or cancelled, reciprocals of square
// roots, rounding of whole numbers, and immediates of two adds or two multiplies folded into one.
#include <bit>

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kSignBit32 = 0x80000000;
constexpr u32 kSignBit16 = 0x8000;
constexpr u32 kHalfBits = 0xFFFF;

float F32(u32 bits) { return std::bit_cast<float>(bits); }
u32 Bits(float value) { return std::bit_cast<u32>(value); }

SCMachineInstValu& Root(const Match& m) { return *m.Inst(m.Pattern().root)->AsValu(); }
SCMachineInstValu& Made(const Match& m) { return *PatReplacement(m, 0).AsValu(); }

bool IsNegatedVectorRegister(Match& m) {
  const OperandKind kind = m.Value("a")->kind;
  return kind == OperandKind::VirtualVgpr || kind == OperandKind::Vgpr;
}

// -a k == (-k) a
void MoveNegateIntoFactor(Match& m) {
  m.Set("n", m.U32("k") ^ kSignBit32);
  Made(m).roundMode = Root(m).roundMode;
  Made(m).denormMode = Root(m).denormMode;
}

bool IsZeroAddend32(Match& m) { return F32(m.U32("k")) == 0.0f; }
bool IsPositiveZeroAddend16(Match& m) { return (m.U32("k") & kHalfBits) == 0; }
bool IsZeroAddend64(Match& m) { return std::bit_cast<double>(m.U64("k")) == 0.0; }

// The multiply keeps the float mode only of a multiply-add that honours it.
void TakeHonouredFloatMode(Match& m) {
  const bool honoured = m.Compiler().Isa().IsFloatModeOpcode(Root(m).Opcode());
  Made(m).denormMode = honoured ? Root(m).denormMode : DenormMode::Flush;
}

void TakeHonouredFloatAndHalfModes(Match& m) {
  TakeHonouredFloatMode(m);
  Made(m).halfResultMode = Root(m).halfResultMode;
}

// A product treats denormals as the multiply that it replaces did: one that took the mode of a new instruction could
// flush a factor that the multiply kept, and the product of a denormal and a large factor is far from 0. It rounds
// as a new one does.
void TakeFloatMode(Match& m) { Made(m).denormMode = Root(m).denormMode; }

// The reciprocal square root honours no float mode of its own and runs in the mode around it, which may flush a
// denormal a: its result would be the infinity of 1 / sqrt(0), far above that of the square root that kept a.
bool ReadsLikeASquareRoot(Match& m) {
  return DenormalRunsOf(m.Inst("t")->AsValu()->denormMode).src != DenormalRun::Kept;
}

// -a k + c == a (-k) + c
void MoveNegateIntoMultiplier(Match& m) {
  if (Root(m).Opcode() == MachineOp::VMadF16) {
    m.Set("n", (m.U32("k") & kHalfBits) ^ kSignBit16);
    Made(m).halfResultMode = Root(m).halfResultMode;
  } else {
    m.Set("n", m.U32("k") ^ kSignBit32);
  }
}

bool IsKnownIntegral(Match& m) { return PatIsIntegralFloat(m.Slot("a")); }

// The folded immediates are summed or multiplied whatever their class, NaNs and infinities alike. An add runs in the
// modes of a new one, for a denormal it drops moves its sum by no more than itself; two multiplies fold only where
// they treat denormals alike, for a product that keeps them and one that flushes them have no one mode between them.
void WriteSum32(Match& m) { m.Set("k", Bits(F32(m.U32("k1")) + F32(m.U32("k2")))); }

void WriteProduct32(Match& m) {
  m.Set("k", Bits(F32(m.U32("k1")) * F32(m.U32("k2"))));
  TakeFloatMode(m);
}

// The sum is a double; the placeholder of the replacement is a single-precision 0.
void WriteSum64(Match& m) {
  constexpr u32 kAddendIndex = 1;
  PatReplacement(m, 0).SetSrcImmF64(kAddendIndex,
                                    std::bit_cast<double>(m.U64("k1")) + std::bit_cast<double>(m.U64("k2")));
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {3, "SCPattern3",
     "d = v_mul_legacy_f32|v_mul_f32!(-a, #k) {any denorm round} => d = v_mul_legacy_f32|v_mul_f32(#n, a)",
     IsNegatedVectorRegister, MoveNegateIntoFactor},
    {7, "SCPattern7",
     "d = v_mad_legacy_f32|v_mad_f32|v_fma_f32!(a, b, #k) {any denorm}"
     " => d = v_mul_legacy_f32|v_mul_f32|v_mul_f32(a, b) with relaxed",
     IsZeroAddend32, TakeHonouredFloatMode},
    {8, "SCPattern8",
     "d = v_mad_f16|v_fma_f16!(a, b, #k) {any denorm minmax} => d = v_mul_f16|v_mul_f16(a, b) with relaxed",
     IsPositiveZeroAddend16, TakeHonouredFloatAndHalfModes},
    {9, "SCPattern9",
     "d = v_mad_f32|v_mad_f16!(-a, #k, ~c) {any neg2 abs2 ext2 minmax} => d = v_mad_f32|v_mad_f16(a, #n, c)",
     nullptr, MoveNegateIntoMultiplier},
    {10, "SCPattern10",
     "d = v_fma_f64!(a, b, #k) {any denorm} => d = v_mul_f64(a, b) with relaxed",
     IsZeroAddend64, TakeFloatMode},
    {12, "SCPattern12",
     "t = v_sqrt_f32(~a) {any neg0 abs0 ext0 denorm round}; d = v_rcp_f32!(t) {any denorm round}"
     " => d = v_rsq_f32(a) with relaxed",
     ReadsLikeASquareRoot},
    {13, "SCPattern13",
     "d = v_trunc_f32|v_ceil_f32|v_rndne_f32|v_floor_f32!(~a) {any neg0 abs0 ext0 denorm round}"
     " => d = v_mov_b32(a) with relaxed",
     IsKnownIntegral},
    {14, "SCPattern14",
     "t = v_add_f32(a, #k1) {any denorm round}; d = v_add_f32!(t, #k2) {any denorm round}"
     " => d = v_add_f32(a, #k) with relaxed",
     nullptr, WriteSum32},
    {15, "SCPattern15",
     "t = v_add_f64(a, #k1) {any denorm round}; d = v_add_f64!(t, #k2) {any denorm round}"
     " => d = v_add_f64(a, #=0.0) with relaxed",
     nullptr, WriteSum64},
    {16, "SCPattern16",
     "t = v_mul_f32(a, #k1) {any denorm round}; d = v_mul_f32!(t, #k2) {any denorm round}"
     " => d = v_mul_f32(a, #k) with relaxed",
     PatHaveConsistentDenormModes, WriteProduct32},
    {18, "SCPattern18",
     "d = v_mul_f32!(~a, #=-1.0) {any neg0 abs0 ext0 denorm round} => d = v_mov_b32(-a) with relaxed"},
    {19, "SCPattern19",
     "d = v_mul_f32!(-a, -b) {any denorm round} => d = v_mul_f32(a, b) with relaxed",
     nullptr, TakeFloatMode},
    {20, "SCPattern20",
     "d = v_mad_f32!(~a, #=0, ~c) {any neg0 abs0 ext0 neg2 abs2 ext2 denorm round} => d = v_mov_b32(c) with relaxed"},
    {21, "SCPattern21",
     "d = v_mad_f32!(~a, #=1.0, ~c) {any neg0 abs0 ext0 neg2 abs2 ext2 denorm round}"
     " => d = v_add_f32(a, c) with relaxed"},
    {22, "SCPattern22",
     "d = v_mad_f32!(~a, #=-1.0, ~c) {any neg0 abs0 ext0 neg2 abs2 ext2 denorm round}"
     " => d = v_add_f32(-a, c) with relaxed"},
    {23, "SCPattern23",
     "d = v_mad_f32!(-a, -b, ~c) {any neg2 abs2 ext2 denorm round} => d = v_mad_f32(a, b, c) with relaxed"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> FloatIdentityRules() { return kRules; }

}  // namespace qor::sc
