// How many times a counted loop's exit test lets the body run, for the loop analyses of both IRs.
#pragma once

#include "common/types.h"

namespace qor::sc {

// The classes of the compare in a loop's exit test, by compare kind and operand type.
enum class LoopCompareClass : u8 {
  FloatEq = 0,
  FloatNe,
  FloatGt,
  FloatGe,
  FloatLt,
  FloatLe,
  IntEq = 8,
  IntNe,
  SignedGt,
  SignedGe,
  SignedLt,
  SignedLe,
  UnsignedGt,
  UnsignedGe,
  UnsignedLt,
  UnsignedLe,
  Unknown,
};

// A counted loop's exit test, as the trip count is worked out from it: by running the test step by step.
struct SCTripCountTest {
  u32 startValue = 0;
  u32 stepValue = 0;
  u32 limitValue = 0;
  // A LoopCompareClass; with `rawCodes`, 0 equal, 1 not equal, 3 greater or equal, 4 less, the value on the left.
  u32 code = 0;
  bool rawCodes = false;
  u32 limitOperand = 2;        // The limit's 1-based place among the compare's operands.
  bool testAfterStep = false;  // The first value tested is start + step.
  bool testsAsFloat = false;   // An integer counter is tested as f32.
  bool negate = false;
  bool testsStepped = false;  // The test reads the stepped value besides, so the body runs at least once.
};

// The iterations that the test lets the body run, or -1 when that takes more than 4096 steps. `continueWhileTrue`:
// the loop goes on while the test holds.
i32 CountTripsInt(const SCTripCountTest& test, bool continueWhileTrue);
i32 CountTripsFloat(const SCTripCountTest& test, bool continueWhileTrue);

// The largest trip count that the analysis takes as counted.
inline constexpr u32 kMaxCountedTrips = 4095;

}  // namespace qor::sc
