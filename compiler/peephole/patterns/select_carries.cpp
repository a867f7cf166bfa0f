// Adds and subtracts of a per-lane 0/1 or 0/-1 choice, and selects between a value and that value plus or minus one,
// become one add-with-carry or subtract-with-borrow whose carry is the select's condition. Which carry operation a
// rule makes follows from the alternative that the match took.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// clang-format off
constexpr SCPatternRule kRules[] = {
    // a +- (c ? 1 : 0)
    {116, "SCPatternAddOfSelectZeroOne",
     "t = v_cndmask_b32(c, #=0, #=1); r = v_add_u32|v_sub_u32!(a, t) => r, co = v_addc_co_u32|v_subb_co_u32(a, #=0, c)"},
    // a + (c ? 0 : 1) == a - (-1) - c
    {117, "SCPatternAddOfSelectOneZero",
     "t = v_cndmask_b32(c, #=1, #=0); r = v_add_u32|v_sub_u32!(a, t) => "
     "r, co = v_subb_co_u32|v_addc_co_u32(a, #=0xFFFFFFFF, c)"},
    // a + (c ? -1 : 0) == a - 0 - c
    {118, "SCPatternAddOfSelectZeroMinusOne",
     "t = v_cndmask_b32(c, #=0, #=0xFFFFFFFF); r = v_add_u32|v_sub_u32!(a, t) => "
     "r, co = v_subb_co_u32|v_addc_co_u32(a, #=0, c)"},
    // a + (c ? 0 : -1) == a + (-1) + c
    {119, "SCPatternAddOfSelectMinusOneZero",
     "t = v_cndmask_b32(c, #=0xFFFFFFFF, #=0); r = v_add_u32|v_sub_u32!(a, t) => "
     "r, co = v_addc_co_u32|v_subb_co_u32(a, #=0xFFFFFFFF, c)"},
    // c ? a : a + 1 == a - (-1) - c
    {120, "SCPatternSelectOfIncrementFirst",
     "t = v_add_u32|v_sub_u32(a, #=1); r = v_cndmask_b32!(c, t, a) => "
     "r, co = v_subb_co_u32|v_addc_co_u32(a, #=0xFFFFFFFF, c)"},
    // c ? a + 1 : a == a + 0 + c
    {121, "SCPatternSelectOfIncrementSecond",
     "t = v_add_u32|v_sub_u32(a, #=1); r = v_cndmask_b32!(c, a, t) => r, co = v_addc_co_u32|v_subb_co_u32(a, #=0, c)"},
    // c ? a : a - 1 == a + (-1) + c
    {122, "SCPatternSelectOfDecrementFirst",
     "t = v_add_u32|v_sub_u32(a, #=0xFFFFFFFF); r = v_cndmask_b32!(c, t, a) => "
     "r, co = v_addc_co_u32|v_subb_co_u32(a, #=0xFFFFFFFF, c)"},
    // c ? a - 1 : a == a - 0 - c
    {123, "SCPatternSelectOfDecrementSecond",
     "t = v_add_u32|v_sub_u32(a, #=0xFFFFFFFF); r = v_cndmask_b32!(c, a, t) => "
     "r, co = v_subb_co_u32|v_addc_co_u32(a, #=0, c)"},
    // Clear lanes carry nothing into d, so there d - 1 == b - 1; set lanes take d itself: d + (-1) + c.
    {124, "SCPatternSelectOfMaskedCarry",
     "m = s_and_b64(c, x); d@0, dco?@0 = v_addc_co_u32(b, #=0, m); e = v_add_u32(b, #=0xFFFFFFFF); "
     "r = v_cndmask_b32!(c, e, d) => r, co = v_addc_co_u32(d, #=0xFFFFFFFF, c)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SelectCarryRules() { return kRules; }

}  // namespace qor::sc
