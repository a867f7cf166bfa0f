// Compares of selects with constant arms, which become lane-mask operations on the masks of the selects.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

SCMachineInst& Root(const Match& m) { return *m.Inst(m.Pattern().root); }

bool IsMaskFromValue(const Match& m) { return Root(m).flags.Has(MachineInstFlag::MaskFromValue); }

bool HoldsForArm(const Match& m, std::string_view arm) {
  const SCMachineInst& compare = Root(m);
  return PatEvaluateCompare(compare, compare.GetCondition(), m.U64(arm), m.U64("k3"));
}

bool HoldsForBothArms(Match& m) { return !IsMaskFromValue(m) && HoldsForArm(m, "k1") && HoldsForArm(m, "k2"); }
bool FailsForBothArms(Match& m) { return !IsMaskFromValue(m) && !HoldsForArm(m, "k1") && !HoldsForArm(m, "k2"); }

// A compare that selection made of a value reads as a whole mask; the masks of the selects may have bits of lanes that
// are off here.
bool IsNonZeroArm(Match& m) { return !IsMaskFromValue(m) && m.U32("k") != 0; }

// Zero in the root compare's reading, which flushes denormals where its float mode does.
bool IsFloatZero(const Match& m, std::string_view name) {
  constexpr u64 kZero = 0;
  return PatEvaluateCompare(Root(m), SCCompareCond::Eq, m.U64(name), kZero);
}

// Only where both masks are set does the inner arm k2 reach the compare; every other arm is zero.
bool OnlyInnerArmIsNonZero(Match& m) {
  return IsFloatZero(m, "k1") && IsFloatZero(m, "k3") && IsFloatZero(m, "k4") && !IsFloatZero(m, "k2");
}

bool IsPlainCompare(Match& m) { return !IsMaskFromValue(m); }

void TakeCompareFloatMode(Match& m) { PatReplacement(m, 0).AsValu()->denormMode = Root(m).AsValu()->denormMode; }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {31, "SCPattern31",
     "x = v_cndmask_b32(c, #k1, #k2); d = $cmp32!(x, #k3) {any cond denorm} => d = s_mov_b64(#=-1:8)",
     HoldsForBothArms},
    {32, "SCPattern32",
     "x = v_cndmask_b32(c, #k1, #k2); d = $cmp32!(x, #k3) {any cond denorm} => d = s_mov_b64(#=0:8)",
     FailsForBothArms},
    {33, "SCPattern33",
     "x = v_cndmask_b32(c0, #=0, #k); y = v_cndmask_b32(c1, #=0, x); d = v_cmp_i32|v_cmp_u32!(y, #=0) {cond=ne}"
     " => d = s_and_b64(c0, c1)",
     IsNonZeroArm},
    {34, "SCPattern34",
     "x = v_cndmask_b32(c0, #k1, #k2); y = v_cndmask_b32(c1, #k3, x); d = v_cmp_f32!(y, #k4) {cond=ne, any denorm}"
     " => d = s_and_b64(c0, c1)",
     OnlyInnerArmIsNonZero},
    {35, "SCPattern35",
     "x = v_cndmask_b32(c0, #=0, #k); y = v_cndmask_b32(c1, x, #=0); d = v_cmp_i32|v_cmp_u32!(y, #=0) {cond=ne}"
     " => d = s_andn2_b64(c0, c1)",
     IsNonZeroArm},
    {36, "SCPattern36",
     "x = v_cndmask_b32(c0, #k1, #k2); y = v_cndmask_b32(c1, x, #k3); d = v_cmp_f32!(y, #k4) {cond=ne, any denorm}"
     " => d = s_andn2_b64(c0, c1)",
     OnlyInnerArmIsNonZero},
    {38, "SCPattern38",
     "x = v_cndmask_b32(c, #=0, b); d = $cmp32!(x, #=0) {cond=eq, any denorm}"
     " => m = $cmp32(b, #=0) {cond=eq}; d = s_orn2_b64(m, c)",
     nullptr, TakeCompareFloatMode},
    {39, "SCPattern39",
     "x = v_cndmask_b32(c, a, #=0); d = $cmp32!(x, #=0) {cond=eq, any denorm}"
     " => m = $cmp32(a, #=0) {cond=eq}; d = s_or_b64(m, c)",
     nullptr, TakeCompareFloatMode},
    {40, "SCPattern40",
     "x = v_cndmask_b32(c, #=0, b); d = $cmp32!(x, #=0) {cond=ne, any denorm}"
     " => m = $cmp32(b, #=0) {cond=ne}; d = s_and_b64(m, c)",
     IsPlainCompare, TakeCompareFloatMode},
    {41, "SCPattern41",
     "x = v_cndmask_b32(c, a, #=0); d = $cmp32!(x, #=0) {cond=ne, any denorm}"
     " => m = $cmp32(a, #=0) {cond=ne}; d = s_andn2_b64(m, c)",
     IsPlainCompare, TakeCompareFloatMode},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SelectConstantCompareRules() { return kRules; }

}  // namespace qor::sc
