// A factor moved out of an inner product, (a * k) * c = (a * c) * k, where another product of a with the same outer
// operand makes a * c a value that value numbering can then share. Neither new instruction is moved again.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

bool HasSharedProduct(Match& m) { return PatHasReassociationPartner(*m.Inst("t"), *m.Inst("r"), m); }

void MarkReassociated(Match& m) {
  const SCMachineInstValu& inner = *m.Inst("t")->AsValu();
  const SCMachineInstValu& outer = *m.Inst("r")->AsValu();
  SCMachineInstValu& product = *PatReplacement(m, 0).AsValu();
  SCMachineInstValu& result = *PatReplacement(m, 1).AsValu();
  product.flags.Set(MachineInstFlag::Reassociated);
  result.flags.Set(MachineInstFlag::Reassociated);
  product.denormMode = inner.denormMode;
  product.roundMode = inner.roundMode;
  result.denormMode = outer.denormMode;
  result.roundMode = outer.roundMode;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {633, "SCPatternReassocMulMul0",
     "t = $fmul32(a, k) {any denorm round}; r = $fmul32!(t, c) {any denorm round}"
     " => u = $fmul32(a, c); r = $fmul32(u, k) with relaxed",
     HasSharedProduct, MarkReassociated},
    {634, "SCPatternReassocMulMul1",
     "t = $fmul32(a, k) {any denorm round}; r = $fmul32!(c, t) {any denorm round}"
     " => u = $fmul32(a, c); r = $fmul32(u, k) with relaxed",
     HasSharedProduct, MarkReassociated},
    {635, "SCPatternReassocMadMul0",
     "t = $fmul32(a, k) {any denorm round}; r = $fmad32!(t, c, z) {any denorm round}"
     " => u = $fmul32(a, c); r = $fmad32(u, k, z) with relaxed",
     HasSharedProduct, MarkReassociated},
    {636, "SCPatternReassocMadMul1",
     "t = $fmul32(a, k) {any denorm round}; r = $fmad32!(c, t, z) {any denorm round}"
     " => u = $fmul32(a, c); r = $fmad32(k, u, z) with relaxed",
     HasSharedProduct, MarkReassociated},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ProductReassociationRules() { return kRules; }

}  // namespace qor::sc
