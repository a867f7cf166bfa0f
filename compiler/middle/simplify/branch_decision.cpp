// Tests whose outcome is known when the shader is compiled.
#include "compiler/middle/simplify/conditions.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

// A test yields 0.0 where it holds and 1.0 where it fails, and so does the test of those results for zero.
void ReplaceCompareByConstants(SCInst* test, ChannelSet channels, ChannelSet holding) {
  ConstantVector results;
  for (const u32 channel : channels) results.Set(channel, FloatBits(holding.Has(channel) ? 0.0f : 1.0f));
  SetSrcConstants(test, 1, results);
  if (test->Is(IrOp::IfCompare)) SetSrcConstants(test, 2, {.known = channels});
  test->Branch().condition = Condition::FEq;
}

}  // namespace

void DecideBranch(SCSimplifyContext& context) {
  SCInst* const test = context.Inst();
  const u32 other = test->Is(IrOp::IfCompare) ? 2 : 0;
  const ChannelSet channels = test->mask.Computed() & test->GetSwizzle(1).UsedPositions();
  if (channels.Empty()) return;

  ChannelSet holding;
  bool byComputedClasses = false;
  for (const u32 channel : channels) {
    const ConditionDecision decision = DecideCondition(context, test->Branch().condition, other, channel);
    if (!decision.holds) return;
    holding.Set(channel, *decision.holds);
    byComputedClasses |= decision.byComputedClasses;
  }

  auto* const header = test->Block()->As<SCIfHeaderBlock>();
  if (header && (holding.Empty() || holding == channels)) {
    header->knownOutcome = holding.Empty() ? BranchOutcome::SecondSuccessor : BranchOutcome::FirstSuccessor;
  } else if (context.Has(Option::SimplifyValues)) {
    ReplaceCompareByConstants(test, channels, holding);
  } else {
    return;
  }
  if (byComputedClasses) ++context.Unit().signClassDecisions;
}

}  // namespace qor::sc
