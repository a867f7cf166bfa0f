// Synchronisation over POSIX threads.
#include "platform/sync.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/posix/testing.h"

namespace qor::platform {
namespace {

// Builds the locks from POSIX objects that live inside byte arrays of their owners, which this
// cast reaches. Event combines a critical section, a condition variable and a flag, and its timed
// wait also reads the performance counter. NamedMutex stands apart: it holds a bound socket, and
// the kernel decides who owns the name.
template <typename Native, size_t Size>
Native* As(std::byte (&storage)[Size]) {
  static_assert(sizeof(Native) <= Size && alignof(Native) <= 8);
  return reinterpret_cast<Native*>(storage);
}

timespec TimeAfter(u32 milliseconds) {
  constexpr i64 kNanosecondsPerSecond = 1'000'000'000;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened to 64 bits, as 5000 ms in nanoseconds already exceeds 32. From 5.9 s, a wait of 250 ms
  // gives 1,150,000,000 ns here, which carries to 6 s and 150,000,000 ns.
  const i64 nanoseconds = now.tv_nsec + i64{milliseconds} * 1'000'000;
  return {now.tv_sec + nanoseconds / kNanosecondsPerSecond, nanoseconds % kNanosecondsPerSecond};
}

}  // namespace

CriticalSection::CriticalSection() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // Lets the owning thread enter again; it must leave as many times as it entered.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(As<pthread_mutex_t>(native_), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(As<pthread_mutex_t>(native_)); }
void CriticalSection::Enter() { pthread_mutex_lock(As<pthread_mutex_t>(native_)); }
void CriticalSection::Leave() { pthread_mutex_unlock(As<pthread_mutex_t>(native_)); }
bool CriticalSection::TryEnter() { return pthread_mutex_trylock(As<pthread_mutex_t>(native_)) == 0; }

ConditionVariable::ConditionVariable() {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  // Must be the clock that TimeAfter reads. By default deadlines are compared with the time of
  // day, for which they would be long past.
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(As<pthread_cond_t>(native_), &attributes);
  pthread_condattr_destroy(&attributes);
}

ConditionVariable::~ConditionVariable() { pthread_cond_destroy(As<pthread_cond_t>(native_)); }
void ConditionVariable::WakeOne() { pthread_cond_signal(As<pthread_cond_t>(native_)); }
void ConditionVariable::WakeAll() { pthread_cond_broadcast(As<pthread_cond_t>(native_)); }

void ConditionVariable::Wait(CriticalSection& section) {
  // The caller must hold the section exactly once: waiting gives up one level, and a second would
  // keep other threads out.
  pthread_cond_wait(As<pthread_cond_t>(native_), As<pthread_mutex_t>(section.native_));
}

bool ConditionVariable::WaitFor(CriticalSection& section, u32 milliseconds) {
  const timespec deadline = TimeAfter(milliseconds);
  // True does not prove a signal, since a wait may end spuriously; callers test their condition
  // again.
  return pthread_cond_timedwait(As<pthread_cond_t>(native_), As<pthread_mutex_t>(section.native_), &deadline) == 0;
}

void Event::Signal() {
  section_.Enter();
  // Set inside the section, so that a waiter cannot miss it between its test and its sleep.
  // Signals without a waiter do not add up: two release one wait.
  signalled_ = true;
  changed_.WakeOne();
  section_.Leave();
}

void Event::Wait() {
  section_.Enter();
  while (!signalled_) changed_.Wait(section_);
  // One wait uses up the signal, which is why waking one thread is enough.
  signalled_ = false;
  section_.Leave();
}

bool Event::WaitFor(u32 milliseconds) {
  constexpr i64 ticksPerMillisecond = 1'000'000;  // the counter counts nanoseconds, whatever a test makes it answer
  const i64 start = PerformanceCounter();
  section_.Enter();
  // With 0 milliseconds the loop is skipped, and the call only takes a signal already there. Woken
  // early after 3.7 of 10 ms, it counts 3 and waits up to 7 more.
  for (i64 waited = 0; !signalled_ && waited < milliseconds;) {
    changed_.WaitFor(section_, u32(milliseconds - waited));
    waited = (PerformanceCounter() - start) / ticksPerMillisecond;
  }
  const bool signalled = std::exchange(signalled_, false);
  section_.Leave();
  return signalled;
}

namespace {

std::string& NamedObjectSession() {
  static std::string session;
  return session;
}

}  // namespace

void testing::SetNamedObjectSession(std::string_view session) { NamedObjectSession() = session; }

// The name, after its session's, is a socket address of the abstract namespace: like a named mutex, it goes away with
// its holder.
NamedMutex::Outcome NamedMutex::Create(const char* name) {
  // Lets go of an earlier name first, or creating the same one again would find it taken by this
  // very object.
  Close();
  sockaddr_un address{.sun_family = AF_UNIX};
  const std::string full = NamedObjectSession() + name;
  if (full.size() >= sizeof(address.sun_path)) return Outcome::Failed;
  // Byte 0 stays zero, which marks the abstract namespace. The zeros after the name belong to the
  // address as well, so its full size is always bound.
  std::memcpy(address.sun_path + 1, full.data(), full.size());

  native_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (native_ < 0) return Outcome::Failed;
  if (bind(int(native_), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return Outcome::Created;
  // Read before Close, which may change errno.
  const Outcome outcome = errno == EADDRINUSE ? Outcome::AlreadyExists : Outcome::Failed;
  Close();
  return outcome;
}

void NamedMutex::Close() {
  if (native_ >= 0) close(int(std::exchange(native_, -1)));
}

}  // namespace qor::platform
