// How many times a counted loop's exit test lets the body run.
//
// The count is found by running the test step by step, as the loop would, with the arithmetic of the machine: 32-bit
// wrapping integers, or one f32 addition a step. A jump straight to (limit - start) / step would divide by a step of
// 0, take a loop that counts away from its limit as never running although an unsigned or not-equal test wraps round
// to it, and land a float elsewhere than repeated addition does.
#include "compiler/middle/loops/trip_count.h"

#include <cmath>

namespace qor::sc {
namespace {

// More steps than this and the loop is not counted.
constexpr u32 kMaxSimulatedSteps = 4096;

// The low 32 bits of a float truncated to an integer.
u32 TruncateToBits(float value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(double(value));
  if (truncated >= 0x1p63 || truncated < -0x1p63) return 0;
  return u32(u64(i64(truncated)));
}

bool EvaluateIntTest(const SCTripCountTest& test, u32 value) {
  const u32 limitValue = test.limitValue;
  if (test.rawCodes) {
    switch (test.code) {
      case 0: return value == limitValue;
      case 1: return value != limitValue;
      case 3: return i32(value) >= i32(limitValue);
      case 4: return i32(value) < i32(limitValue);
      default: return false;
    }
  }
  if (test.limitOperand != 1 && test.limitOperand != 2) return false;
  const u32 left = test.limitOperand == 2 ? value : limitValue;
  const u32 right = test.limitOperand == 2 ? limitValue : value;
  switch (test.code) {
    case 0:
    case 6:
    case 8: return left == right;
    case 1:
    case 7:
    case 9: return left != right;
    case 2:
    case 10: return i32(left) > i32(right);
    case 3:
    case 11: return i32(left) >= i32(right);
    case 4:
    case 12: return i32(left) < i32(right);
    case 5:
    case 13: return i32(left) <= i32(right);
    case 14: return left > right;
    case 15: return left >= right;
    case 16: return left < right;
    case 17: return left <= right;
    default: return false;
  }
}

bool EvaluateFloatTest(const SCTripCountTest& test, float value) {
  const float limit = std::bit_cast<float>(test.limitValue);
  if (test.rawCodes) {
    switch (test.code) {
      case 0: return value == limit;
      case 1: return !(value == limit);
      case 3: return value >= limit;
      case 4: return value < limit;
      default: return false;
    }
  }
  if (test.limitOperand != 1 && test.limitOperand != 2) return false;
  const u32 code32 = test.code;
  if (code32 >= 14 && code32 <= 17) {
    const u32 bits = TruncateToBits(value);
    const u32 left = test.limitOperand == 2 ? bits : test.limitValue;
    const u32 right = test.limitOperand == 2 ? test.limitValue : bits;
    switch (code32) {
      case 14: return left > right;
      case 15: return left >= right;
      case 16: return left < right;
      default: return left <= right;
    }
  }
  const float left = test.limitOperand == 2 ? value : limit;
  const float right = test.limitOperand == 2 ? limit : value;
  switch (code32) {
    case 0:
    case 6:
    case 8: return left == right;
    case 1:
    case 7:
    case 9: return !(left == right);
    case 2:
    case 10: return left > right;
    case 3:
    case 11: return left >= right;
    case 4:
    case 12: return left < right;
    case 5:
    case 13: return left <= right;
    default: return false;
  }
}

// A test of the stepped value decides at the end of a pass whether the next one runs: the first pass runs untested,
// and each test that holds lets one more run.
u32 FirstUntestedPasses(const SCTripCountTest& test) { return test.testsStepped ? 1 : 0; }

}  // namespace

i32 CountTripsInt(const SCTripCountTest& test, bool continueWhileTrue) {
  u32 value = test.testAfterStep ? test.startValue + test.stepValue : test.startValue;
  if (test.testsStepped) value += test.stepValue;
  u32 count = FirstUntestedPasses(test);
  const auto holds = [&](u32 counter) {
    return test.testsAsFloat ? EvaluateFloatTest(test, float(i32(counter))) : EvaluateIntTest(test, counter);
  };
  while ((holds(value) != test.negate) == continueWhileTrue) {
    if (count > kMaxSimulatedSteps) return -1;
    ++count;
    value += test.stepValue;
  }
  return i32(count);
}

i32 CountTripsFloat(const SCTripCountTest& test, bool continueWhileTrue) {
  const float step = std::bit_cast<float>(test.stepValue);
  float value = std::bit_cast<float>(test.startValue);
  if (test.testAfterStep) value += step;
  if (test.testsStepped) value += step;
  u32 count = FirstUntestedPasses(test);
  while ((EvaluateFloatTest(test, value) != test.negate) == continueWhileTrue) {
    if (count > kMaxSimulatedSteps) return -1;
    ++count;
    value += step;
  }
  return i32(count);
}

}  // namespace qor::sc
