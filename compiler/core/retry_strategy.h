// Decides whether a compile that failed is worth another attempt, and with which settings.
#pragma once

#include <array>
#include <optional>

#include "compiler/core/error.h"

namespace qor::sc {

class SCCompiler;
struct SCStatistics;

// How an attempt came about. The three variants follow an attempt that succeeded on an earlier generation, to try
// for more waves at once or for a smaller program.
enum class SCAttemptKind : u8 {
  First,
  Retry,            // after an error
  FastVariant,      // spends registers on instruction scheduling: there are waves to spare
  RegisterVariant,  // saves registers: too few waves fit
  SizeVariant,      // the smallest program
};

// The choices that may differ between attempts. Passes read these, not the options that they start from.
struct SCAttemptSettings {
  SCAttemptKind kind = SCAttemptKind::First;
  bool inlineCalls = false;
  bool directMachineIr = false;  // The reader builds machine instructions itself; making middle IR fails the attempt.
  i32 unrollBudget = 0;          // How many loops may be unrolled.

  // Read by the earlier generations' scheduler and allocator.
  bool scheduleForRegisters = false;
  bool scheduleForInstructions = false;
  bool scheduleAllocatesRegisters = false;
  bool liftRegisterLimits = false;
  bool promoteScratchArrays = false;
  bool balanceChannels = false;
  bool option210 = false;
  bool allocateLiteralRegisters = true;
  bool allowCodeGrowth = true;
  // Whether neighbouring accesses of one view may become one wide access.
  bool combineResourceLoads = true;
  bool combineResourceStores = true;
  // Whether the earlier generations' SSA construction moves what does not change in a loop in front of it.
  bool hoistLoopInvariants = false;
  // Whether the earlier generations' scheduler leaves the entry's instructions in a block of their own, where joining
  // the first block of code chains that block's fetches deeper than the hardware runs them.
  bool keepEntryApart = false;
  // Left by the back end of an attempt for the evaluation after it: a positive count means there is something the
  // size variant could still give up.
  i32 backEndCount = 0;
  // Asked of the scheduler by the fast variant alone.
  bool fastVariant = false;

  bool operator==(const SCAttemptSettings&) const = default;
};

// What a failed attempt did to the shader that the next one may take back.
struct SCAttemptChanges {
  bool unrolledLoops = false;
  bool inlinedSubroutines = false;
};

// What an earlier generation's code generation measured of the program that an attempt made. Registers are counted
// as the highest in use + 1, -1 when not known.
struct SCAttemptMeasures {
  i32 registerCount = -1;
  u32 reservedRegisters = 0;
  u32 sharedMemoryBytes = 0;
  // Measures of the unit that the comparisons of attempts weigh (the unit defines them; the strategy only compares).
  u32 unitValueB = 0;
  u32 unitValueD = 0;
  u32 unitValueE = 0;
  std::array<u32, 5> weightedCounts{};  // weighted 1 to 5 in their mean
};

// What the target and the chip tell of the occupancy that a program reaches.
struct SCOccupancyFacts {
  u32 registersAvailable = 0;
  u32 sharedMemoryAvailable = 0;
  i32 threadGroupGranule = 1;
  i32 codeSizeUnit = 0;
  bool chipAllowsVariants = false;
  bool targetHasOccupancyVariants = false;
};

// The figures of one successful attempt that the next is compared with.
struct SCAttemptStats {
  i32 registerCount = 0;
  u32 instructionsA = 0;  // the first class of encoded instructions
  u32 unitValueB = 0;
  float ratioAB = 0;
  u32 instructionsC = 0;  // the second and third classes
  u32 unitValueD = 0;
  float ratioCD = 0;
  float weightedMean = 0;
  float ratioAC = 0;
  i32 waveCount = 0;
  u32 unitValueE = 0;
  i32 backEndCount = 0;
  float score = 0;  // waves x ratioAC
};

class SCRetryStrategy {
 public:
  static constexpr u32 kMaxAttempts = 32;

  explicit SCRetryStrategy(SCCompiler& compiler) : compiler_(compiler) {}

  // Starts a compile: the first attempt's settings come from the options.
  void Begin();

  // After a failed attempt, with what it changed (nothing, unless told). True if there is another one, whose settings
  // are then the current ones.
  bool PrepareRetry(SCError error, SCAttemptChanges changes = {});

  // After an attempt that succeeded on an earlier generation whose target says the program is not final. True if
  // another attempt is wanted, whose settings are then the current ones; the caller restarts the compile.
  bool ReconsiderSuccess(const SCAttemptMeasures& measures, const SCStatistics& statistics,
                         const SCOccupancyFacts& facts);

  u32 AttemptIndex() const { return attempt_; }
  const SCAttemptStats& Stats(u32 attempt) const { return stats_[attempt]; }
  // The most registers that one failed colouring of an attempt left to spill; 0 while none failed.
  u32 LargestSpillCount(u32 attempt) const { return largestSpillCounts_[attempt]; }
  void NoteSpillCount(u32 count);
  SCAttemptSettings& Settings() { return settings_[attempt_]; }
  const SCAttemptSettings& Settings() const { return settings_[attempt_]; }

  // False once an attempt has been made as small as it can be.
  bool ChecksProgramSize() const { return !triedSmallest_; }

 private:
  bool IsRepeat() const;
  // Ends the attempts at the last record, after an attempt that took a variant back, and on a cycle of settings.
  bool MayTryAgain();
  bool Advance(SCAttemptSettings next);
  bool RevertVariant();
  void RecordStats(const SCAttemptMeasures& measures, const SCStatistics& statistics, const SCOccupancyFacts& facts);
  u32 CompareWithPrevious() const;
  std::optional<SCAttemptKind> ChooseVariant(const SCAttemptMeasures& measures, const SCOccupancyFacts& facts) const;
  bool Remedy(SCError error, SCAttemptChanges changes, SCAttemptSettings& next);
  bool RelieveRegisterPressure(SCAttemptChanges changes, SCAttemptSettings& next);
  bool UnrollFewerLoops(SCAttemptSettings& next) const;
  bool MinimizeProgram(SCAttemptSettings& next);
  bool FallBack(SCAttemptSettings& next);

  SCCompiler& compiler_;
  std::array<SCAttemptSettings, kMaxAttempts> settings_;
  std::array<SCAttemptStats, kMaxAttempts> stats_;
  std::array<u32, kMaxAttempts> largestSpillCounts_{};
  u32 attempt_ = 0;
  bool reverted_ = false;  // the current attempt takes back a variant, and is the last
  bool usedFallback_ = false;
  bool triedSmallest_ = false;
};

}  // namespace qor::sc
