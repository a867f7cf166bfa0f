// Work that a later mask throws away goes, and the shift-and-mask forms of the bit-field mask and extract become
// those instructions.
//
// v_bfm_b32 (w, o) is w one bits from bit o (both modulo 32), cut at bit 31; v_bfe_u32 (a, o, w) is the w-bit field
// of a at bit o (0 for the width 0, a >> o when the field reaches bit 31); v_bfi_b32 (m, x, y) is x & m | y & ~m.
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The mask keeps only bits below the width of the sign-extending extract, which are a's own. The width counts modulo
// 64, as the extract's own does below 32; from 32 to 63 the extract takes a different field than the mask test would
// assume, so those widths are refused.
bool MaskInsideExtract(Match& m) {
  const u64 width = m.U64("w") & 63;
  if (width >= kWordBits) return false;
  const u32 mask = m.U32("m");
  return (mask & u32(LowBits64(width))) == mask;
}

// The bits in which (a >> s) << p differs from one shift of a by the difference.
u32 BitsThePairLoses(const Match& m) {
  const u32 right = Mod32(m.U64("s")), left = Mod32(m.U64("p"));
  if (right < left) return u32(LowBits64(m.U64("s")) << (left - right));
  return u32(LowBits64(m.U64("p")));
}
bool MaskMissesLostBits(Match& m) { return (m.U32("m") & BitsThePairLoses(m)) == 0; }

// The single shift: left by p - s when the pair moves bits up, else the right shift of t by s - p.
void WriteSingleShift(Match& m) {
  const u32 right = Mod32(m.U64("s")), left = Mod32(m.U64("p"));
  SCMachineInst& shift = PatReplacement(m, 0);
  if (right < left) {
    shift.SetOpcode(MachineOp::VLshlB32);
    m.Set("k", left - right);
  } else {
    m.Set("k", right - left);
  }
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {319, "SCPattern319",
     "t = v_bfe_i32(a, #=0, #w); u = v_and_b32|v_or_b32|v_xor_b32(t, b); r = v_and_b32!(u, #m)"
     " => x:vgpr = v_and_b32|v_or_b32|v_xor_b32(a, b); r = v_and_b32(x, #m)",
     MaskInsideExtract},
    {320, "SCPattern320",
     "t = v_lshr_b32|v_ashr_i32(a, #s); u = v_lshl_b32(t, #p); r = v_and_b32!(u, #m)"
     " => x:vgpr = v_lshr_b32|v_ashr_i32(a, #k); r = v_and_b32(x, #m)",
     MaskMissesLostBits, WriteSingleShift},
    {321, "SCPattern321",
     "t = v_lshr_b32|v_ashr_i32(a, #s); u = v_lshl_b32(t, #p); r = v_bfi_b32!(#m, u, c)"
     " => x:vgpr = v_lshr_b32|v_ashr_i32(a, #k); r = v_bfi_b32(#m, x, c)",
     MaskMissesLostBits, WriteSingleShift},
    {322, "SCPattern322",
     "t = v_lshl_b32(#=1, n); r = v_add_u32!(t, #=0xFFFFFFFF) => r = v_bfm_b32(n, #=0)"},
    {323, "SCPattern323",
     "t = v_bfm_b32(w, #=0); r = v_lshl_b32!(t, o) => r = v_bfm_b32(w, o)"},
    {324, "SCPattern324",
     "t = v_bfm_b32(w, #=0); r = v_and_b32!(a, t) => r = v_bfe_u32(a, #=0, w)"},
    {325, "SCPattern325",
     "t = v_bfm_b32(w, o); u = v_and_b32(a, t); r = v_lshr_b32!(u, o) => r = v_bfe_u32(a, o, w)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> BitFieldMaskRules() { return kRules; }

}  // namespace qor::sc
