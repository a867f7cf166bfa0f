// An ordered float relation ORed with the NaN tests of its operands is the unordered form of the relation.
#include <cmath>

#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// Collapses a float compare ORed with self-compares (a != a holds only for a NaN) into one compare
// that is also true on NaN. A rule's condition first checks the relation matched as d, then the
// rewrite derives the new compare's condition from it. Both must cover the same four relations,
// since the mapping has no result for others.
bool IsOrderedRelation(SCCompareCond condition) {
  using enum SCCompareCond;
  return condition == Gt || condition == Ge || condition == Lt || condition == Le;
}

// True when the relation holds or either operand is a NaN.
SCCompareCond UnorderedFormOf(SCCompareCond condition) {
  using enum SCCompareCond;
  switch (condition) {
    // Nle is "not less or equal": with a = NaN and b = 1, a <= b is false, so Nle is true, as Gt
    // ORed with the NaN test is.
    case Gt: return Nle;
    case Ge: return Nlt;
    case Lt: return Nge;
    case Le: return Ngt;
    default: break;
  }
  assert(false && "only ordered relations have an unordered form");
  return condition;
}

bool PatIsOrderedRelationCompare(Match& m) { return IsOrderedRelation(m.Inst("d")->GetCondition()); }

// The immediate, as the compare reads it, is no NaN.
bool PatIsOrderedRelationWithNonNanConst(Match& m) {
  const SCMachineInst& compare = *m.Inst("d");
  double value = 0;
  if (compare.Is(MachineOp::VCmpF32)) {
    // The bits are reinterpreted at the compare's own width, since a NaN pattern differs between
    // the two formats.
    value = std::bit_cast<float>(m.U32("k"));
  } else if (compare.Is(MachineOp::VCmpF64)) {
    value = std::bit_cast<double>(m.U64("k"));
  } else {
    return false;
  }
  // Only a has a NaN test in this rule. With a NaN k the unordered compare would be true for every
  // a, while the matched OR is true only where a is a NaN.
  return !std::isnan(value) && IsOrderedRelation(compare.GetCondition());
}

void PatMakeCompareUnordered(Match& m) {
  const SCMachineInst& relation = *m.Inst("d");
  SCMachineInst& unordered = PatReplacement(m, 0);
  unordered.SetCondition(UnorderedFormOf(relation.GetCondition()));
  // The relation's mode is the one to keep: flushing a denormal to zero cannot change the outcome
  // of a self-compare.
  unordered.AsValu()->denormMode = relation.AsValu()->denormMode;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {140, "SCPatternCompareOrNanTests",
     "d = v_cmp_f32|v_cmp_f64!(a, b) {any cond denorm}; na = v_cmp_f32|v_cmp_f64!(a, a) {cond=ne, any denorm}; "
     "nb = v_cmp_f32|v_cmp_f64!(b, b) {cond=ne, any denorm}; o = s_or_b64(d, na); r = s_or_b64!(nb, o) => "
     "r = v_cmp_f32|v_cmp_f64(a, b)",
     PatIsOrderedRelationCompare, PatMakeCompareUnordered},
    {141, "SCPatternCompareOrNanTests",
     "d = v_cmp_f32|v_cmp_f64!(a, b) {any cond denorm}; nb = v_cmp_f32|v_cmp_f64!(b, b) {cond=ne, any denorm}; "
     "na = v_cmp_f32|v_cmp_f64!(a, a) {cond=ne, any denorm}; o = s_or_b64(d, nb); r = s_or_b64!(na, o) => "
     "r = v_cmp_f32|v_cmp_f64(a, b)",
     PatIsOrderedRelationCompare, PatMakeCompareUnordered},
    {142, "SCPatternConstCompareOrNanTest",
     "d = v_cmp_f32|v_cmp_f64!(a, #k) {any cond denorm}; na = v_cmp_f32|v_cmp_f64!(a, a) {cond=ne, any denorm}; "
     "r = s_or_b64!(d, na) => r = v_cmp_f32|v_cmp_f64(a, #k)",
     PatIsOrderedRelationWithNonNanConst, PatMakeCompareUnordered},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> NanTestCompareRules() { return kRules; }

}  // namespace qor::sc
