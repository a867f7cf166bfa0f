// The remedies for each kind of failure.
#include "compiler/core/retry_strategy.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "compiler/api/shader_result.h"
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

// A compute program is narrow below this code-size unit, and then weighed only by its occupancy.
constexpr i32 kNarrowCodeSizeUnit = 8;
// Both the ceiling of CountWaves and its answer when the group size gives no limit.
constexpr i32 kMostWaves = 32;
// The score of a program: its waves at once times its ratio of the first class of instructions to the other two.
constexpr float kManyWavesScore = 200.0f;
// A score strictly between the two limits asks for neither the fast nor the register variant.
constexpr float kFewWavesScore = 100.0f;

// How the figures of an attempt differ from those of the one before: for each figure a bit for a fall and the next
// for a rise. Only these are weighed.
enum ChangeBit : u32 {
  // These positions must agree with the fallBit arguments in CompareWithPrevious. Instructions A
  // pass 3 there, so a fall sets bit 3 and a rise bit 4, the bit tested here.
  kNoPrevious = 1u << 0,
  kInstructionsARose = 1u << 4,
  kUnitValueBRose = 1u << 6,
  kInstructionsCFell = 1u << 9,
  kBackEndCountFell = 1u << 19,
  kWavesRose = 1u << 22,
};

template <typename T>
u32 Change(T before, T after, u32 fallBit) {
  // With fallBit 9 a fall gives 1 << 9 and a rise 2 << 9, which is bit 10. Each figure therefore
  // needs two free bits.
  if (after < before) return 1u << fallBit;
  if (before < after) return 2u << fallBit;
  return 0;
}

float Ratio(float numerator, float denominator, float whenZero) {
  return denominator == 0 ? whenZero : numerator / denominator;
}

// Waves of the program that fit at once, by its registers and its shared memory, in whole thread groups.
i32 CountWaves(const SCAttemptMeasures& measures, const SCOccupancyFacts& facts) {
  // The waves that one thread group takes, rounded up: unitValueE 100 with a threadGroupGranule of
  // 64 gives 2. A threadGroupGranule below 1 gives 0 instead of a division by zero.
  const i32 granule =
      facts.threadGroupGranule < 1 ? 0 : i32(std::ceil(float(measures.unitValueE) / float(facts.threadGroupGranule)));
  // Also reached when unitValueE is 0. Leaving here keeps the division by granule at the end away
  // from zero.
  if (granule == 0) return kMostWaves;

  const i32 sharedDwords = i32(measures.sharedMemoryBytes / 4);
  // Taken in floating point, so that reserving more than is available gives a negative number,
  // which is clamped to 0 below, and not a huge unsigned one.
  const float registers = float(facts.registersAvailable) - float(measures.reservedRegisters);
  i32 waves = kMostWaves;
  // A count of 0 or of -1, not known, sets no limit.
  if (measures.registerCount >= 1)
    waves = std::min(waves, i32(std::max(0.0f, registers / float(measures.registerCount))));
  if (sharedDwords >= 1) {
    // Shared memory is held per group, so whole groups are counted first: 8192 dwords available
    // and 3000 needed make 2 groups, and at 2 waves each that is 4 waves.
    waves = std::min(waves, i32(float(facts.sharedMemoryAvailable) / float(sharedDwords)) * granule);
  }
  // Drops the waves of an incomplete group: 11 waves in groups of 4 become 8. A group larger than
  // the limit leaves 0.
  return waves / granule * granule;
}

// Counts of {1, 0, 0, 0, 3} give (1 * 1 + 5 * 3) / 4 = 4; when all are zero the mean is 0.
float WeightedMean(const std::array<u32, 5>& counts) {
  float weighted = 0, total = 0;
  for (u32 i = 0; i < counts.size(); ++i) {
    weighted += float(i + 1) * float(counts[i]);
    total += float(counts[i]);
  }
  return Ratio(weighted, total, 0);
}

// The settings that give the smallest program, as far as the settings go.
void ShapeSmallest(SCAttemptSettings& next) {
  next.scheduleForRegisters = true;
  next.scheduleForInstructions = next.promoteScratchArrays = next.option210 = false;
  next.allowCodeGrowth = next.balanceChannels = false;
  next.unrollBudget = 0;
}

// Settings not assigned here carry over from the attempt that just succeeded, so a variant keeps
// what earlier remedies changed.
void ShapeVariant(SCAttemptKind kind, SCAttemptSettings& next) {
  next.kind = kind;
  switch (kind) {
    case SCAttemptKind::SizeVariant:
      ShapeSmallest(next);
      // ShapeSmallest leaves inlining alone, as MinimizeProgram shares it, so the variant has to
      // turn it off itself.
      next.inlineCalls = false;
      break;
    case SCAttemptKind::RegisterVariant:
      next.scheduleForRegisters = true;
      next.scheduleForInstructions = next.promoteScratchArrays = next.inlineCalls = false;
      next.option210 = next.allowCodeGrowth = true;
      next.fastVariant = false;
      break;
    case SCAttemptKind::FastVariant:
      next.scheduleForRegisters = false;
      next.scheduleForInstructions = next.promoteScratchArrays = next.inlineCalls = true;
      next.option210 = next.allowCodeGrowth = false;
      next.fastVariant = true;
      break;
    case SCAttemptKind::First:
    case SCAttemptKind::Retry: assert(false && "not a variant"); break;
  }
}

}  // namespace

void SCRetryStrategy::Begin() {
  // Must come before the assignment to Settings(), which writes the slot that attempt_ selects.
  // Later slots may hold settings of an earlier compile, but Advance overwrites each before it
  // becomes current.
  attempt_ = 0;
  reverted_ = usedFallback_ = triedSmallest_ = false;
  stats_ = {};
  largestSpillCounts_ = {};

  const SCOptions& options = compiler_.Options();
  // Selective inlining starts with inlineCalls off; a NeedsInlining failure can still turn it on,
  // as that error is among those retried on this back end.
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
  if (!MayTryAgain()) return false;
  // A variant that fails gives way to the settings before it.
  if (attempt_ >= 1 && Settings().kind != SCAttemptKind::Retry) return RevertVariant();

  SCAttemptSettings next = Settings();
  next.kind = SCAttemptKind::Retry;
  // The remedy edits a copy, so when none is left the current settings stay as they were. Remedies
  // may still change the strategy's flags and the compiler's options.
  if (!Remedy(error, changes, next)) return false;
  return Advance(next);
}

bool SCRetryStrategy::ReconsiderSuccess(const SCAttemptMeasures& measures, const SCStatistics& statistics,
                                        const SCOccupancyFacts& facts) {
  if (compiler_.UsesScalarVectorBackend() || !MayTryAgain()) return false;

  // Has to precede the next two calls, since both read the stats of the current attempt.
  RecordStats(measures, statistics, facts);
  std::optional<SCAttemptKind> variant = ChooseVariant(measures, facts);
  // Only successful attempts record stats; a failed one keeps the zeros from Begin. A variant is
  // always started from a success, so in the variant cases below the previous figures are real.
  const u32 changes = CompareWithPrevious();
  const SCAttemptStats& stats = stats_[attempt_];
  switch (Settings().kind) {
    case SCAttemptKind::FastVariant:
      // The fast variant is undone if it came out with more instructions A or a higher unitValueB,
      // or if its score fell to the level where registers should be saved instead.
      if ((!(changes & kNoPrevious) && (changes & (kInstructionsARose | kUnitValueBRose))) ||
          (stats.registerCount != 0 && stats.score <= kFewWavesScore)) {
        return RevertVariant();
      }
      break;
    case SCAttemptKind::RegisterVariant:
      // The register variant must show a gain, fewer instructions C or more waves, to be kept.
      // Even then it is undone if its score reaches the level at which waves are plentiful.
      if (!(changes & (kNoPrevious | kInstructionsCFell | kWavesRose)) ||
          (stats.registerCount != 0 && stats.score >= kManyWavesScore)) {
        return RevertVariant();
      }
      break;
    case SCAttemptKind::SizeVariant:
      // A size variant that did not lower backEndCount keeps its program, but no further variant
      // follows it.
      if (!(changes & (kNoPrevious | kBackEndCountFell))) variant.reset();
      break;
    case SCAttemptKind::First:
    case SCAttemptKind::Retry: break;
  }
  // The same variant again would make the same program.
  if (!variant || *variant == Settings().kind) return false;

  SCAttemptSettings next = Settings();
  ShapeVariant(*variant, next);
  return Advance(next);
}

bool SCRetryStrategy::MayTryAgain() {
  // Attempt 31 is the last, which keeps the increment in Advance inside the 32 records.
  if (attempt_ + 1 >= kMaxAttempts) return false;
  // IsRepeat alone could miss a reverted attempt: Advance zeroes backEndCount, so the copy may
  // differ from the settings it came from.
  if (std::exchange(reverted_, false)) return false;
  return !IsRepeat();
}

void SCRetryStrategy::NoteSpillCount(u32 count) {
  largestSpillCounts_[attempt_] = std::max(largestSpillCounts_[attempt_], count);
}

bool SCRetryStrategy::Advance(SCAttemptSettings next) {
  // This is a result of the back end and not a choice, so the copied value must not pass for one
  // of the new attempt.
  next.backEndCount = 0;
  settings_[++attempt_] = next;
  return true;
}

bool SCRetryStrategy::RevertVariant() {
  reverted_ = true;
  // Appends a copy and does not step back: if attempt 2 is the variant, attempt 3 gets the
  // settings of attempt 1. Needs attempt_ to be at least 1.
  return Advance(settings_[attempt_ - 1]);
}

void SCRetryStrategy::RecordStats(const SCAttemptMeasures& measures, const SCStatistics& statistics,
                                  const SCOccupancyFacts& facts) {
  SCAttemptStats& stats = stats_[attempt_];
  stats.registerCount = measures.registerCount;
  stats.instructionsA = statistics.vectorAluInstructions;
  stats.unitValueB = measures.unitValueB;
  stats.ratioAB = Ratio(float(stats.instructionsA), float(stats.unitValueB), 0);
  stats.instructionsC = statistics.vectorMemoryInstructions + statistics.dataShareInstructions;
  stats.unitValueD = measures.unitValueD;
  stats.ratioCD = Ratio(float(stats.instructionsC), float(stats.unitValueD), 0);
  stats.weightedMean = WeightedMean(measures.weightedCounts);
  // Without instructions C the ratio is the count of A itself, as if there were one C, so the
  // score does not collapse to 0.
  stats.ratioAC = Ratio(float(stats.instructionsA), float(stats.instructionsC), float(stats.instructionsA));
  stats.waveCount = CountWaves(measures, facts);
  stats.unitValueE = measures.unitValueE;
  stats.backEndCount = Settings().backEndCount;
  // For example 10 waves, 120 instructions A and 6 instructions C score 10 * 20 = 200, just enough
  // for the fast variant.
  stats.score = float(stats.waveCount) * stats.ratioAC;
}

u32 SCRetryStrategy::CompareWithPrevious() const {
  if (attempt_ == 0) return kNoPrevious;
  const SCAttemptStats& before = stats_[attempt_ - 1];
  const SCAttemptStats& after = stats_[attempt_];
  // The last argument of each call is its fall bit, spaced by two from 1 because bit 0 is
  // kNoPrevious. Moving one means moving its ChangeBit too.
  return Change(before.registerCount, after.registerCount, 1) |
         Change(i32(before.instructionsA), i32(after.instructionsA), 3) |
         Change(i32(before.unitValueB), i32(after.unitValueB), 5) | Change(before.ratioAB, after.ratioAB, 7) |
         Change(i32(before.instructionsC), i32(after.instructionsC), 9) |
         Change(i32(before.unitValueD), i32(after.unitValueD), 11) | Change(before.ratioCD, after.ratioCD, 13) |
         Change(before.weightedMean, after.weightedMean, 15) | Change(before.ratioAC, after.ratioAC, 17) |
         Change(before.backEndCount, after.backEndCount, 19) | Change(before.waveCount, after.waveCount, 21);
}

std::optional<SCAttemptKind> SCRetryStrategy::ChooseVariant(const SCAttemptMeasures& measures,
                                                            const SCOccupancyFacts& facts) const {
  const SCAttemptSettings& settings = Settings();
  const bool compute = compiler_.Stage() == SCStage::Compute;
  const bool narrow = compute && facts.codeSizeUnit < kNarrowCodeSizeUnit;
  // True when the settings have nothing more to give up for size and no loop was unrolled; a size
  // variant would then gain nothing.
  const bool smallest = settings.scheduleForRegisters && !settings.promoteScratchArrays && !settings.inlineCalls &&
                        !settings.option210 && !settings.allowCodeGrowth && compiler_.counters.unrolledLoops < 1;
  // Size comes before occupancy and applies to every stage, while the occupancy variants below are
  // for compute only.
  if (!narrow && settings.backEndCount > 0 && !smallest) {
    // MinimizeProgram has already shaped an attempt this way, so no variant at all is proposed,
    // not even for occupancy.
    if (triedSmallest_) return std::nullopt;
    return SCAttemptKind::SizeVariant;
  }
  if (!facts.chipAllowsVariants || !compute) return std::nullopt;
  if (!facts.targetHasOccupancyVariants || measures.registerCount == -1) return std::nullopt;

  const SCAttemptStats& stats = stats_[attempt_];
  // A fast variant that still scores 200 or more falls through to no variant, since the next test
  // needs 100 or less.
  if (stats.score >= kManyWavesScore && settings.kind != SCAttemptKind::FastVariant) return SCAttemptKind::FastVariant;
  if (stats.score <= kFewWavesScore && settings.kind != SCAttemptKind::RegisterVariant) {
    return SCAttemptKind::RegisterVariant;
  }
  return std::nullopt;
}

// Two remedies can undo each other. Coming back to earlier settings ends such a cycle.
bool SCRetryStrategy::IsRepeat() const {
  const auto current = settings_.begin() + attempt_;
  // Equality covers every field, kind included. Say inlining starts off and no loops unroll:
  // NeedsInlining turns it on in attempt 1, TooManyInstructions off in attempt 2, NeedsInlining on
  // in attempt 3. Attempt 3 equals attempt 1 if their backEndCount agrees, and the retries end
  // there.
  return std::find(settings_.begin(), current, *current) != current;
}

bool SCRetryStrategy::Remedy(SCError error, SCAttemptChanges changes, SCAttemptSettings& next) {
  switch (error) {
    case SCError::OutOfRegisters: return RelieveRegisterPressure(changes, next);
    // Inlining is given up only when there is no unrolled loop left to cut back.
    case SCError::TooManyInstructions: return UnrollFewerLoops(next) || Switch(next.inlineCalls, false);
    case SCError::OutOfLiteralRegisters: return Switch(next.allocateLiteralRegisters, false);
    case SCError::NeedsInlining: return Switch(next.inlineCalls, true);
    case SCError::OutOfSpillSlots: return FallBack(next);
    case SCError::ProgramTooLarge: return MinimizeProgram(next);
    case SCError::NeedsMiddleIr: return Switch(next.directMachineIr, false);
    case SCError::FetchDepthLimit:
      return Switch(next.keepEntryApart, true) || (changes.unrolledLoops && UnrollFewerLoops(next));
    default: return false;
  }
}

// One step for each attempt, the cheapest first.
bool SCRetryStrategy::RelieveRegisterPressure(SCAttemptChanges changes, SCAttemptSettings& next) {
  // Switch reports false for a setting that already has the value, so the chain moves on to the
  // first step that changes something. With both settings on, the first failure turns off
  // scheduleAllocatesRegisters and the next one balanceChannels.
  if (Switch(next.scheduleAllocatesRegisters, false) || Switch(next.balanceChannels, false)) return true;
  if (Switch(next.scheduleForRegisters, true)) {
    next.scheduleForInstructions = false;
    return true;
  }
  // The caller must report what the attempt did; with the default changes this step and the next
  // are skipped.
  if (changes.unrolledLoops && UnrollFewerLoops(next)) return true;
  if (changes.inlinedSubroutines && Switch(next.inlineCalls, false)) return true;
  return Switch(next.liftRegisterLimits, true) || FallBack(next);
}

// The budget bounds the cost of one loop's copies: below the costliest that was unrolled, the next attempt unrolls the
// loops that cost less.
bool SCRetryStrategy::UnrollFewerLoops(SCAttemptSettings& next) const {
  const i32 largest = compiler_.counters.largestUnrolledCost;
  if (compiler_.counters.unrolledLoops <= 0 || largest <= 0) return false;
  // If the costliest unrolled loop came to 120, the budget becomes 119. The guard above keeps the
  // result from going below 0.
  next.unrollBudget = largest - 1;
  return true;
}

bool SCRetryStrategy::MinimizeProgram(SCAttemptSettings& next) {
  // Stays set until Begin; it also makes ChecksProgramSize false and stops further size variants.
  triedSmallest_ = true;
  ShapeSmallest(next);
  return true;
}

// The last resort, tried once: no optimiser, and everything that saves registers.
bool SCRetryStrategy::FallBack(SCAttemptSettings& next) {
  if (!Switch(usedFallback_, true)) return false;
  // The limits and options belong to the compiler and not to the attempt's settings, so going back
  // to earlier settings does not restore them.
  compiler_.limits.rewrites = compiler_.limits.copyPropagations = 0;
  compiler_.Options().Clear(Option::OptimizerPasses);
  compiler_.Options().Clear(Option::SimplifyMoves);
  next.scheduleAllocatesRegisters = next.balanceChannels = next.scheduleForInstructions = false;
  next.liftRegisterLimits = next.scheduleForRegisters = true;
  return true;
}

}  // namespace qor::sc
