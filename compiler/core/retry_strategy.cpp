// The remedies for each kind of failure.
#include "compiler/core/retry_strategy.h"

#include <algorithm>
#include <utility>

#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

// Gives the setting this value, and tells whether that is a change.
bool Switch(bool& setting, bool value) { return std::exchange(setting, value) != value; }

// The scalar/vector back end spills and has no size limit, so it is left with the failures of inlining and of the
// direct road.
bool CanCureOnScalarVectorChips(SCError error) {
  return error == SCError::TooManyInstructions || error == SCError::NeedsInlining || error == SCError::NeedsMiddleIr;
}

}  // namespace

void SCRetryStrategy::Begin() {
  attempt_ = 0;
  usedFallback_ = triedSmallest_ = false;

  const SCOptions& options = compiler_.Options();
  const bool inlinesSelectively = compiler_.UsesScalarVectorBackend() && options.Has(Option::SelectiveInline);
  Settings() = {
      .inlineCalls = options.Has(Option::InlineCalls) && !inlinesSelectively,
      .directMachineIr = options.Has(Option::DirectMachineIr),
      .unrollBudget = SCLimits::kUnlimited,
      .scheduleForRegisters = options.Has(Option::ScheduleForRegisters),
      .scheduleForInstructions = options.Has(Option::ScheduleForInstructions),
      .scheduleAllocatesRegisters = options.Has(Option::ScheduleAllocatesRegisters),
      .liftRegisterLimits = options.Has(Option::Option145),
      .promoteScratchArrays = options.Has(Option::PromoteScratchArrays),
      .balanceChannels = options.Has(Option::Option9),
      .option210 = options.Has(Option::Option210),
  };
}

bool SCRetryStrategy::PrepareRetry(SCError error, SCAttemptChanges changes) {
  if (compiler_.UsesScalarVectorBackend() && !CanCureOnScalarVectorChips(error)) return false;
  if (attempt_ + 1 >= kMaxAttempts || IsRepeat()) return false;

  SCAttemptSettings next = Settings();
  next.isRetry = true;
  if (!Remedy(error, changes, next)) return false;
  settings_[++attempt_] = next;
  return true;
}

// Two remedies can undo each other. Coming back to earlier settings ends such a cycle.
bool SCRetryStrategy::IsRepeat() const {
  const auto current = settings_.begin() + attempt_;
  return std::find(settings_.begin(), current, *current) != current;
}

bool SCRetryStrategy::Remedy(SCError error, SCAttemptChanges changes, SCAttemptSettings& next) {
  switch (error) {
    case SCError::OutOfRegisters: return RelieveRegisterPressure(changes, next);
    case SCError::TooManyInstructions: return UnrollFewerLoops(next) || Switch(next.inlineCalls, false);
    case SCError::OutOfLiteralRegisters: return Switch(next.allocateLiteralRegisters, false);
    case SCError::NeedsInlining: return Switch(next.inlineCalls, true);
    case SCError::OutOfSpillSlots: return FallBack(next);
    case SCError::ProgramTooLarge: return MinimizeProgram(next);
    case SCError::NeedsMiddleIr: return Switch(next.directMachineIr, false);
    default: return false;
  }
}

// One step for each attempt, the cheapest first.
bool SCRetryStrategy::RelieveRegisterPressure(SCAttemptChanges changes, SCAttemptSettings& next) {
  if (Switch(next.scheduleAllocatesRegisters, false) || Switch(next.balanceChannels, false)) return true;
  if (Switch(next.scheduleForRegisters, true)) {
    next.scheduleForInstructions = false;
    return true;
  }
  if (changes.unrolledLoops && UnrollFewerLoops(next)) return true;
  if (changes.inlinedSubroutines && Switch(next.inlineCalls, false)) return true;
  return Switch(next.liftRegisterLimits, true) || FallBack(next);
}

bool SCRetryStrategy::UnrollFewerLoops(SCAttemptSettings& next) const {
  if (compiler_.counters.unrolledLoops <= 0) return false;
  next.unrollBudget = compiler_.counters.unrolledLoops - 1;
  return true;
}

bool SCRetryStrategy::MinimizeProgram(SCAttemptSettings& next) {
  triedSmallest_ = true;
  next.scheduleForRegisters = true;
  next.scheduleForInstructions = next.promoteScratchArrays = next.option210 = false;
  next.allowCodeGrowth = next.balanceChannels = false;
  next.unrollBudget = 0;
  return true;
}

// The last resort, tried once: no optimiser, and everything that saves registers.
bool SCRetryStrategy::FallBack(SCAttemptSettings& next) {
  if (!Switch(usedFallback_, true)) return false;
  compiler_.limits.rewrites = compiler_.limits.copyPropagations = 0;
  compiler_.Options().Clear(Option::OptimizerPasses);
  compiler_.Options().Clear(Option::SimplifyMoves);
  next.scheduleAllocatesRegisters = next.balanceChannels = next.scheduleForInstructions = false;
  next.liftRegisterLimits = next.scheduleForRegisters = true;
  return true;
}

}  // namespace qor::sc
