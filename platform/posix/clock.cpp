// The performance counter is the monotonic clock, in nanoseconds.
#include "platform/clock.h"

#include <atomic>
#include <ctime>

#include "platform/posix/testing.h"

namespace qor::platform {
namespace {

// Reads the monotonic clock, and answers its frequency from an override that a test can set.
constexpr i64 kNanosecondsPerSecond = 1'000'000'000;
// Not 0, because 0 is itself an answer: it stands for a system without a counter.
constexpr i64 kNoOverride = -1;
std::atomic<i64> frequencyOverride = kNoOverride;

}  // namespace

i64 PerformanceFrequency() {
  const i64 frequency = frequencyOverride.load(std::memory_order_relaxed);
  return frequency != kNoOverride ? frequency : kNanosecondsPerSecond;
}

i64 PerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 5 ns become 2,000,000,005.
  return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

void testing::SetPerformanceFrequency(std::optional<i64> frequency) {
  frequencyOverride = frequency.value_or(kNoOverride);
}

}  // namespace qor::platform
