// Minimum, maximum and absolute value built from compares and selects, or from a shift, an add and an exclusive or.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kLargestSigned = 0x7FFFFFFF;
constexpr u32 kLargestUnsigned = 0xFFFFFFFF;

const SCMachineInst& Compare(const Match& m) { return *m.Inst(m.Pattern().sources[0]); }

// a > k1 ? k1 + 1 : a == min(a, k1 + 1), unless k1 + 1 wraps.
bool IsNextAboveBound(Match& m) {
  const u32 bound = m.U32("k1");
  const u32 largest = Compare(m).Opcode() == MachineOp::VCmpI32 ? kLargestSigned : kLargestUnsigned;
  return bound != largest && bound + 1 == m.U32("k2");
}

bool IsGreaterCompare(Match& m) {
  const SCCompareCond condition = Compare(m).GetCondition();
  return condition == SCCompareCond::Gt || condition == SCCompareCond::Ge;
}

bool IsLessCompare(Match& m) {
  const SCCompareCond condition = Compare(m).GetCondition();
  return condition == SCCompareCond::Lt || condition == SCCompareCond::Le;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {69, "SCPattern69",
     "x = v_cmp_i32(a, #=0) {cond=ge}; y@0 = v_sub_u32(#=0, a); d = v_cndmask_b32!(x, y, a)"
     " => d = v_max_i32(a, y)"},
    {70, "SCPattern70",
     "x = v_cmp_i32(a, #=0) {cond=lt}; y@0 = v_sub_u32(#=0, a); d = v_cndmask_b32!(x, a, y)"
     " => d = v_max_i32(a, y)"},
    {71, "SCPattern71",
     "x = v_cmp_i32|v_cmp_u32(a, #k1) {cond=gt}; d = v_cndmask_b32!(x, a, #k2) => d = v_min_i32|v_min_u32(a, #k2)",
     IsNextAboveBound, nullptr, "k1=5 k2=6"},
    {72, "SCPattern72",
     "x = v_cmp_i32|v_cmp_u32(a, b) {any cond}; d = v_cndmask_b32!(x, a, b) => d = v_min_i32|v_min_u32(a, b)",
     IsGreaterCompare},
    {73, "SCPattern73",
     "x = v_cmp_i32|v_cmp_u32(a, b) {any cond}; d = v_cndmask_b32!(x, a, b) => d = v_max_i32|v_max_u32(a, b)",
     IsLessCompare},
    {74, "SCPattern74",
     "x = v_cmp_i32|v_cmp_u32(a, b) {any cond}; d = v_cndmask_b32!(x, b, a) => d = v_max_i32|v_max_u32(a, b)",
     IsGreaterCompare},
    {75, "SCPattern75",
     "x = v_cmp_i32|v_cmp_u32(a, b) {any cond}; d = v_cndmask_b32!(x, b, a) => d = v_min_i32|v_min_u32(a, b)",
     IsLessCompare},
    // (a + s) ^ s with s the sign of a is |a|.
    {76, "SCPattern76",
     "s = v_ashr_i32(a, #=31); t = v_add_u32(s, a); d = v_xor_b32!(t, s) => n = v_sub_u32(#=0, a); d = v_max_i32(n, a)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MinMaxSelectRules() { return kRules; }

}  // namespace qor::sc
