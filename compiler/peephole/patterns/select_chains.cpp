// Chains of selects on lane masks: nested selects on one mask collapse, an inverted mask swaps the arms, and the
// conditional negate becomes a select of a value and its negation.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// c1 ? (c0 ? k1 : 0) & k2 : 0 == (c0 & c1) ? k1 & k2 : 0
void WriteMaskedArm(Match& m) { m.Set("k", m.U32("k1") & m.U32("k2")); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {64, "SCPattern64",
     "x = v_cndmask_b32(a, #=0, #k1); y = v_cndmask_b32(b, #=0, x); d = v_and_b32!(y, #k2)"
     " => m:mask = s_and_b64(a, b); d = v_cndmask_b32(m, #=0, #k)",
     nullptr, WriteMaskedArm},
    {65, "SCPattern65",
     "x = v_cndmask_b32(c, a, b); d = v_cndmask_b32!(c, x, e) => d = v_cndmask_b32(c, a, e)"},
    {66, "SCPattern66",
     "x = v_cndmask_b32(c, a, b); d = v_cndmask_b32!(c, e, x) => d = v_cndmask_b32(c, e, b)"},
    {67, "SCPattern67",
     "x = v_cndmask_b32(c, a, b); y = v_cndmask_b32(c, e, f); d = v_cndmask_b32!(c, x, y)"
     " => d = v_cndmask_b32(c, a, f)"},
    // Where c is set, x is all ones and y is b - 1, so x ^ y is -b.
    {68, "SCPattern68",
     "x = v_cndmask_b32(c, #=0, #=0xFFFFFFFF); y = v_subb_co_u32(b, #=0, c); d = v_xor_b32!(x, y)"
     " => n = v_sub_u32(#=0, b); d = v_cndmask_b32(c, b, n)"},
    {81, "SCPattern81",
     "x = s_not_b64(c); d = v_cndmask_b32!(x, a, b) => d = v_cndmask_b32(c, b, a)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SelectChainRules() { return kRules; }

}  // namespace qor::sc
