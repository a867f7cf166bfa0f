// For tests whose threads must meet: a bounded wait for what another thread shows, and a count of the threads that
// are inside a stretch of work at once.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "common/types.h"

namespace qor::test {

// Long enough for any loaded machine; a thread that has not arrived by then never will.
inline constexpr std::chrono::seconds kMeetingTime{30};

// False when `arrived` has not held within kMeetingTime, so that a thread that never comes fails the test instead of
// hanging it.
inline bool Await(const std::function<bool()>& arrived) {
  const auto deadline = std::chrono::steady_clock::now() + kMeetingTime;
  while (!arrived()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The most threads that were inside at once: more than one shows that their work overlapped, not only took turns.
class Overlap {
 public:
  class Inside {
   public:
    explicit Inside(Overlap& overlap) : overlap_(overlap) {
      const u32 now = overlap_.inside_.fetch_add(1) + 1;
      u32 most = overlap_.most_.load();
      while (now > most && !overlap_.most_.compare_exchange_weak(most, now)) {
      }
    }
    Inside(const Inside&) = delete;
    ~Inside() { overlap_.inside_.fetch_sub(1); }

   private:
    Overlap& overlap_;
  };

  u32 Most() const { return most_.load(); }

 private:
  std::atomic<u32> inside_ = 0, most_ = 0;
};

}  // namespace qor::test
