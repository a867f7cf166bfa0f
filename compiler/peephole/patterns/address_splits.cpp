// 64-bit address sums regrouped so that their scalar parts, or their constant, are added apart from the per-lane
// part: the scalar unit adds what is the same in every lane, and one vector add remains.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The carry of the last add changes with the grouping, so the rewrite needs it unread.
bool HasUnreadCarry(Match& m) {
  const SCMachineOperand* const carry = m.Value("rc");
  return !carry || !m.Uses().HasMoreUses(carry, 0);
}

// b + (zext(a + c1) << c2) == (b + zext(a << c2)) + (c1 << c2) while the 32-bit sum a + c1 neither wraps nor, shifted,
// leaves 31 bits; the bound on the add proves both.
u32 ShiftAmount(const Match& m) { return m.U32("c2") & 63; }
bool PatShiftedAddFitsIn31Bits(Match& m) {
  constexpr u32 kBits = 31;
  const u32 shift = ShiftAmount(m);
  return shift < kBits && PatFitsInUnsignedBits(*m.Inst("t"), kBits - shift) && HasUnreadCarry(m);
}
void PatSetShiftedAddImmLiteral(Match& m) { m.Set("k", u64{m.U32("c1")} << ShiftAmount(m), 8); }

// A constant that a buffer offset could take stays where it is.
bool PatIsAddImmAtLeast4096(Match& m) {
  constexpr u64 kFirstLarge = 4096;
  return m.U64("c") >= kFirstLarge && HasUnreadCarry(m);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    // ((zext(a) + x) << c) + b == (x << c) + ((zext(a) << c) + b), modulo 2^64 for every c.
    {170, "SCPeepholePattern",
     "z = merge(a:sgpr, #=0); t, tc? = v_add_co_u64+(z, x); u = v_lshl_b64+(t, #c); "
     "r, rc? = v_add_co_u64!(u, b:sgpr) => "
     "y:sgpr8 = merge(a, #=0); v:sgpr8 = s_lshl_b64(y, #c); w:vgpr8 = v_lshl_b64(x, #c); q:sgpr8 = s_add_u64(v, b); "
     "r, co = v_add_co_u64(w, q) with cost=2",
     HasUnreadCarry},
    {171, "SCPatternSplitShiftedAddImmediate",
     "t = v_add_u32(a, #c1); z = merge(t, #=0); u = v_lshl_b64+(z, #c2); r, rc? = v_add_co_u64!(b, u) => "
     "v:vgpr = v_lshl_b32(a, #c2); w:vgpr8 = merge(v, #=0); q:vgpr8, qc = v_add_co_u64(b, w); "
     "r, co = v_add_co_u64(q, #k) with cost=2",
     PatShiftedAddFitsIn31Bits, PatSetShiftedAddImmLiteral},
    // (x + c) + b == x + (b + c)
    {172, "SCPatternMoveLargeAddImmToScalar",
     "t, tc? = v_add_co_u64+(x, #c); r, rc? = v_add_co_u64!(t, b:sgpr) => w:sgpr8 = s_add_u64(b, #c); "
     "r, co = v_add_co_u64(x, w) with cost=1",
     PatIsAddImmAtLeast4096},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> AddressSplitRules() { return kRules; }

}  // namespace qor::sc
