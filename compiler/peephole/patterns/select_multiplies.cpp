// Multiplies whose factor is a select: an integer factor chosen by a test of the other factor against zero, and the
// float product of two selects that choose 0.0 or 1.0.
#include "compiler/core/compiler.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The multiply's float mode lets denormal factors and products pass unchanged: it keeps them, or leaves a side open.
bool MayPassDenormals(const SCMachineInst& multiply) {
  const DenormMode mode = multiply.AsValu()->denormMode;
  return mode != DenormMode::Unset && PatMeetDenormModes(mode, DenormMode::Keep).has_value();
}

// The compile lets the product's float results differ. Only the multiply is asked: a select is exact whatever it is
// marked. No float mode makes a product by a select of 0.0 exact, for the denormals are not what it changes.
bool PermitsInexactProduct(Match& m) { return !m.Compiler().Builder().RequiresExactFloat(m.Inst("r")); }

bool PatCanMergeSelectProduct(Match& m) { return PermitsInexactProduct(m); }

#define QOR_ZERO_TESTED_PRODUCT(mul) \
  "z = v_cmp_i32|v_cmp_u32(a, #=0) {cond=ne}; t = v_cndmask_b32(z, x, y); r = " mul "!(a, t) => r = " mul "(a, y)"

// clang-format off
constexpr SCPatternRule kRules[] = {
    // a * (a != 0 ? y : x) == a * y: where a is 0 both are 0.
    {130, "SCPatternMulLoI32OfZeroTestedSelect", QOR_ZERO_TESTED_PRODUCT("v_mul_lo_i32")},
    {131, "SCPatternMulLoU32OfZeroTestedSelect", QOR_ZERO_TESTED_PRODUCT("v_mul_lo_u32")},
    {132, "SCPatternMulI24OfZeroTestedSelect", QOR_ZERO_TESTED_PRODUCT("v_mul_i32_i24")},
    {133, "SCPatternMulU24OfZeroTestedSelect", QOR_ZERO_TESTED_PRODUCT("v_mul_u32_u24")},
    // (c1 ? 1.0 : 0.0) * (c2 ? z : 0.0) == (c1 & c2) ? z : 0.0. With z = 1.0 every product is exact; with another z
    // neither multiply gives exactly the select (IEEE: 0.0 * infinity or NaN, or a negative z; legacy: 1.0 * -0.0).
    {134, "SCPatternProductOfUnitSelects",
     "s = v_cndmask_b32(c1, #=0.0, #=1.0); t = v_cndmask_b32(c2, #=0.0, #=1.0); "
     "r = v_mul_f32|v_mul_legacy_f32!(s, t) {any denorm} => m:mask = s_and_b64(c1, c2); r = v_cndmask_b32(m, #=0.0, #=1.0)"},
    {135, "SCPatternSelectProductToMaskAnd",
     "s = v_cndmask_b32(c1, #=0.0, #=1.0); t = v_cndmask_b32(c2, #=0.0, y); "
     "r = v_mul_f32|v_mul_legacy_f32!(s, t) {any denorm} => m:mask = s_and_b64(c1, c2); r = v_cndmask_b32(m, #=0.0, y)",
     PatCanMergeSelectProduct},
};
// clang-format on

#undef QOR_ZERO_TESTED_PRODUCT

// An IEEE product by 1.0 or -1.0 is exact for every factor as long as the mode lets denormals pass (the legacy
// multiply makes +0.0 of -0.0).
bool PatIsMulSelectFoldAllowed(Match& m) {
  const SCMachineInst& multiply = *m.Inst("r");
  if (PermitsInexactProduct(m)) return true;
  return multiply.Is(MachineOp::VMulF32) && MayPassDenormals(multiply);
}

// clang-format off
constexpr SCPatternRule kFloatRules[] = {
    // A product by a select of 0.0 is exact with neither multiply, as for 135.
    {136, "SCPatternMulOfSelectConstants",
     "t = v_cndmask_b32(c, #=0.0, #=1.0); r = v_mul_f32|v_mul_legacy_f32!(t, b) {any denorm} => r = v_cndmask_b32(c, #=0.0, b)",
     PermitsInexactProduct},
    {137, "SCPatternMulOfSelectConstants",
     "t = v_cndmask_b32(c, #=1.0, #=0.0); r = v_mul_f32|v_mul_legacy_f32!(t, b) {any denorm} => r = v_cndmask_b32(c, b, #=0.0)",
     PermitsInexactProduct},
    {138, "SCPatternMulOfSelectConstants",
     "t = v_cndmask_b32(c, #=1.0, #=-1.0); r = v_mul_f32|v_mul_legacy_f32!(t, b) {any denorm} => r = v_cndmask_b32(c, b, -b)",
     PatIsMulSelectFoldAllowed},
    {139, "SCPatternMulOfSelectConstants",
     "t = v_cndmask_b32(c, #=-1.0, #=1.0); r = v_mul_f32|v_mul_legacy_f32!(t, b) {any denorm} => r = v_cndmask_b32(c, -b, b)",
     PatIsMulSelectFoldAllowed},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> SelectMultiplyRules() { return kRules; }
std::span<const SCPatternRule> FloatSelectMultiplyRules() { return kFloatRules; }

}  // namespace qor::sc
