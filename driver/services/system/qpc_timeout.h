// A time-out measured with the performance counter.
#pragma once

#include "interface/result.h"
#include "platform/clock.h"

namespace qor {

class QpcTimeout {
 public:
  // Fails on a system without a performance counter, and keeps the deadline that it had: an owner that goes on finds
  // a time-out that was never started expired at once.
  [[nodiscard]] HResult Start(u32 milliseconds) {
    const i64 frequency = platform::PerformanceFrequency();
    if (frequency <= 0) return HResult::Fail;
    interval_ = i64(milliseconds / 1000.0 * double(frequency));
    Restart();
    return HResult::Ok;
  }
  // Starts the same interval anew.
  void Restart() { deadline_ = platform::PerformanceCounter() + interval_; }
  bool Expired() const { return platform::PerformanceCounter() >= deadline_; }

 private:
  i64 interval_ = 0;
  i64 deadline_ = 0;
};

}  // namespace qor
