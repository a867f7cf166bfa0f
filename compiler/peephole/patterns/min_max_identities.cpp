// A 32-bit integer minimum or maximum whose result is known without the varying operand: of a value with itself, or
// against the smallest or largest number of its type.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// clang-format off
constexpr SCPatternRule kRules[] = {
    {407, "SCPattern407", "r = v_max_u32|v_max_i32|v_min_u32|v_min_i32!(a, a) => r = v_mov_b32(a)"},
    {408, "SCPattern408", "r = v_max_u32!(a, #=0xffffffff) => r = v_mov_b32(#=0xffffffff)"},
    {409, "SCPattern409", "r = v_min_u32!(a, #=0xffffffff) => r = v_mov_b32(a)"},
    {410, "SCPattern410", "r = v_max_u32!(a, #=0) => r = v_mov_b32(a)"},
    {411, "SCPattern411", "r = v_min_u32!(a, #=0) => r = v_mov_b32(#=0)"},
    {412, "SCPattern412", "r = v_max_i32!(a, #=0x7fffffff) => r = v_mov_b32(#=0x7fffffff)"},
    {413, "SCPattern413", "r = v_min_i32!(a, #=0x7fffffff) => r = v_mov_b32(a)"},
    {414, "SCPattern414", "r = v_max_i32!(a, #=0x80000000) => r = v_mov_b32(a)"},
    {415, "SCPattern415", "r = v_min_i32!(a, #=0x80000000) => r = v_mov_b32(#=0x80000000)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MinMaxIdentityRules() { return kRules; }

}  // namespace qor::sc
