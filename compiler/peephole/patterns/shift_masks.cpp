// Two opposite shifts by one amount become an and-mask, and masks that a shift makes irrelevant go. Shift amounts are
// taken modulo 32, as the 32-bit shifts take them.
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

u32 ShiftOf(const Match& m) { return m.U32("s") & 31; }

// The bits that a left shift by s keeps, seen before the shift: 0 to 31 - s.
u32 BitsKeptByLeftShift(const Match& m) { return kAllBits >> ShiftOf(m); }
// The bits that a right shift by s keeps: s to 31.
u32 BitsKeptByRightShift(const Match& m) { return kAllBits << ShiftOf(m); }

// (a << s) >> s == a & (~0 >> s)
void PatWriteLowMaskOfShift(Match& m) { m.Set("k", BitsKeptByLeftShift(m)); }
// (a >> s) << s == a & (~0 << s), for either right shift.
void PatWriteHighMaskOfShift(Match& m) { m.Set("k", BitsKeptByRightShift(m)); }
// ((a >> s) & m) << s == a & (m << s)
void PatWriteShiftedMask(Match& m) { m.Set("k", m.U32("m") << ShiftOf(m)); }

// Sign-extending from bit 31 - s is undone by a mask that keeps only bits below it.
bool PatMaskFitsBelowShift(Match& m) {
  const u32 s = ShiftOf(m);
  return s == 0 || (m.U32("m") & (kAllBits << (32 - s))) == 0;
}
bool PatMaskKeepsLowBitsOfShift(Match& m) {
  const u32 kept = BitsKeptByLeftShift(m);
  return (m.U32("m") & kept) == kept;
}
bool PatMaskKeepsHighBitsOfShift(Match& m) {
  const u32 kept = BitsKeptByRightShift(m);
  return (m.U32("m") & kept) == kept;
}
bool PatOrMaskClearsLowBitsOfShift(Match& m) { return (m.U32("m") & BitsKeptByLeftShift(m)) == 0; }
bool PatOrMaskClearsHighBitsOfShift(Match& m) { return (m.U32("m") & BitsKeptByRightShift(m)) == 0; }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {229, "SCPatternShlLshrToAnd",
     "t = v_lshl_b32(a, #s); r = v_lshr_b32!(t, #s) => r = v_and_b32(a, #k)",
     nullptr, PatWriteLowMaskOfShift},
    {230, "SCPatternLshrShlToAnd",
     "t = $rshift32(a, #s); r = v_lshl_b32!(t, #s) => r = v_and_b32(a, #k)",
     nullptr, PatWriteHighMaskOfShift},
    {231, "SCPatternShlAshrAndToAnd",
     "t = v_lshl_b32(a, #s); u = v_ashr_i32(t, #s); r = v_and_b32!(u, #m) => r = v_and_b32(a, #m)",
     PatMaskFitsBelowShift, nullptr},
    {232, "SCPatternShrAndShlToAnd",
     "t = $rshift32(a, #s); u = v_and_b32(t, #m); r = v_lshl_b32!(u, #s) => r = v_and_b32(a, #k)",
     nullptr, PatWriteShiftedMask},
    {233, "SCPatternAndShlDropMask",
     "t = v_and_b32(a, #m); r = v_lshl_b32!(t, #s) => r = v_lshl_b32(a, #s)",
     PatMaskKeepsLowBitsOfShift, nullptr},
    {234, "SCPatternAndShrDropMask",
     "t = v_and_b32(a, #m); r = $rshift32!(t, #s) => r = $rshift32(a, #s)",
     PatMaskKeepsHighBitsOfShift, nullptr},
    {235, "SCPatternOrShlDropOr",
     "t = v_or_b32(a, #m); r = v_lshl_b32!(t, #s) => r = v_lshl_b32(a, #s)",
     PatOrMaskClearsLowBitsOfShift, nullptr},
    {236, "SCPatternOrShrDropOr",
     "t = v_or_b32(a, #m); r = $rshift32!(t, #s) => r = $rshift32(a, #s)",
     PatOrMaskClearsHighBitsOfShift, nullptr},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ShiftMaskRules() { return kRules; }

}  // namespace qor::sc
