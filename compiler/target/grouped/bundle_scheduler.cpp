#include "compiler/target/grouped/bundle_scheduler.h"

#include "compiler/cfg/shader_unit.h"
#include "compiler/core/compiler.h"
#include "compiler/target/classic/classic_target.h"
#include "compiler/target/grouped/clause_model.h"
#include "compiler/target/grouped/group_model.h"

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
      .fetchClauseLength = u32(SCClauseModel::kFetchClauseLength),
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
      freeRegisters_(arena_, limits.generalRegisters + limits.extraRegisters) {
  freeRegisters_.SetAll();
}

}  // namespace qor::sc
