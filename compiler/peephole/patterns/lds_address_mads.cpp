// The multiply and add that make a data-share read address become one 24-bit multiply-add, which the address
// arithmetic of the read then needs alone: the factors must fit in 24 bits, and the sum must be read only as an
// address. An add of a 24-bit value takes the same form with the factor 1. The read is made again behind the new
// address, with its offsets.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kFactorBits = 24;

// The add's own first source is tested, whichever of its operands the product is: a product has no known range.
bool HasSigned24BitFactors(Match& m) {
  const SCMachineInst& product = *m.Inst("p");
  return PatOperandFitsInSignedBits(product.GetSrcSlot(0), kFactorBits) &&
         PatOperandFitsInSignedBits(product.GetSrcSlot(1), kFactorBits) &&
         PatOperandFitsInSignedBits(m.Inst("s")->GetSrcSlot(0), kFactorBits) &&
         PatAllUsesAreLdsAccesses(m, m.Value("s"));
}

bool HasUnsigned24BitFactors(Match& m) {
  const SCMachineInst& product = *m.Inst("p");
  return PatOperandFitsInUnsignedBits(product.GetSrcSlot(0), kFactorBits) &&
         PatOperandFitsInUnsignedBits(product.GetSrcSlot(1), kFactorBits) && PatAllUsesAreLdsAccesses(m, m.Value("s"));
}

// a + b == a * 1 + b
bool HasUnsigned24BitAddend(Match& m) {
  return PatOperandFitsInUnsignedBits(m.Slot("a"), kFactorBits) && PatAllUsesAreLdsAccesses(m, m.Value("s"));
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {523, "SCPatLdsAddrMadI24",
     "p = v_mul_lo_i32(a, b); s = v_add_u32!(c, p); r = $dsread!(s, e, f?) {any gds dsoffset} => "
     "s = v_mad_i32_i24(a, b, c); r = $dsread(s, e, f)",
     HasSigned24BitFactors, PatCopyLdsOffsetsAndGds},
    {524, "SCPatLdsAddrMadI24",
     "p = v_mul_lo_i32(a, b); s = v_add_u32!(c, p); r = ds_read2_b32|ds_read2_b64!(s, e, f?) {any gds offset0 offset1} "
     "=> s = v_mad_i32_i24(a, b, c); r = ds_read2_b32|ds_read2_b64(s, e, f)",
     HasSigned24BitFactors, PatCopyLdsOffsetsAndGds},
    {525, "SCPatLdsAddrMadU24",
     "p = v_mul_lo_u32(a, b); s = v_add_u32!(c, p); r = $dsread!(s, e, f?) {any gds dsoffset} => "
     "s = v_mad_u32_u24(a, b, c); r = $dsread(s, e, f)",
     HasUnsigned24BitFactors, PatCopyLdsOffsetsAndGds},
    {526, "SCPatLdsAddrMadU24",
     "p = v_mul_lo_u32(a, b); s = v_add_u32!(c, p); r = ds_read2_b32|ds_read2_b64!(s, e, f?) {any gds offset0 offset1} "
     "=> s = v_mad_u32_u24(a, b, c); r = ds_read2_b32|ds_read2_b64(s, e, f)",
     HasUnsigned24BitFactors, PatCopyLdsOffsetsAndGds},
    {527, "SCPatLdsAddrAddToMad",
     "s = v_add_u32!(a, b); r = $dsread!(s, e, f?) {any gds dsoffset} => "
     "s = v_mad_u32_u24(a, #=1, b); r = $dsread(s, e, f)",
     HasUnsigned24BitAddend, PatCopyLdsOffsetsAndGds},
    {528, "SCPatLdsAddrAddToMad",
     "s = v_add_u32!(a, b); r = ds_read2_b32|ds_read2_b64!(s, e, f?) {any gds offset0 offset1} => "
     "s = v_mad_u32_u24(a, #=1, b); r = ds_read2_b32|ds_read2_b64(s, e, f)",
     HasUnsigned24BitAddend, PatCopyLdsOffsetsAndGds},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> LdsAddressMadRules() { return kRules; }

}  // namespace qor::sc
