// Lane-mask inversions absorbed into the instructions that read them or into the compares that make them, constants
// moved from a compared value into the compared immediate, 64-bit compares of a half-constant value narrowed, and
// compares of two immediates evaluated.
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kHighHalfShift = 32;

SCMachineInst& Root(const Match& m) { return *m.Inst(m.Pattern().root); }
SCMachineInst& First(const Match& m) { return *m.Inst(m.Pattern().sources[0]); }

// The compare that makes the inverted mask now makes the mask itself.
void InvertCompare(Match& m) {
  SCMachineInst& compare = PatReplacement(m, 0);
  compare.SetCondition(PatGetInvertedCompareCondition(First(m)));
  compare.AsValu()->denormMode = First(m).AsValu()->denormMode;
}

// An if of the clear lanes becomes one of the set lanes under the inverted compare: only outside if-then regions, and
// only where the if is the mask's one reader.
bool IsOnlyReaderOutsideIfThen(Match& m) {
  const SCRegion* const region = Root(m).Block()->region;
  return region && !region->IsIfThen() && !m.Uses().HasMoreUses(First(m).GetDst(), 1);
}

bool IsInlineArm(Match& m) { return m.Compiler().Isa().IsInlineConstant32(m.U32("k")); }
bool HasInlineArm(const SCMachineInst& select) {
  const SCMachineOperand* const arm = select.GetSrc(2);
  return arm && arm->IsImmediate() && select.Compiler().Isa().IsInlineConstant32(u32(arm->value));
}

// ~a < k == a > ~k
void MoveNotIntoImmediate(Match& m) {
  PatReplacement(m, 0).SetCondition(PatGetSwappedCompareCondition(Root(m).GetCondition()));
  m.Set("n", ~m.U32("k"));
}

bool IsEqualityCompare(Match& m) {
  const SCCompareCond condition = Root(m).GetCondition();
  return condition == SCCompareCond::Eq || condition == SCCompareCond::Ne;
}

// a + k1 == k2 exactly where a == k2 - k1, wrapping.
void MoveAddendIntoImmediate(Match& m) {
  PatReplacement(m, 0).SetCondition(Root(m).GetCondition());
  m.Set("n", m.U32("k2") - m.U32("k1"));
}

// With the constant halves equal, the other halves decide.
bool HasEqualHighHalves(Match& m) { return u32(m.U64("k2") >> kHighHalfShift) == m.U32("k"); }
bool HasEqualLowHalves(Match& m) { return u32(m.U64("k2")) == m.U32("k"); }

void CompareLowHalves(Match& m) {
  PatReplacement(m, 0).SetCondition(Root(m).GetCondition());
  m.Set("n", u32(m.U64("k2")));
}

void CompareHighHalves(Match& m) {
  PatReplacement(m, 0).SetCondition(Root(m).GetCondition());
  m.Set("n", u32(m.U64("k2") >> kHighHalfShift));
}

bool Holds(const Match& m) {
  const SCMachineInst& compare = Root(m);
  return PatEvaluateCompare(compare, compare.GetCondition(), m.U64("k1"), m.U64("k2"));
}

bool IsAlwaysFalse(Match& m) { return !Root(m).flags.Has(MachineInstFlag::MaskFromValue) && !Holds(m); }
bool IsAlwaysTrue(Match& m) { return !Root(m).flags.Has(MachineInstFlag::MaskFromValue) && Holds(m); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {82, "SCPattern82",
     "x = s_not_b64(c); d = if_th_bit0|if_th_bit1!(x) => d = if_th_bit1|if_th_bit0(c)"},
    {83, "SCPattern83",
     "x = s_not_b64(c); d = killz!(x, b) => d = killnz(c, b)"},
    {84, "SCPattern84",
     "x = $cmp(a, b) {any cond denorm}; d = s_not_b64!(x) => d = $cmp(a, b)",
     nullptr, InvertCompare},
    {85, "SCPattern85",
     "x@0 = $cmp!(a, b) {any cond denorm}; d = if_th_bit0!(x) => x = $cmp(a, b); d = if_th_bit1(x)",
     IsOnlyReaderOutsideIfThen, InvertCompare},
    {86, "SCPattern86",
     "x = $cmp(a, b) {any cond denorm}; d = v_cndmask_b32!(x, v:vgpr, #k) => m = $cmp(a, b); d = v_cndmask_b32(m, #k, v)",
     IsInlineArm, InvertCompare, {}, HasInlineArm},
    {87, "SCPattern87",
     "x = v_not_b32(a); d = v_cmp_i32|v_cmp_u32!(x, #k) {any cond} => d = v_cmp_i32|v_cmp_u32(a, #n)",
     nullptr, MoveNotIntoImmediate},
    {88, "SCPattern88",
     "x = v_add_u32(a, #k1); d = v_cmp_i32|v_cmp_u32!(x, #k2) {any cond} => d = v_cmp_i32|v_cmp_u32(a, #n)",
     IsEqualityCompare, MoveAddendIntoImmediate},
    {97, "SCPattern97",
     "x = merge(a, #k); d = v_cmp_i64|v_cmp_u64!(x, #k2) {any cond} => d = v_cmp_u32(a, #n)",
     HasEqualHighHalves, CompareLowHalves},
    {98, "SCPattern98",
     "x = merge(#k, a); d = v_cmp_i64|v_cmp_u64!(x, #k2) {any cond} => d = v_cmp_i32|v_cmp_u32(a, #n)",
     HasEqualLowHalves, CompareHighHalves},
    {99, "SCPattern99",
     "d = $cmp!(#k1, #k2) {any cond denorm} => d = s_mov_b64(#=0:8)",
     IsAlwaysFalse},
    {100, "SCPattern100",
     "d = $cmp!(#k1, #k2) {any cond denorm} => d = s_mov_b64(#=-1:8)",
     IsAlwaysTrue},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MaskInversionRules() { return kRules; }

}  // namespace qor::sc
