// The phases of a hull shader. The instances of a fork or join phase are dealt out to the threads of the patch, in as
// many rounds as that takes.
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/translators.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

struct Rounds {
  explicit Rounds(const Context& context)
      : instances(context.stage.phaseInstanceCount), threads(std::max(context.unit.tessellation.threadsPerPatch, 1u)) {}

  u32 Count() const { return DivRoundUp(instances, threads); }
  bool LeavesThreadsIdle() const { return instances % threads != 0; }

  u32 instances;
  u32 threads;
};

void BeginPatchConstantPhase(Context& context, HullPhase phase) {
  SCIlStageState& stage = context.stage;
  stage.phaseInstanceCount = std::max(context.inst.token.Control(), 1u);
  const bool readsEarlierPhase = stage.phase != HullPhase::None && stage.phase != phase;
  if (readsEarlierPhase && Rounds(context).threads > 1 && !context.Has(Option::HsBarrierWorkaround)) {
    InsertBarrierBlock(context);
  }
  stage.phase = phase;
  SetupPatchConstantPhase(context);

  const Rounds rounds(context);
  SCIlSymbol* const instance = context.Symbol(RegType::PhaseInstanceId);
  context.Emit(IrOp::Mov, instance, {SCIlSource(context.Symbol(RegType::ControlPointId), kXXXX)});
  if (rounds.Count() > 1) {
    context.OpenLoop(SCLoopHeaderBlock::NewRepeat(context.unit, context.InnermostLoop(), rounds.Count()));
  }
  if (rounds.LeavesThreadsIdle())
    context.OpenHintedIf(context.NewCompare(Relation::Lt, instance, IntLiteral(rounds.instances)));
  stage.threadsPerRound = rounds.threads;
}

// The constructs that are still open are the phase's own. A thread moves on to its instance of the next round inside
// the guard of its round: one that the guard stops has passed the last instance, and stays past it.
void EndPatchConstantPhase(Context& context) {
  const bool hasRounds = !context.loopStack.empty();
  if (hasRounds) {
    SCIlSymbol* const instance = context.Symbol(RegType::PhaseInstanceId);
    context.Emit(IrOp::IAdd, instance, {instance, IntLiteral(context.stage.threadsPerRound)});
  }
  if (!context.ifStack.empty()) context.CloseIf();
  if (hasRounds) context.CloseLoop();
}

}  // namespace

void BeginHullPhase(Context& context) {
  context.stage.inPhase = true;
  switch (context.inst.Op()) {
    case il::Opcode::HsForkPhase: return BeginPatchConstantPhase(context, HullPhase::Fork);
    case il::Opcode::HsJoinPhase: return BeginPatchConstantPhase(context, HullPhase::Join);
    default: context.stage.phase = HullPhase::ControlPoint;
  }
}

void EndHullPhase(Context& context) {
  TessellationState& tessellation = context.unit.tessellation;
  if (context.stage.phase != HullPhase::ControlPoint) {
    EndPatchConstantPhase(context);
  } else if (!context.stage.hasMergedPhases) {
    tessellation.threadsPerPatch = tessellation.outputControlPoints;
  }
  context.stage.inPhase = false;
}

}  // namespace qor::sc
