// Shifts simplified by what their amount or a following mask makes redundant: an and of the amount with the modulus
// that the shift applies anyway, a shift by 0, and a mask over a funnel shift's or that keeps only one of its halves.
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

u32 RightAmount(const Match& m) { return m.U32("s1") & 31; }
u32 LeftAmount(const Match& m) { return m.U32("s2") & 31; }
bool AmountsMakeAFunnel(const Match& m) { return RightAmount(m) + LeftAmount(m) == kWordBits; }

// (x >> k1 | y << k2) & m == (x >> k1) & m when k1 + k2 == 32 and m lies in the bits below 32 - k1.
bool PatMaskSelectsRightShiftedPart(Match& m) {
  if (!AmountsMakeAFunnel(m)) return false;
  const u32 mask = m.U32("m");
  return ((kAllBits >> RightAmount(m)) & mask) == mask;
}

// (x >> k1 | y << k2) & m == (y << k2) & m when k1 + k2 == 32 and m lies in the bits from k2 up.
bool PatMaskSelectsLeftShiftedPart(Match& m) {
  if (!AmountsMakeAFunnel(m) || m.U32("s1") >= kWordBits) return false;
  const u32 mask = m.U32("m");
  return ((kAllBits << LeftAmount(m)) & mask) == mask;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {237, "SCPattern237",
     "t = v_and_b32(b, #=31); r = $shift32!(a, t) => r = $shift32(a, b)"},
    {238, "SCPattern238",
     "t = v_and_b32(b, #=63); r = $shift64!(a, t) => r = $shift64(a, b)"},
    {239, "SCPattern239",
     "r = $shift32!(a, #=0) => r = v_mov_b32(a)"},
    {240, "SCPattern240",
     "r = $shift64!(a, #=0) => r = v_mov_b64(a)"},
    {241, "SCPatternAndOfShiftPairLowPart",
     "t@0 = v_lshr_b32(x, #s1); u = v_lshl_b32(y, #s2); o = v_or_b32(u, t); r = v_and_b32!(o, #m)"
     " => r = v_and_b32(t, #m)",
     PatMaskSelectsRightShiftedPart},
    {242, "SCPatternAndOfShiftPairHighPart",
     "t = v_lshr_b32(x, #s1); u@0 = v_lshl_b32(y, #s2); o = v_or_b32(u, t); r = v_and_b32!(o, #m)"
     " => r = v_and_b32(u, #m)",
     PatMaskSelectsLeftShiftedPart},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ShiftAmountRules() { return kRules; }

}  // namespace qor::sc
