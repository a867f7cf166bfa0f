// A time-out measured with the performance counter.
#pragma once

#include "platform/clock.h"

namespace qor {

class QpcTimeout {
 public:
  void Start(u32 milliseconds) {
    interval_ = i64(milliseconds / 1000.0 * double(platform::PerformanceFrequency()));
    Restart();
  }
  // Starts the same interval anew.
  void Restart() { deadline_ = platform::PerformanceCounter() + interval_; }
  bool Expired() const { return platform::PerformanceCounter() >= deadline_; }

 private:
  i64 interval_ = 0;
  i64 deadline_ = 0;
};

}  // namespace qor
