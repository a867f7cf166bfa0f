// The performance counter is the monotonic clock, in nanoseconds.
#include "platform/clock.h"

#include <ctime>

namespace qor::platform {

i64 PerformanceFrequency() { return 1'000'000'000; }

i64 PerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * PerformanceFrequency() + now.tv_nsec;
}

}  // namespace qor::platform
