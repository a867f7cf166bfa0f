// An add-with-carry of 0 only adds its carry-in; next to a plain add the two become one carry instruction:
// (a + 0 + c) + b == (a + b) + 0 + c == a + b + c, and likewise for the subtracts with borrow, all modulo 2^32.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// clang-format off
constexpr SCPatternRule kRules[] = {
    {452, "SCPattern452", "t = v_addc_co_u32(a, #=0, c); r = v_add_u32!(t, b) => r = v_addc_co_u32(a, b, c)"},
    {453, "SCPattern453", "t = v_add_u32(a, b); r = v_addc_co_u32!(t, #=0, c) => r = v_addc_co_u32(a, b, c)"},
    {454, "SCPattern454", "t = v_subb_co_u32(a, #=0, c); r = v_sub_u32!(t, b) => r = v_subb_co_u32(a, b, c)"},
    {455, "SCPattern455", "t = v_sub_u32(a, b); r = v_subb_co_u32!(t, #=0, c) => r = v_subb_co_u32(a, b, c)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> CarryFoldRules() { return kRules; }

}  // namespace qor::sc
