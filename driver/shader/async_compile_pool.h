// Worker threads that compile shaders after their creation has returned.
#pragma once

#include <atomic>

#include "driver/services/containers/ptr_list.h"
#include "driver/services/lock.h"
#include "platform/thread.h"

namespace qor {

class CompilerPool;

// Its maker derives from it, and keeps it alive until it is done or cancelled.
class CompileJob {
 private:
  friend class AsyncCompileThreadPool;

  PtrList<CompileJob>::Node* node_ = nullptr;  // while it is queued
  bool done_ = true;
};

// Thread-safe. Jobs start in the order in which they came.
class AsyncCompileThreadPool {
 public:
  explicit AsyncCompileThreadPool(CompilerPool& owner) : owner_(owner) {}
  // Runs what is still queued.
  ~AsyncCompileThreadPool();

  [[nodiscard]] bool Start(u32 workerCount, bool mayReorder);
  [[nodiscard]] bool Enqueue(CompileJob& job);
  // Where reordering is allowed, a queued job becomes the next to run.
  void WaitForJob(CompileJob& job);
  void WaitUntilDone(CompileJob& job);
  // Takes the job out of the queue, or waits for it if it has started.
  void Cancel(CompileJob& job);
  // Waits until no job is queued or running.
  void Drain();
  // The threads inside Drain, for tests that show a caller waiting there.
  u32 DrainWaiters() const { return drainWaiters_.load(std::memory_order_relaxed); }
  // The threads that wait for a job to finish, for tests that show one waiting: a job that WaitForJob moved to the
  // front is there by the time its caller counts here.
  u32 JobWaiters() const { return jobWaiters_.load(std::memory_order_relaxed); }

 private:
  void WorkerLoop();
  // Null when the worker should end.
  CompileJob* TakeJob();
  void Finish(CompileJob& job);

  CompilerPool& owner_;
  bool mayReorder_ = false;
  Vector<Owned<platform::Thread>> workers_;

  Lock lock_;
  platform::ConditionVariable workArrived_;
  platform::ConditionVariable jobDone_;
  PtrList<CompileJob> queue_;
  u32 unfinished_ = 0;
  bool stopping_ = false;
  std::atomic<u32> drainWaiters_ = 0;
  std::atomic<u32> jobWaiters_ = 0;
};

}  // namespace qor
