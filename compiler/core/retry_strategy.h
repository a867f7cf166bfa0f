// Decides whether a compile that failed is worth another attempt, and with which settings.
#pragma once

#include <array>

#include "compiler/core/error.h"

namespace qor::sc {

class SCCompiler;

// The choices that may differ between attempts. Passes read these, not the options that they start from.
struct SCAttemptSettings {
  bool isRetry = false;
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

  bool operator==(const SCAttemptSettings&) const = default;
};

// What a failed attempt did to the shader that the next one may take back.
struct SCAttemptChanges {
  bool unrolledLoops = false;
  bool inlinedSubroutines = false;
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

  u32 AttemptIndex() const { return attempt_; }
  SCAttemptSettings& Settings() { return settings_[attempt_]; }
  const SCAttemptSettings& Settings() const { return settings_[attempt_]; }

  // False once an attempt has been made as small as it can be.
  bool ChecksProgramSize() const { return !triedSmallest_; }

 private:
  bool IsRepeat() const;
  bool Remedy(SCError error, SCAttemptChanges changes, SCAttemptSettings& next);
  bool RelieveRegisterPressure(SCAttemptChanges changes, SCAttemptSettings& next);
  bool UnrollFewerLoops(SCAttemptSettings& next) const;
  bool MinimizeProgram(SCAttemptSettings& next);
  bool FallBack(SCAttemptSettings& next);

  SCCompiler& compiler_;
  std::array<SCAttemptSettings, kMaxAttempts> settings_;
  u32 attempt_ = 0;
  bool usedFallback_ = false;
  bool triedSmallest_ = false;
};

}  // namespace qor::sc
