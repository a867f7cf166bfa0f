// Two selects that each choose between a value and a constant, combined by a select or a bitwise operation, become
// one lane-mask operation and one select.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// In each rule, b stands where T0's mask function of c0 and c1 decides, and the constant arm elsewhere.
// clang-format off
constexpr SCPatternRule kRules[] = {
    {37, "SCPattern37",
     "x = v_cndmask_b32(c0, #=0, b); d = v_cndmask_b32!(c1, #=0, x)"
     " => m:mask = s_and_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {50, "SCPattern50",
     "x = v_cndmask_b32(c, a, #=0); y = v_cndmask_b32(c, #=0, b); d = v_or_b32!(x, y) => d = v_cndmask_b32(c, a, b)"},
    {51, "SCPattern51",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, #=0, b); d = v_or_b32!(x, y)"
     " => m:mask = s_or_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {52, "SCPattern52",
     "x = v_cndmask_b32(c0, #=0xFFFFFFFF, b); y = v_cndmask_b32(c1, #=0xFFFFFFFF, b); d = v_or_b32!(x, y)"
     " => m:mask = s_and_b64(c0, c1); d = v_cndmask_b32(m, #=0xFFFFFFFF, b)"},
    {53, "SCPattern53",
     "x = v_cndmask_b32(c0, b, #=0); y = v_cndmask_b32(c1, b, #=0); d = v_or_b32!(x, y)"
     " => m:mask = s_and_b64(c0, c1); d = v_cndmask_b32(m, b, #=0)"},
    {54, "SCPattern54",
     "x = v_cndmask_b32(c0, b, #=0xFFFFFFFF); y = v_cndmask_b32(c1, b, #=0xFFFFFFFF); d = v_or_b32!(x, y)"
     " => m:mask = s_or_b64(c0, c1); d = v_cndmask_b32(m, b, #=0xFFFFFFFF)"},
    {55, "SCPattern55",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, #=0, b); d = v_xor_b32!(x, y)"
     " => m:mask = s_xor_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {56, "SCPattern56",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, b, #=0); d = v_xor_b32!(x, y)"
     " => m:mask = s_xnor_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {57, "SCPattern57",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, #=0, b); d = v_and_b32!(x, y)"
     " => m:mask = s_and_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {58, "SCPattern58",
     "x = v_cndmask_b32(c0, #=0xFFFFFFFF, b); y = v_cndmask_b32(c1, #=0xFFFFFFFF, b); d = v_and_b32!(x, y)"
     " => m:mask = s_or_b64(c0, c1); d = v_cndmask_b32(m, #=0xFFFFFFFF, b)"},
    {59, "SCPattern59",
     "x = v_cndmask_b32(c0, b, #=0); y = v_cndmask_b32(c1, b, #=0); d = v_and_b32!(x, y)"
     " => m:mask = s_or_b64(c0, c1); d = v_cndmask_b32(m, b, #=0)"},
    {60, "SCPattern60",
     "x = v_cndmask_b32(c0, b, #=0xFFFFFFFF); y = v_cndmask_b32(c1, b, #=0xFFFFFFFF); d = v_and_b32!(x, y)"
     " => m:mask = s_and_b64(c0, c1); d = v_cndmask_b32(m, b, #=0xFFFFFFFF)"},
    {61, "SCPattern61",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, b, #=0); d = v_or_b32!(x, y)"
     " => m:mask = s_orn2_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {62, "SCPattern62",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, b, #=0); d = v_and_b32!(x, y)"
     " => m:mask = s_andn2_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
    {63, "SCPattern63",
     "x = v_cndmask_b32(c0, #=0, b); y = v_cndmask_b32(c1, #=0, #=0xFFFFFFFF); d = v_and_b32!(x, y)"
     " => m:mask = s_and_b64(c0, c1); d = v_cndmask_b32(m, #=0, b)"},
};
// clang-format on

}  // namespace

// The returned span views a constant array with static storage, so it stays valid for the whole
// run and the caller owns nothing. No rule here has a predicate or an action, so each identity
// must hold for every value of b and both states of each mask bit. A select takes its last operand
// where the mask bit is set. In rule 61, with c0 = 0 and c1 = 1, both selects give 0 and so does
// their or; the other three pairs give b, which is c0 | ~c1. Rule 56 relies on b ^ b = 0: c0 = 1
// with c1 = 0 gives 0, while equal bits give b, hence the xnor.
std::span<const SCPatternRule> SelectMaskLogicRules() { return kRules; }

}  // namespace qor::sc
