// Selects that need no select: equal values, a constant condition, and an and with a select between no bits and all
// bits, which is itself a select.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// clang-format off
constexpr SCPatternRule kRules[] = {
    {101, "SCPatternSelectOfEqualValues",
     "r = v_cndmask_b32!(c, b, b) => r = v_mov_b32(b)"},
    {102, "SCPatternSelectNeverSet",
     "r = v_cndmask_b32!(#=0, a, b) => r = v_mov_b32(a)"},
    {103, "SCPatternSelectAlwaysSet",
     "r = v_cndmask_b32!(#=0xFFFFFFFFFFFFFFFF:8, a, b) => r = v_mov_b32(b)"},
    {104, "SCPatternAndOfSelectNoneAll",
     "t = v_cndmask_b32(c, #=0, #=0xFFFFFFFF); r = v_and_b32!(t, a) => r = v_cndmask_b32(c, #=0, a)"},
    {105, "SCPatternAndOfSelectAllNone",
     "t = v_cndmask_b32(c, #=0xFFFFFFFF, #=0); r = v_and_b32!(t, a) => r = v_cndmask_b32(c, a, #=0)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SelectSimplificationRules() { return kRules; }

}  // namespace qor::sc
