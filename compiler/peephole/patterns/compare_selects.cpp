// Compares with their immediate moved second, and compares of selects between 0.0 and 1.0 that test the compares
// behind the selects instead.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

SCMachineInst& Root(const Match& m) { return *m.Inst(m.Pattern().root); }

bool IsRegisterSecond(Match& m) { return !m.Value("b")->IsImmediate(); }

// k op b == b op' k
void SwapCompareSources(Match& m) {
  SCMachineInst& compare = PatReplacement(m, 0);
  compare.SetCondition(PatGetSwappedCompareCondition(Root(m).GetCondition()));
  compare.AsValu()->denormMode = Root(m).AsValu()->denormMode;
}

void TakeFirstCompareFloatMode(Match& m) {
  PatReplacement(m, 0).AsValu()->denormMode = m.Inst(m.Pattern().sources[0])->AsValu()->denormMode;
}

void TakeSecondCompareFloatMode(Match& m) {
  constexpr u32 kSecondCompare = 2;
  PatReplacement(m, 0).AsValu()->denormMode = m.Inst(m.Pattern().sources[kSecondCompare])->AsValu()->denormMode;
}

// The select gives k1 where c is clear and k2 where it is set.
bool CompareIsMask(Match& m) {
  const SCMachineInst& compare = Root(m);
  return !compare.flags.Has(MachineInstFlag::MaskFromValue) &&
         PatCompareSelectsSecond(compare, m.U64("k1"), m.U64("k2"), m.U64("k3"));
}

bool CompareIsInverseMask(Match& m) {
  const SCMachineInst& compare = Root(m);
  return !compare.flags.Has(MachineInstFlag::MaskFromValue) &&
         PatCompareSelectsSecond(compare, m.U64("k2"), m.U64("k1"), m.U64("k3"));
}

// The unordered conditions of 27 and 28 keep a NaN x or y where the selects had put it: on the side of the clear
// mask bit.
// clang-format off
constexpr SCPatternRule kRules[] = {
    {25, "SCPattern25",
     "d = $cmp!(#k, b) {any cond denorm} => d = $cmp(b, #k)",
     IsRegisterSecond, SwapCompareSources},
    {26, "SCPattern26",
     "c = v_cmp_f32(-x, #=0.0) {cond=ge, any denorm}; t = v_cndmask_b32(c, #=0.0, #=1.0);"
     " d = v_cmp_f32!(t, -t) {cond=ne, any denorm} => d = v_cmp_f32(x, #=0.0) {cond=le}",
     nullptr, TakeFirstCompareFloatMode},
    {27, "SCPattern27",
     "c = v_cmp_f32(-x, #=0.0) {cond=ge, any denorm}; t = v_cndmask_b32(c, #=1.0, #=0.0);"
     " d = v_cmp_f32!(t, -t) {cond=ne, any denorm} => d = v_cmp_f32(x, #=0.0) {cond=nle}",
     nullptr, TakeFirstCompareFloatMode},
    {28, "SCPattern28",
     "c0@0 = v_cmp_f32(x, #=0.0) {cond=ge, any denorm}; s1 = v_cndmask_b32(c0, #=0.0, #=1.0);"
     " c2 = v_cmp_f32(y, #=0.0) {cond=ge, any denorm}; s3 = v_cndmask_b32(c2, #=0.0, #=1.0);"
     " s4 = v_add_f32(s3, -s1) {any denorm}; s5 = v_add_f32(s4, #=-0.5) {any denorm};"
     " d = v_cmp_f32!(s5, #=0.0) {cond=lt, any denorm}"
     " => m = v_cmp_f32(y, #=0.0) {cond=nge}; d = s_or_b64(m, c0)",
     nullptr, TakeSecondCompareFloatMode},
    {29, "SCPattern29",
     "t = v_cndmask_b32(c, #k1, #k2); d = $cmp32!(t, #k3) {any cond denorm} => d = s_mov_b64(c)",
     CompareIsMask},
    {30, "SCPattern30",
     "t = v_cndmask_b32(c, #k1, #k2); d = $cmp32!(t, #k3) {any cond denorm} => d = s_not_b64(c)",
     CompareIsInverseMask},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> CompareSelectRules() { return kRules; }

}  // namespace qor::sc
