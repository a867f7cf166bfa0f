// Compares and selects whose condition is known, or does not matter.
#include "compiler/ir/evaluate.h"
#include "compiler/middle/simplify/conditions.h"
#include "compiler/middle/simplify/rules/rules.h"

namespace qor::sc {
namespace {

// (x >= 0 ? x : -x) == |x|, and (x >= 0 ? -x : x) == -|x|, but for the sign of zero.
MaybeSimpler SimplifySelectAbs(const ChannelView& view) {
  if (!view.Inst()->Is(IrOp::FSelectGe, IrOp::FSelectGt) || view.context.IsExact()) return std::nullopt;
  if (!view.AreOpposite(2, 3) || !(view.AreEqual(1, 2) || view.AreEqual(1, 3))) return std::nullopt;
  return SimplerForm::Move(Term::Src(1).Absolute().NegatedIf(view.AreEqual(1, 3)));
}

}  // namespace

MaybeSimpler SimplifyCompareSet(const ChannelView& view) {
  const SCInst* const inst = view.Inst();
  const bool isFloat = !inst->Has(TargetOpFlag::Integer);
  if (inst->HasExtraState() || (isFloat && view.context.IsExact())) return std::nullopt;

  // A value compares with itself as zero does.
  if (view.AreEqual(1, 2)) return SimplerForm::Constant(*Evaluate(inst->Opcode(), 0, 0));
  const ConditionDecision decision = DecideCondition(view.context, inst->GetCompareCondition(), 2, view.channel);
  if (!decision.holds) return std::nullopt;
  const std::optional<u32> result = MakeCompareResult(inst->Opcode(), *decision.holds);
  if (!result) return std::nullopt;
  return SimplerForm::Constant(*result).DecidedByClasses(decision.byComputedClasses);
}

MaybeSimpler SimplifySelect(const ChannelView& view) {
  const ConditionDecision decision = DecideCondition(view.context, view.Inst()->GetCompareCondition(), 0, view.channel);
  if (decision.holds) return SimplerForm::Src(*decision.holds ? 2 : 3).DecidedByClasses(decision.byComputedClasses);
  // (c ? x : x) == x
  if (view.AreEqual(2, 3)) return SimplerForm::Src(2);
  return SimplifySelectAbs(view);
}

}  // namespace qor::sc
