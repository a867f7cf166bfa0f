// A shift or a second extract next to a bit-field extract moves into the extract's offset and width.
//
// v_bfe (a, o, w) takes o and w modulo 32, gives 0 for the width 0 and a >> o (arithmetic for the signed form) when
// o + w reaches 32. s_bfe (a, c) reads its offset from the low bits of c (five for 32 bits, six for 64) and its width
// from bits 16 to 22.
#include <algorithm>

#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

constexpr u32 kOffsetMask32 = 0x1F;
constexpr u32 kOffsetMask64 = 0x3F;
constexpr u32 kScalarWidthShift = 16;
constexpr u32 kScalarWidthMask = 0x7F;
constexpr i32 kFirstScalarWideForm = 2;  // s_bfe_i64 and s_bfe_u64 follow the 32-bit forms.

u32 Amount(const Match& m, std::string_view name) { return Mod32(m.U64(name)); }

// A field of t = a >> s that lies below bit 32 - s is a field of a further up.
bool FieldBelowShiftedTop(Match& m) { return Amount(m, "w") + Amount(m, "s") + Amount(m, "o") <= kWordBits; }
void AddShiftToOffset(Match& m) { m.Set("p", Amount(m, "o") + Amount(m, "s")); }

// A field of t = a << s at o >= s is a field of a at o - s, unless it runs past bit 31: then the extract is t >> o, in
// which the top bits of a are gone.
bool FieldAboveLeftShift(Match& m) {
  const u32 offset = Amount(m, "o"), width = Amount(m, "w");
  return offset >= Amount(m, "s") && (width == 0 || offset + width <= kWordBits);
}
void SubtractShiftFromOffset(Match& m) { m.Set("p", Amount(m, "o") - Amount(m, "s")); }

// bfe(a, o, w) >> s == bfe(a, o + s, w - s) while the new offset stays inside the word.
bool ShiftInsideField(Match& m) {
  return Amount(m, "s") < Amount(m, "w") && Amount(m, "o") + Amount(m, "s") < kWordBits;
}
void NarrowFieldByShift(Match& m) {
  m.Set("p", Amount(m, "s") + Amount(m, "o"));
  m.Set("q", Amount(m, "w") - Amount(m, "s"));
}

bool InnerFieldNoWider(Match& m) { return Amount(m, "w1") <= Amount(m, "w2"); }
void WriteNarrowerWidth(Match& m) { m.Set("k", std::min(Amount(m, "w1"), Amount(m, "w2"))); }

// The outer scalar extract takes the inner one's width from offset 0.
bool ScalarExtractRepeatsWidth(Match& m) {
  const u32 inner = m.U32("c1"), outer = m.U32("c2");
  const u32 offsetMask = m.alternative >= kFirstScalarWideForm ? kOffsetMask64 : kOffsetMask32;
  return (inner >> kScalarWidthShift & kScalarWidthMask) == (outer >> kScalarWidthShift & kScalarWidthMask) &&
         (outer & offsetMask) == 0;
}

// bfe_u32(a, o, w) << o == a & ((2^w - 1) << o), cut at bit 31 on both sides.
bool ShiftReturnsField(Match& m) { return Amount(m, "s") == Amount(m, "o"); }
void WriteFieldMask(Match& m) { m.Set("m", FieldMask32(m.U64("o"), m.U64("w"))); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {272, "SCPattern272",
     "t = v_lshr_b32|v_ashr_i32(a, #s); r = v_bfe_u32!(t, #o, #w) => r = v_bfe_u32(a, #p, #w)",
     FieldBelowShiftedTop, AddShiftToOffset},
    {273, "SCPattern273",
     "t = v_lshr_b32|v_ashr_i32(a, #s); r = v_bfe_i32!(t, #o, #w) => r = v_bfe_i32(a, #p, #w)",
     FieldBelowShiftedTop, AddShiftToOffset},
    {274, "SCPattern274",
     "t = v_lshl_b32(a, #s); r = v_bfe_i32|v_bfe_u32!(t, #o, #w) => r = v_bfe_i32|v_bfe_u32(a, #p, #w)",
     FieldAboveLeftShift, SubtractShiftFromOffset},
    {275, "SCPattern275",
     "t = v_bfe_i32|v_bfe_u32(a, #o, #w); r = v_ashr_i32|v_lshr_b32!(t, #s) => r = v_bfe_i32|v_bfe_u32(a, #p, #q)",
     ShiftInsideField, NarrowFieldByShift},
    {276, "SCPattern276",
     "t = v_bfe_i32(a, #o, #w1); r = v_bfe_i32!(t, #=0, #w2) => r = v_bfe_i32(a, #o, #w1)",
     InnerFieldNoWider},
    {277, "SCPattern277",
     "t = v_bfe_u32(a, #o, #w1); r = v_bfe_u32!(t, #=0, #w2) => r = v_bfe_u32(a, #o, #k)",
     nullptr, WriteNarrowerWidth},
    {278, "SCPattern278",
     "t = v_bfe_u32(a, #o, #w); u = v_bfe_u32(b, #o, #w); r = v_and_b32|v_or_b32|v_xor_b32!(u, t)"
     " => x:vgpr = v_and_b32|v_or_b32|v_xor_b32(b, a); r = v_bfe_u32(x, #o, #w)"},
    {279, "SCPattern279",
     "t = v_bfe_i32|v_bfe_u32(a, o, w); r = v_bfe_i32|v_bfe_u32!(t, #=0, w) => r = v_bfe_i32|v_bfe_u32(a, o, w)"},
    {280, "SCPattern280",
     "t = s_bfe_i32|s_bfe_u32|s_bfe_i64|s_bfe_u64(a, #c1); r = s_bfe_i32|s_bfe_u32|s_bfe_i64|s_bfe_u64(t, #c2)"
     " => r = s_bfe_i32|s_bfe_u32|s_bfe_i64|s_bfe_u64(a, #c1)",
     ScalarExtractRepeatsWidth},
    {281, "SCPattern281",
     "t = v_bfe_u32(a, #o, #w); r = v_lshl_b32!(t, #s) => r = v_and_b32(a, #m) with cost=0",
     ShiftReturnsField, WriteFieldMask},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ExtractMergeRules() { return kRules; }

}  // namespace qor::sc
