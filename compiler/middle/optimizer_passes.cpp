// The earlier generations' optimiser.
#include "compiler/middle/optimizer_passes.h"

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/blocks/if_merging.h"
#include "compiler/middle/blocks/if_selects.h"
#include "compiler/middle/channels/trivial_phis.h"
#include "compiler/middle/copy_propagation.h"
#include "compiler/middle/dead_insts.h"
#include "compiler/middle/loops/counted_loops.h"
#include "compiler/middle/loops/loop_exits.h"
#include "compiler/middle/loops/strength_reduction.h"
#include "compiler/middle/memory_chains.h"
#include "compiler/middle/motion/branch_code_motion.h"
#include "compiler/middle/numbering/scc_numbering.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/numbering/value_numbering.h"
#include "compiler/middle/resource_combining.h"
#include "compiler/middle/simplify/simplifiers.h"

namespace qor::sc {
namespace {

bool IsOn(const SCShaderUnit& unit, Option option) { return unit.Compiler().IsOptionEnabled(option); }

void ReleasePassObjects(SCShaderUnit& unit) { unit.Compiler().PassArena().Reset(); }

SCMiddleWalkPass& NumberValues(SCShaderUnit& unit) {
  SCMiddleWalkPass& walk = *unit.Compiler().PassArena().New<SCMiddleWalkPass>(unit, SCMiddleWalkPass::Modes{});
  walk.Run();
  return walk;
}

void OptimizeWithValueNumbering(SCShaderUnit& unit, SCOptimizerHooks& hooks) {
  SCMiddleWalkPass& walk = NumberValues(unit);
  // A second run finds what the first one's rewrites have uncovered, reading each source as the first run knew it.
  if (IsOn(unit, Option::SecondValueNumbering)) {
    walk.ChannelValues().BeginSecondRun();
    walk.Run();
  }
  ReleasePassObjects(unit);
  if (IsOn(unit, Option::RemoveTrivialPhis)) BypassTrivialPhis(unit);
  CombineResourceLoads(unit);
  CombineResourceStores(unit);
  if (IsOn(unit, Option::ShortenMemoryChains)) ShortenMemoryChains(unit);
  ReleasePassObjects(unit);
  RunPostOrderTargetPass(unit, hooks);
  RunBranchCodeMotion(unit);
  if (unit.Stage() == SCStage::Compute) hooks.AfterComputeNumbering(unit);
}

u32 CountListedInsts(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) count += block->CountInsts();
  return count;
}

// The copies of unrolled loops are numbered afresh, deciding the branches that their known values decide, round after
// round while a round merges values. A round's simplifiers may build what the next round merges again, which changes
// nothing, so the rounds also stop once one leaves the unit no smaller.
void NumberUnrolledLoops(SCShaderUnit& unit) {
  bool sawUnreachable = false;
  for (u32 size = CountListedInsts(unit);;) {
    SCMiddleWalkPass& walk =
        *unit.Compiler().PassArena().New<SCMiddleWalkPass>(unit, SCMiddleWalkPass::Modes{.unreachable = true});
    walk.Run();
    sawUnreachable = sawUnreachable || walk.SawUnreachable();
    const bool merged = walk.MergedInsts() > 0;
    ReleasePassObjects(unit);
    const u32 newSize = CountListedInsts(unit);
    if (!merged || newSize >= size) break;
    size = newSize;
  }
  if (sawUnreachable) RemoveUnreachableBlocks(unit);
  DropUnusedSmbDef(unit);
}

// Counted loops and unrolled ones change the graph: the blocks that run whenever the program, or a subroutine, does are
// marked afresh, and the accesses of the copies are combined.
void OptimizeLoops(SCShaderUnit& unit) {
  const bool converted = RunWalkAndCleanup(unit);
  RunWalkAndRenumber(unit);
  const bool unrolled = (converted || IsOn(unit, Option::UnrollAfterNumbering)) && UnrollLoops(unit);
  if (unrolled) {
    if (IsOn(unit, Option::GlobalValueNumbering)) NumberUnrolledLoops(unit);
    NormalizeMemoryAddresses(unit);
    EliminateDeadInsts(unit);
  }
  if (!converted && !unrolled) return;
  unit.InvalidateAnalyses();
  CleanupBlocks(unit);
  MarkAlwaysExecuted(unit);
  MarkAlwaysExecutedInSubroutines(unit);
  if (!unrolled) return;
  CombineResourceStores(unit);
  CombineResourceLoads(unit);
}

void ConvertIfs(SCShaderUnit& unit) {
  ConvertDiamondsToSelects(unit);
  unit.InvalidateAnalyses();
}

}  // namespace

void RunOptimizerPasses(SCShaderUnit& unit, SCOptimizerHooks& hooks) {
  if (IsOn(unit, Option::BranchCodeMotion)) OptimizeWithValueNumbering(unit, hooks);
  hooks.AfterOptimization(unit);
  unit.flags.Clear(UnitFlag::KeepsUses);
  if (IsOn(unit, Option::LoopInduction)) {
    OptimizeLoops(unit);
  } else {
    RunWalkAndRenumber(unit);
  }
  CollapseLoopExitBlocks(unit);
  if (unit.Stage() == SCStage::Pixel) hooks.BeforePixelIfConversion(unit.Compiler());
  if (IsOn(unit, Option::IfConversion)) ConvertIfs(unit);
  RunCopyPropagation(unit, hooks);
  RunFinalNumberingWalk(unit);
  EliminateDeadInsts(unit);
}

bool RunWalkAndCleanup(SCShaderUnit& unit) {
  const bool changed = ConvertCountedLoops(unit) > 0;
  if (changed) {
    unit.InvalidateAnalyses();
    EliminateDeadInsts(unit);
    CleanupBlocks(unit);
  }
  ReleasePassObjects(unit);
  return changed;
}

void RunWalkAndRenumber(SCShaderUnit& unit) {
  if (ReduceLoopStrength(unit) > 0) {
    EliminateDeadInsts(unit);
    NumberValues(unit);
    EliminateDeadInsts(unit);
  }
  ReleasePassObjects(unit);
}

void RunFinalNumberingWalk(SCShaderUnit& unit) {
  if (!IsOn(unit, Option::GlobalCodeMotion) || !unit.Exit()->succs.empty()) return;
  RunGlobalCodeMotion(unit);
  ReleasePassObjects(unit);
}

// The accesses are taken from the last of each block to the first, each with a numbering of its own: the pieces that
// one access's address is built of stand right before it, where the accesses before it cannot read them.
void NormalizeMemoryAddresses(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* inst = block->EndMarker()->Prev(); inst != block->BeginMarker();) {
      SCInst* const access = std::exchange(inst, inst->Prev());
      if (!access->IsLive() || !HasNormalizableAddress(access)) continue;
      {
        SCValueNumbering numbering(unit);
        SCSimplifyContext context(numbering, access);
        NormalizeMemoryAddress(context);
      }
      ReleasePassObjects(unit);
    }
  }
}

void DropUnusedSmbDef(SCShaderUnit& unit) {
  unit.flags.Clear(UnitFlag::ReadsScratchArrays);
  SCInst* setup = nullptr;
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      if (inst->Is(IrOp::LoadArray)) {
        unit.flags.Set(UnitFlag::ReadsScratchArrays);
        return;
      }
      if (inst->Has(InstFlag::DstIsSymbol) && inst->DstType() == RegType::Array) setup = inst;
    }
  }
  if (!setup) return;
  if (unit.Stage() == SCStage::Geometry) {
    setup->Clear(InstFlag::Root);
  } else {
    unit.EraseInstFromSet(setup);
  }
  setup->Remove();
}

}  // namespace qor::sc
