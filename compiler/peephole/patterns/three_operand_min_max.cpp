// Minimum and maximum between their two- and three-operand forms: max(max(a, b), c) == max3(a, b, c), and a
// three-operand form that names one operand twice is the two-operand one. The alternatives pair one type, signedness
// and direction across the whole rule, so a maximum never folds into a minimum, nor a signed into an unsigned one.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The fused instruction must treat denormals in a way that both of the instructions that it replaces allow.
std::optional<DenormMode> SharedDenormMode(const Match& m) {
  return PatMeetDenormModes(m.Inst("t")->AsValu()->denormMode, m.Inst("r")->AsValu()->denormMode);
}

bool HaveSharedDenormMode(Match& m) { return SharedDenormMode(m).has_value(); }

void TakeSharedDenormMode(Match& m) {
  PatReplacement(m, 0).AsValu()->denormMode = SharedDenormMode(m).value_or(DenormMode::Unset);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {416, "SCPattern416",
     "t = v_max_u16|v_max_i16|v_min_u16|v_min_i16(a, b); r = v_max_u16|v_max_i16|v_min_u16|v_min_i16!(t, c) "
     "=> r = v_max3_u16|v_max3_i16|v_min3_u16|v_min3_i16(a, b, c)"},
    {417, "SCPattern417",
     "t = v_max_u32|v_max_i32|v_min_u32|v_min_i32(a, b); r = v_max_u32|v_max_i32|v_min_u32|v_min_i32!(t, c) "
     "=> r = v_max3_u32|v_max3_i32|v_min3_u32|v_min3_i32(a, b, c)"},
    {418, "SCPattern418",
     "t = v_max_f32|v_max_f16|v_min_f16|v_min_f32(a, b) {any denorm}; "
     "r = v_max_f32|v_max_f16|v_min_f16|v_min_f32!(t, c) {any denorm} "
     "=> r = v_max3_f32|v_max3_f16|v_min3_f16|v_min3_f32(a, b, c) with relaxed",
     HaveSharedDenormMode, TakeSharedDenormMode},
    // The repeated operand at sources 0 and 1, 0 and 2, then 1 and 2.
    {419, "SCPattern419",
     "r = v_max3_u16|v_max3_i16|v_min3_u16|v_min3_i16!(a, a, b) => r = v_max_u16|v_max_i16|v_min_u16|v_min_i16(a, b)"},
    {420, "SCPattern420",
     "r = v_max3_u32|v_max3_i32|v_min3_u32|v_min3_i32!(a, a, b) => r = v_max_u32|v_max_i32|v_min_u32|v_min_i32(a, b)"},
    {421, "SCPattern421",
     "r = v_max3_u16|v_max3_i16|v_min3_u16|v_min3_i16!(a, b, a) => r = v_max_u16|v_max_i16|v_min_u16|v_min_i16(a, b)"},
    {422, "SCPattern422",
     "r = v_max3_u32|v_max3_i32|v_min3_u32|v_min3_i32!(a, b, a) => r = v_max_u32|v_max_i32|v_min_u32|v_min_i32(a, b)"},
    {423, "SCPattern423",
     "r = v_max3_u16|v_max3_i16|v_min3_u16|v_min3_i16!(a, b, b) => r = v_max_u16|v_max_i16|v_min_u16|v_min_i16(b, a)"},
    {424, "SCPattern424",
     "r = v_max3_u32|v_max3_i32|v_min3_u32|v_min3_i32!(a, b, b) => r = v_max_u32|v_max_i32|v_min_u32|v_min_i32(b, a)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ThreeOperandMinMaxRules() { return kRules; }

}  // namespace qor::sc
