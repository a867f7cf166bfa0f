// Threads over POSIX threads. Priorities are nice values, which Linux keeps for each thread.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace qor::platform {

// Starts the native thread at once but holds it at an event, so that entry and priority can be set
// before the entry runs. The running thread reads this object, which must therefore stay in place
// until Join.
bool Thread::CreateSuspended(Entry entry, void* argument) {
  entry_ = entry;
  argument_ = argument;
  const auto run = [](void* self) -> void* {
    Thread& thread = *static_cast<Thread*>(self);
    thread.resumed_.Wait();
    if (thread.priority_ != 0) SetCurrentThreadPriority(thread.priority_);
    thread.entry_(thread.argument_);
    return nullptr;
  };
  pthread_t native{};
  exists_ = pthread_create(&native, nullptr, run, this) == 0;
  native_ = native;
  return exists_;
}

void Thread::Join() {
  if (!exists_) return;
  // A thread never resumed would otherwise be waited for forever.
  Resume();
  pthread_join(native_, nullptr);
  resumed_.WaitFor(0);  // so that a thread created later starts suspended again
  exists_ = false;
}

bool SetCurrentThreadPriority(i32 priority) {
  constexpr i32 kNicePerLevel = -5;
  if (priority < kLowestThreadPriority || priority > -kLowestThreadPriority) return false;
  // A lower nice value means more processor time, so level 2 becomes -10. Given a thread's id,
  // Linux changes that thread alone.
  return setpriority(PRIO_PROCESS, id_t(gettid()), priority * kNicePerLevel) == 0;
}

void Sleep(u32 milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // 2500 ms becomes 2 s and 500,000,000 ns. An interrupted sleep leaves the remainder here, and
  // the loop continues with it.
  timespec rest{milliseconds / 1000, milliseconds % 1000 * 1'000'000};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) continue;
}

}  // namespace qor::platform
