// Tests of one bit of a value: selects that give back a bit already known to be 0 or 1, and compares of an isolated
// sign bit, which become one signed compare of the value against zero.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// clang-format off
constexpr SCPatternRule kRules[] = {
    {77, "SCPattern77",
     "x@0 = v_lshr_b32(a, #=31); y = v_cmp_i32|v_cmp_u32(x, #=0) {cond=ne}; d = v_cndmask_b32!(y, #=0, #=1)"
     " => d = v_mov_b32(x)"},
    {78, "SCPattern78",
     "x@0 = v_and_b32(a, #=1); y = v_cmp_i32|v_cmp_u32(x, #=0) {cond=ne}; d = v_cndmask_b32!(y, #=0, #=1)"
     " => d = v_mov_b32(x)"},
    {79, "SCPattern79",
     "x@0 = v_bfe_u32(a, b, #=1); y = v_cmp_i32|v_cmp_u32(x, #=0) {cond=ne}; d = v_cndmask_b32!(y, #=0, #=1)"
     " => d = v_mov_b32(x)"},
    {80, "SCPattern80",
     "s = v_lshr_b32(a, #=31); t = v_not_b32(s); y = v_cndmask_b32(c, #=0, t); d = v_and_b32!(y, #=1)"
     " => m1 = v_cmp_i32(a, #=0) {cond=ge}; m2:mask = s_and_b64(c, m1); d = v_cndmask_b32(m2, #=0, #=1)"},
    {89, "SCPattern89",
     "x = v_and_b32(a, #=0x80000000); d = v_cmp_i32|v_cmp_u32!(x, #=0) {cond=ne} => d = v_cmp_i32(a, #=0) {cond=lt}"},
    {90, "SCPattern90",
     "x = v_and_b32(a, #=0x80000000); d = v_cmp_i32|v_cmp_u32!(x, #=0) {cond=eq} => d = v_cmp_i32(a, #=0) {cond=ge}"},
    {91, "SCPattern91",
     "x = $rshift32(a, #=31); d = v_cmp_i32!(x, #=0) {cond=ne} => d = v_cmp_i32(a, #=0) {cond=lt}"},
    {92, "SCPattern92",
     "x = $rshift32(a, #=31); d = v_cmp_u32!(x, #=0) {cond=ne} => d = v_cmp_i32(a, #=0) {cond=lt}"},
    {93, "SCPattern93",
     "x = $rshift32(a, #=31); d = v_cmp_i32!(x, #=0) {cond=eq} => d = v_cmp_i32(a, #=0) {cond=ge}"},
    {94, "SCPattern94",
     "x = $rshift32(a, #=31); d = v_cmp_u32!(x, #=0) {cond=eq} => d = v_cmp_i32(a, #=0) {cond=ge}"},
    {95, "SCPattern95",
     "x = v_lshr_b32(a, #=31); y = v_xor_b32(x, #=1); d = v_cmp_i32|v_cmp_u32!(y, #=0) {cond=ne}"
     " => d = v_cmp_i32(a, #=0) {cond=ge}"},
    {96, "SCPattern96",
     "x = v_lshr_b32(a, #=31); y = v_xor_b32(x, #=1); d = v_cmp_i32|v_cmp_u32!(y, #=0) {cond=eq}"
     " => d = v_cmp_i32(a, #=0) {cond=lt}"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SignBitTestRules() { return kRules; }

}  // namespace qor::sc
