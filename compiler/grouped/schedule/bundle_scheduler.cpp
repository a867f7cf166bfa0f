#include "compiler/grouped/schedule/bundle_scheduler.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/schedule/register_liveness.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/register_need_schedule.h"

namespace qor::sc {
namespace {

// What the scheduler needs to know of the earlier chips beyond the register budget, and which no description of them
// gives: chosen here. The older chips chain fewer dependent fetches.
struct ChosenSchedulerFacts {
  u32 clauseTemporaries;
  u32 fetchLevelLimit;
  u32 indexSlots;
};
constexpr ChosenSchedulerFacts kGenerations1To4Facts{.clauseTemporaries = 2, .fetchLevelLimit = 4, .indexSlots = 4};
constexpr ChosenSchedulerFacts kGenerations5To6Facts{.clauseTemporaries = 2, .fetchLevelLimit = 16, .indexSlots = 4};

}  // namespace

// The group size is known by now: the budget of the groups that the model checks follows from it.
SCSchedulerLimits TakeSchedulerLimits(SCTargetClassic& target) {
  target.SetGroupRegisterBudget(target.GetMaxTempRegisters());
  const ChosenSchedulerFacts& facts = target.Family() <= 4 ? kGenerations1To4Facts : kGenerations5To6Facts;
  return {
      .generalRegisters = target.GroupSettings().registerBudget,
      .extraRegisters = 0,
      .clauseTemporaries = facts.clauseTemporaries,
      .reservedRegisters = SCTargetClassic::GetReservedRegistersB(),
      .fetchLevelLimit = facts.fetchLevelLimit,
      .indexSlots = facts.indexSlots,
      .inputIndexFlags = 0,
      .fetchClauseLength = SCTargetClassic::GetFetchClauseLength(),
  };
}

SCBundleScheduler::SCBundleScheduler(SCShaderUnit& unit, SCTargetClassic& target, const SCSchedulerLimits& limits)
    : compiler_(unit.Compiler()),
      unit_(unit),
      target_(target),
      model_(target.Model()),
      clauseModel_(target.GroupLimiter()),
      limits_(limits),
      arena_(unit.Arena()),
      liveIns_(arena_),
      nodes_(arena_),
      nodeOf_(arena_),
      freeRegisters_(arena_, limits.generalRegisters + limits.extraRegisters),
      bundleRecords_(arena_),
      bundle_(arena_),
      pendingQueue_(arena_),
      owners_{SCArenaVector<SCBundleNode*>(arena_), SCArenaVector<SCBundleNode*>(arena_),
              SCArenaVector<SCBundleNode*>(arena_), SCArenaVector<SCBundleNode*>(arena_)},
      freeCycles_{SCArenaVector<i32>(arena_), SCArenaVector<i32>(arena_), SCArenaVector<i32>(arena_),
                  SCArenaVector<i32>(arena_)},
      clauseFreeCycles_{SCArenaVector<i32>(arena_), SCArenaVector<i32>(arena_), SCArenaVector<i32>(arena_),
                        SCArenaVector<i32>(arena_)},
      bufferUses_(arena_) {
  freeRegisters_.SetAll();
  const u32 general = limits.generalRegisters + limits.extraRegisters;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    owners_[channel].resize(general, nullptr);
    freeCycles_[channel].resize(general, 0);
    clauseFreeCycles_[channel].resize(limits.clauseTemporaries, 0);
  }
}

// The registers and the values that later blocks read, once for the unit.
void SCBundleScheduler::PrepareUnitFacts() {
  if (liveness_) return;
  liveness_ = arena_.New<SCRegisterLiveness>(unit_, limits_.generalRegisters + limits_.extraRegisters);
  liveness_->Compute();
  readElsewhere_ = SCBitVector(arena_, unit_.NumInstIds());
  for (SCBlock* block : unit_.Blocks()) {
    for (SCInst* inst : block->Insts()) {
      for (u32 k : inst->Srcs()) {
        const SCInst* const def = inst->GetSrcDef(k);
        if (def && def->Id() < readElsewhere_.size() && (def->Block() != block || inst->IsPhi())) {
          readElsewhere_.Set(def->Id());
        }
      }
    }
  }
  if (bufferUses_.size() < constantBufferDecls_) bufferUses_.resize(constantBufferDecls_, 0u);
}

void OrderBlocksForRegisterNeed(SCShaderUnit& unit) {
  const auto holdsSeveral = [](const SCBlock& block) {
    return block.HasBodyInsts() && block.BeginMarker()->Next()->Next() != block.EndMarker();
  };
  for (SCBlock* const block : unit.Blocks()) {
    if (holdsSeveral(*block)) ScheduleBlockForRegisterNeed(unit, block);
  }
}

void ScheduleBundles(SCShaderUnit& unit) {
  SCCompiler& compiler = unit.Compiler();
  if (compiler.IsOptionEnabled(Option::MinRegisterSchedule)) OrderBlocksForRegisterNeed(unit);
  SCTargetClassic& target = compiler.ClassicTarget();
  const SCSchedulerLimits limits = TakeSchedulerLimits(target);
  SCBundleScheduler scheduler(unit, target, limits);
  scheduler.Run();
}

void SCBundleScheduler::Run() {
  MoveEntryInstsToCode();
  MoveDeclarationsToCode();
  model_.PrepareUnitForGroups(unit_);
  ClassifyCopyChains();
  PrepareUnitFacts();
  for (SCBlock* block : unit_.Blocks()) {
    if (!block->HasBodyInsts()) continue;
    ScheduleBlock(*block);
    block->livenessEpoch = unit_.classic.livenessEpoch;
  }
  PublishRegisters();
  unit_.flags.Clear(UnitFlag::NeededMarked);
  unit_.flags.Set(UnitFlag::BundlesScheduled);
  liveness_ = nullptr;
}

// The entry's instructions join the first block of code, after its phis, keeping their order. Those of a compute
// program may fetch the dispatch's vectors, a level of fetches in front of every one that its ids address: an attempt
// after a block that chained too deep keeps them apart, where they are scheduled as a block of their own.
void SCBundleScheduler::MoveEntryInstsToCode() {
  SCEntryBlock& entry = *unit_.Entry();
  if (compiler_.Attempt().keepEntryApart || entry.succs.size() != 1 || entry.succs[0] == unit_.Exit()) return;
  SCBlock& code = *entry.succs[0];
  SCInst* where = nullptr;
  for (SCInst* inst : code.Insts()) {
    if (inst->IsPhi()) where = inst;
  }
  for (SCInst* inst = entry.BeginMarker()->Next(); inst != entry.EndMarker();) {
    SCInst* const next = inst->Next();
    entry.DetachInst(inst);
    if (where) {
      code.InsertAfter(where, inst);
    } else {
      code.PrependInst(inst);
    }
    where = inst;
    inst = next;
  }
  entry.lastDeclaration = entry.BeginMarker();
  unit_.classic.firstCodeBlock = &code;
}

// The exit holds the unit's declarations; with one way into it they go to the end of the block before.
void SCBundleScheduler::MoveDeclarationsToCode() {
  SCBlock& exit = *unit_.Exit();
  if (exit.preds.size() != 1) return;
  SCBlock& code = *exit.preds[0];
  for (SCInst* inst = exit.BeginMarker()->Next(); inst != exit.EndMarker();) {
    SCInst* const next = inst->Next();
    if (!inst->Has(InstFlag::Held)) {
      exit.DetachInst(inst);
      code.AppendInst(inst);
    }
    inst = next;
  }
}

void SCBundleScheduler::PublishRegisters() {
  const u32 general = limits_.generalRegisters;
  const u32 clauseBase = general;
  const u32 reservedBase = general + limits_.extraRegisters + limits_.clauseTemporaries;
  SCBitVector& used = unit_.classic.groupRegisters;
  used = SCBitVector(arena_, limits_.RegisterCount());
  used.ClearAll();
  if (compiler_.Attempt().scheduleAllocatesRegisters && highestGeneral_ >= 0)
    used.SetRangeWords(0, u32(highestGeneral_) + 1);
  if (highestClauseTemporaryLiveIn_ >= 0) used.SetRangeWords(clauseBase, u32(highestClauseTemporaryLiveIn_) + 1);
  if (highestClauseTemporary_ >= 0) {
    used.SetRangeWords(clauseBase + limits_.extraRegisters, u32(highestClauseTemporary_) + 1);
  }
  used.SetRangeWords(reservedBase, limits_.reservedRegisters);
}

}  // namespace qor::sc
