// A minimum and a maximum against constant bounds, one feeding the other. Where the bounds are in order the chain is
// the median of the value and the bounds: min(max(a, c1), c2) == med3(a, c1, c2) when c1 < c2, and
// max(min(a, c1), c2) == med3(a, c1, c2) when c1 > c2, each order strict and in the number type of the instructions.
// Bounds of exactly 0.0 and 1.0 saturate, which a move (or the outer operation) does by its clamp; bounds that meet or
// cross leave only the second bound, whatever the value. c1 is always the bound of the first instruction and c2 that
// of the second. A merge of two immediates into an inline constant becomes one move.
#include <functional>

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kDwordBits = 32;

// The bounds in the number type of the instructions, from the low bits of their immediates.
i32 Signed32(const Match& m, std::string_view name) { return i32(m.U32(name)); }
u32 Unsigned32(const Match& m, std::string_view name) { return m.U32(name); }
i16 Signed16(const Match& m, std::string_view name) { return i16(m.U32(name)); }
u16 Unsigned16(const Match& m, std::string_view name) { return u16(m.U32(name)); }
float Single(const Match& m, std::string_view name) { return std::bit_cast<float>(m.U32(name)); }
float Half(const Match& m, std::string_view name) { return std::bit_cast<float>(PatHalfToFloatBits(m.U32(name))); }

// c1 stands in `Order` to c2. Floats compare ordered: a NaN bound refuses, and the two zeros are equal.
template <auto Read, typename Order>
bool AreBounds(Match& m) {
  return Order{}(Read(m, "c1"), Read(m, "c2"));
}

using Below = std::less<>;
using Above = std::greater<>;
using AtLeast = std::greater_equal<>;
using AtMost = std::less_equal<>;

// The half-precision forms let the 16-bit mode differ from the pattern's, as long as both instructions agree on it;
// the median then takes it over.
template <typename Order>
bool AreHalfBoundsInOneMode(Match& m) {
  const bool sameMode = m.Inst("t")->AsValu()->halfResultMode == m.Inst("r")->AsValu()->halfResultMode;
  return sameMode && AreBounds<Half, Order>(m);
}
void TakeHalfResultMode(Match& m) {
  PatReplacement(m, 0).AsValu()->halfResultMode = m.Inst("t")->AsValu()->halfResultMode;
}

u64 MergedValue(const Match& m) { return u64{m.U32("hi")} << kDwordBits | m.U32("lo"); }

// Two dwords wide, and a value that the move encodes without a literal.
bool IsInlineMergedConstant(Match& m) {
  return DivRoundUp(u32(m.Value("r")->size), 4u) == 2 && m.Compiler().Isa().IsInlineConstant64(MergedValue(m));
}
void WriteMergedValue(Match& m) { m.Set("v", MergedValue(m), 8); }

// clang-format off
constexpr SCPatternRule kMaxThenMinRules[] = {
    {425, "SCPattern425",
     "t = v_max_i32(a, #c1); r = v_min_i32!(t, #c2) => r = v_med3_i32(a, #c1, #c2)", AreBounds<Signed32, Below>},
    {426, "SCPattern426",
     "t = v_max_u32(a, #c1); r = v_min_u32!(t, #c2) => r = v_med3_u32(a, #c1, #c2)", AreBounds<Unsigned32, Below>},
    {427, "SCPattern427",
     "t = v_max_f32(a, #c1); r = v_min_f32!(t, #c2) => r = v_med3_f32(a, #c1, #c2) with relaxed",
     AreBounds<Single, Below>},
    // min(sqrt(x), max(b, 0)) clamps b to [0, sqrt(x)], whose lower end is never above its upper one.
    {428, "SCPattern428",
     "s@0 = v_sqrt_f32(x); t = v_max_f32(b, #=0); r = v_min_f32!(s, t) => r = v_med3_f32(b, #=0, s) with relaxed"},
    {429, "SCPattern429",
     "t = v_max_i16(a, #c1); r = v_min_i16!(t, #c2) => r = v_med3_i16(a, #c1, #c2)", AreBounds<Signed16, Below>},
};

constexpr SCPatternRule kMinMaxRules[] = {
    {430, "SCPattern430",
     "t = v_max_u16(a, #c1); r = v_min_u16!(t, #c2) => r = v_med3_u16(a, #c1, #c2)", AreBounds<Unsigned16, Below>},
    {431, "SCPattern431",
     "t = v_max_f16(a, #c1) {any minmax}; r = v_min_f16!(t, #c2) {any minmax} "
     "=> r = v_med3_f16(a, #c1, #c2) with relaxed",
     AreHalfBoundsInOneMode<Below>, TakeHalfResultMode},
    {432, "SCPattern432", "r = merge!(#lo, #hi) => r = v_mov_b64(#v)", IsInlineMergedConstant, WriteMergedValue},
    {433, "SCPattern433",
     "t = v_min_i32(a, #c1); r = v_max_i32!(t, #c2) => r = v_med3_i32(a, #c1, #c2)", AreBounds<Signed32, Above>},
    {434, "SCPattern434",
     "t = v_min_u32(a, #c1); r = v_max_u32!(t, #c2) => r = v_med3_u32(a, #c1, #c2)", AreBounds<Unsigned32, Above>},
    {435, "SCPattern435",
     "t = v_min_f32(a, #c1); r = v_max_f32!(t, #c2) => r = v_med3_f32(a, #c1, #c2) with relaxed",
     AreBounds<Single, Above>},
    {436, "SCPattern436",
     "t = v_min_i16(a, #c1); r = v_max_i16!(t, #c2) => r = v_med3_i16(a, #c1, #c2)", AreBounds<Signed16, Above>},
    {437, "SCPattern437",
     "t = v_min_u16(a, #c1); r = v_max_u16!(t, #c2) => r = v_med3_u16(a, #c1, #c2)", AreBounds<Unsigned16, Above>},
    {438, "SCPattern438",
     "t = v_min_f16(a, #c1) {any minmax}; r = v_max_f16!(t, #c2) {any minmax} "
     "=> r = v_med3_f16(a, #c1, #c2) with relaxed",
     AreHalfBoundsInOneMode<Above>, TakeHalfResultMode},
    // The legacy forms give the bound for a NaN and keep a -0.0 that the median makes +0.0: they change float results
    // as the others do.
    {439, "SCPattern439",
     "t = v_min_legacy_f32(a, #c1); r = v_max_legacy_f32!(t, #c2) => r = v_med3_f32(a, #c1, #c2) "
     "with iteration=1 relaxed",
     AreBounds<Single, Above>},
    {440, "SCPattern440",
     "t = v_max_legacy_f32(a, #c1); r = v_min_legacy_f32!(t, #c2) => r = v_med3_f32(a, #c1, #c2) "
     "with iteration=1 relaxed",
     AreBounds<Single, Below>},
};

constexpr SCPatternRule kSaturationAndMeetingRules[] = {
    // The clamp makes 0.0 of a -0.0 that the legacy forms keep, and of a NaN only where the float mode says so.
    {441, "SCPattern441",
     "t = v_max_legacy_f32(a, #=0.0); r = v_min_legacy_f32!(t, #=1.0) => r = v_mov_b32(a) {clamp=1} "
     "with iteration=1 relaxed"},
    {442, "SCPattern442",
     "t = v_min_legacy_f32(a, #=1.0); r = v_max_legacy_f32!(t, #=0.0) => r = v_mov_b32(a) {clamp=1} "
     "with iteration=1 relaxed"},
    // A minimum or maximum of two saturated values is the saturated minimum or maximum.
    {443, "SCPattern443",
     "t1 = v_max_legacy_f32(a, #=0.0); u1 = v_min_legacy_f32(t1, #=1.0); "
     "t2 = v_max_legacy_f32(b, #=0.0); u2 = v_min_legacy_f32(t2, #=1.0); "
     "r = v_min_legacy_f32|v_max_legacy_f32!(u1, u2) => r = v_min_legacy_f32|v_max_legacy_f32(a, b) {clamp=1} "
     "with relaxed"},
    {444, "SCPattern444",
     "t = v_max_f16(a, #=0); r = v_min_f16!(t, #=0x3c00) => r = v_mov_b16(a) {clamp=1} with relaxed"},
    {445, "SCPattern445",
     "t = v_min_f16(a, #=0x3c00); r = v_max_f16!(t, #=0) => r = v_mov_b16(a) {clamp=1} with relaxed"},
    {446, "SCPattern446",
     "t = v_max_i32(a, #c1); r = v_min_i32!(t, #c2) => r = v_mov_b32(#c2)", AreBounds<Signed32, AtLeast>},
    {447, "SCPattern447",
     "t = v_max_u32(a, #c1); r = v_min_u32!(t, #c2) => r = v_mov_b32(#c2)", AreBounds<Unsigned32, AtLeast>},
    {448, "SCPattern448",
     "t = v_max_f32(a, #c1); r = v_min_f32!(t, #c2) => r = v_mov_b32(#c2) with relaxed", AreBounds<Single, AtLeast>},
    {449, "SCPattern449",
     "t = v_min_i32(a, #c1); r = v_max_i32!(t, #c2) => r = v_mov_b32(#c2)", AreBounds<Signed32, AtMost>},
    {450, "SCPattern450",
     "t = v_min_u32(a, #c1); r = v_max_u32!(t, #c2) => r = v_mov_b32(#c2)", AreBounds<Unsigned32, AtMost>},
    {451, "SCPattern451",
     "t = v_min_f32(a, #c1); r = v_max_f32!(t, #c2) => r = v_mov_b32(#c2) with relaxed", AreBounds<Single, AtMost>},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MaxThenMinMedianRules() { return kMaxThenMinRules; }
std::span<const SCPatternRule> MinMaxMedianRules() { return kMinMaxRules; }
std::span<const SCPatternRule> ConstantBoundFoldRules() { return kSaturationAndMeetingRules; }

}  // namespace qor::sc
