// The locks that guard shared driver state. The thread that holds one may enter it again.
#pragma once

#include <cassert>

#include "platform/sync.h"

namespace qor {

class Lock {
 public:
  Lock() = default;

  void Enter() {
    if (active_) section_.Enter();
  }
  void Leave() {
    if (active_) section_.Leave();
  }
  [[nodiscard]] bool TryEnter() { return !active_ || section_.TryEnter(); }

  // Gives up the lock, which the caller has entered once, until `condition` is woken.
  void Wait(platform::ConditionVariable& condition) {
    assert(active_);
    condition.Wait(section_);
  }

 protected:
  explicit Lock(bool active) : active_(active) {}

 private:
  platform::CriticalSection section_;
  const bool active_ = true;
};

// Excludes nobody unless it is active, which as a rule is when its device is thread-safe.
class CheckedLock : public Lock {
 public:
  explicit CheckedLock(bool active) : Lock(active) {}
};

class [[nodiscard]] LockGuard {
 public:
  explicit LockGuard(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~LockGuard() { lock_.Leave(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Lock& lock_;
};

}  // namespace qor
