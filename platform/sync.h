// Critical sections, condition variables, events and named mutexes.
#pragma once

#include "common/types.h"

namespace qor::platform {

// The thread that holds it may enter it again.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  void Leave();
  [[nodiscard]] bool TryEnter();

 private:
  friend class ConditionVariable;
  alignas(8) std::byte native_[48];
};

class ConditionVariable {
 public:
  ConditionVariable();
  ~ConditionVariable();
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  // The caller has entered `section` exactly once. Both may return early; the timed one answers false on a time-out.
  void Wait(CriticalSection& section);
  bool WaitFor(CriticalSection& section, u32 milliseconds);
  void WakeOne();
  void WakeAll();

 private:
  alignas(8) std::byte native_[48];
};

// An auto-reset event: it starts unsignalled, and each wait that it ends resets it.
class Event {
 public:
  void Signal();
  void Wait();
  // False on a time-out.
  bool WaitFor(u32 milliseconds);

 private:
  CriticalSection section_;
  ConditionVariable changed_;
  bool signalled_ = false;
};

// A name that at most one holder on the machine has at a time.
class NamedMutex {
 public:
  enum class Outcome { Created, AlreadyExists, Failed };

  NamedMutex() = default;
  ~NamedMutex() { Close(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  [[nodiscard]] Outcome Create(const char* name);
  void Close();

 private:
  std::intptr_t native_ = -1;
};

}  // namespace qor::platform
