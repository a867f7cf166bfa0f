// A float minimum or maximum of one value read through its sign modifiers, and a subtraction from +0.0, as a move
// that applies the modifier: max(a, -a) = |a|, min(a, -a) = -|a|, max(|a|, |a|) = |a|, max(-a, -a) = -a,
// 0 - a = -a.
//
// They hold for every number but the denormals that a flushing minimum or maximum turns into zeros, and the sign of
// the zero that 0 - 0 gives: only where float results may differ.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

// clang-format off
constexpr SCPatternRule kRules[] = {
    {370, "SCPattern370",
     "r = v_max_f32|v_max_legacy_f32!(a, -a) => r = v_mov_b32(a) {abs=1} with relaxed"},
    {371, "SCPattern371",
     "r = v_min_f32|v_min_legacy_f32!(a, -a) => r = v_mov_b32(-a) {abs=1} with relaxed"},
    {372, "SCPattern372", "r = v_max_f64!(a, -a) => r = v_mov_b64(a) {abs=1} with relaxed"},
    {373, "SCPattern373", "r = v_min_f64!(a, -a) => r = v_mov_b64(-a) {abs=1} with relaxed"},
    {374, "SCPattern374",
     "r = v_max_f32|v_min_f32|v_max_legacy_f32|v_min_legacy_f32!(a, a) {abs=3} => r = v_mov_b32(a) {abs=1} "
     "with relaxed"},
    {375, "SCPattern375",
     "r = v_max_f64|v_min_f64!(a, a) {abs=3} => r = v_mov_b64(a) {abs=1} with relaxed"},
    {376, "SCPattern376",
     "r = v_max_f32|v_min_f32|v_max_legacy_f32|v_min_legacy_f32!(-a, -a) => r = v_mov_b32(-a) with relaxed"},
    {377, "SCPattern377", "r = v_max_f64|v_min_f64!(-a, -a) => r = v_mov_b64(-a) with relaxed"},
    {378, "SCPattern378", "r = v_sub_f32!(#=0, a) => r = v_mov_b32(-a) with relaxed"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> FloatSignIdentityRules() { return kRules; }

}  // namespace qor::sc
