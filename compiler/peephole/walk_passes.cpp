// The order of the walk passes and what switches each one on.
#include "compiler/peephole/walk_passes.h"

#include <string>

#include "compiler/backend/cleanup/unreachable_blocks.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/peephole/combiner/code_motion.h"
#include "compiler/peephole/combiner/walk_pass.h"

namespace qor::sc {
namespace {

// Checked builds look at the IR after each step, so that a fault names the step that made it.
void Checked(SCCompiler& compiler, std::string_view step) {
  if constexpr (kCheckedBuild) {
    const std::string fault = VerifyMachineIr(compiler.Cfg(), MachineIrForm::Ssa);
    if (!fault.empty()) compiler.Fail(SCError::Internal, "after " + std::string(step) + ": " + fault);
  }
}

}  // namespace

void RunWalkPasses(SCCompiler& compiler, WalkPhase phase) {
  SCCfg& cfg = compiler.Cfg();
  const bool movesCode = compiler.IsOptionEnabled(Option::GlobalCodeMotion);
  const bool removesDuplicates = compiler.IsOptionEnabled(Option::RemoveDominatedDuplicates);
  if (movesCode || removesDuplicates || compiler.IsOptionEnabled(Option::MachineValueNumbering)) {
    SCCombinerPass* const walk = compiler.PassArena().New<SCCombinerPass>(cfg, phase == WalkPhase::AfterExpansion);
    // What the combiner forwards past an arm that can no longer run is valid once that arm has gone.
    walk->Run();
    const bool removedBlocks = RemoveUnreachableBlocks(cfg, IsBlockExecutable);
    SCPeepholeCombiner& combiner = walk->Combiner();
    // Until code motion lifts what serves sibling arms, their readers lie beside their definitions.
    if (!combiner.CodeMotion().AwaitsLifts()) Checked(compiler, "CombineInsts");
    if (movesCode) {
      if (removedBlocks || !combiner.CodeMotion().DominatorQuery()) {
        combiner.CodeMotion().BuildDominatorQuery();
      }
      combiner.CodeMotion().Run();
      Checked(compiler, "MoveCode");
    }
    if (removesDuplicates) {
      BuildDominators(cfg);
      combiner.RemoveDominatedDuplicates();
      Checked(compiler, "RemoveDominatedDuplicates");
    }
  }
  if (compiler.IsOptionEnabled(Option::RemoveLoopHeaderExits)) {
    RemoveLoopHeaderExitEdges(cfg);
    Checked(compiler, "RemoveLoopHeaderExitEdges");
  }
  if (compiler.IsOptionEnabled(Option::DeadCodeElimination) && !compiler.IsDebuggable()) cfg.EliminateDeadCode();
}

}  // namespace qor::sc
