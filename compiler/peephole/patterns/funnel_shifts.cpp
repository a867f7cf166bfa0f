// A bit-field insert of two opposite shifts that meet is one 64-bit shift of the pair, an insert whose mask needs a
// literal takes the complement where that is an inline constant, and two shifts of one kind add their amounts.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// bfi(top s bits, b << p, a >> s) with s + p == 32 is the low dword of (b:a) >> s. The sum leaves p below 32.
bool InsertIsFunnelShift(Match& m) {
  const u32 right = Mod32(m.U64("s")), left = Mod32(m.U64("p"));
  return right + left == kWordBits && m.U32("m") == kAllBits << left;
}
// The 64-bit shift counts modulo 64, so it takes the amount as the 32-bit shift saw it.
void WriteFunnelAmount(Match& m) { m.Set("k", Mod32(m.U64("s"))); }

bool IsComplementInline(const SCIsaGeneration& isa, u32 mask) {
  return !isa.IsInlineConstant32(mask) && isa.IsInlineConstant32(~mask);
}
bool ComplementIsInlineMask(Match& m) { return IsComplementInline(m.Compiler().Isa(), m.U32("m")); }
bool HasComplementInlineMask(const SCMachineInst& insert) {
  const SCMachineOperand* const mask = insert.GetSrc(0);
  return mask && mask->IsImmediate() && IsComplementInline(insert.Compiler().Isa(), u32(mask->value));
}
void WriteComplementedMask(Match& m) { m.Set("k", ~m.U32("m")); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {326, "SCPattern326",
     "t = v_lshr_b32(a, #s); u = v_lshl_b32(b, #p); r = v_bfi_b32!(#m, u, t)"
     " => x:vgpr8 = merge(a, b); y:vgpr8 = v_lshr_b64(x, #k); r = v_mov_b32(y[0:4])",
     InsertIsFunnelShift, WriteFunnelAmount, "s=40 p=24 m=0xFF000000"},
    {327, "SCPattern327",
     "r = v_bfi_b32!(#m, a, b) => r = v_bfi_b32(#k, b, a)",
     ComplementIsInlineMask, WriteComplementedMask, "m=0xFFFFFFC0", HasComplementInlineMask},
    {328, "SCPattern328",
     "t = $shift32(a, #s); r = $shift32!(t, #p) => r = $shift32(a, #k)",
     PatShiftAmountsAddBelow32, PatWriteSummedShiftAmount},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> FunnelShiftRules() { return kRules; }

}  // namespace qor::sc
