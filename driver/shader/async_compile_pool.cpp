/*
 * Runs compile jobs on worker threads that share one queue and one lock. Enqueue appends a job and
 * wakes a worker, which takes the head, has the owning CompilerPool run it outside the lock, then
 * marks it done and wakes the waiters. A job's node_ is set only while it is queued, which tells
 * WaitForJob and Cancel whether it has started. unfinished_ counts queued and running jobs, and
 * Drain waits for it to reach 0.
 */
#include "driver/shader/async_compile_pool.h"

#include "driver/services/trace/trace.h"
#include "driver/shader/compiler_pool.h"

namespace qor {

AsyncCompileThreadPool::~AsyncCompileThreadPool() {
  Drain();
  {
    const LockGuard guard(lock_);
    stopping_ = true;
    workArrived_.WakeAll();
  }
  workers_.Clear();
}

bool AsyncCompileThreadPool::Start(u32 workerCount, bool mayReorder) {
  constexpr auto entry = [](void* pool) { static_cast<AsyncCompileThreadPool*>(pool)->WorkerLoop(); };
  mayReorder_ = mayReorder;
  if (workerCount == 0 || !workers_.Resize(workerCount)) return false;
  for (Owned<platform::Thread>& worker : workers_) {
    worker = MakeOwned<platform::Thread>();
    // Threads are created suspended, so none runs a job unless all could be made.
    if (!worker || !worker->CreateSuspended(entry, this)) return false;
  }
  for (const Owned<platform::Thread>& worker : workers_) worker->Resume();
  return true;
}

void AsyncCompileThreadPool::WorkerLoop() {
  while (CompileJob* job = TakeJob()) {
    owner_.RunJob(*job);
    Finish(*job);
  }
}

CompileJob* AsyncCompileThreadPool::TakeJob() {
  const LockGuard guard(lock_);
  while (queue_.Empty() && !stopping_) lock_.Wait(workArrived_);
  // The queue is empty here only when the pool is stopping; the null then ends the worker's loop.
  CompileJob* job = queue_.PopFront();
  if (job) job->node_ = nullptr;
  return job;
}

void AsyncCompileThreadPool::Finish(CompileJob& job) {
  const LockGuard guard(lock_);
  job.done_ = true;
  --unfinished_;
  // Drain and the waiters of different jobs share this condition, so waking only one could wake
  // the wrong thread.
  jobDone_.WakeAll();
}

bool AsyncCompileThreadPool::Enqueue(CompileJob& job) {
  const LockGuard guard(lock_);
  job.node_ = queue_.PushBack(&job);
  if (!job.node_) return false;
  job.done_ = false;
  ++unfinished_;
  workArrived_.WakeOne();
  return true;
}

void AsyncCompileThreadPool::WaitForJob(CompileJob& job) {
  if (mayReorder_) {
    const LockGuard guard(lock_);
    // No node means that the job has started or is done, and the head is next anyway.
    if (job.node_ && job.node_ != queue_.Head()) {
      TraceEvent(TraceId::AsyncShaderCompileQueueReordered, queue_.Count());
      // Cannot fail: the removal leaves the list a spare node.
      job.node_ = queue_.PushFront(queue_.Remove(job.node_));
    }
  }
  WaitUntilDone(job);
}

void AsyncCompileThreadPool::WaitUntilDone(CompileJob& job) {
  const LockGuard guard(lock_);
  if (job.done_) return;
  TraceEvent(TraceId::AsyncShaderCompileWaitForCompileDone, workers_.size());
  jobWaiters_.fetch_add(1, std::memory_order_relaxed);
  while (!job.done_) lock_.Wait(jobDone_);
  jobWaiters_.fetch_sub(1, std::memory_order_relaxed);
}

void AsyncCompileThreadPool::Cancel(CompileJob& job) {
  {
    const LockGuard guard(lock_);
    // A job taken out never runs, but must still be counted off, or Drain would wait forever.
    if (queue_.Remove(std::exchange(job.node_, nullptr))) return Finish(job);
  }
  WaitUntilDone(job);
}

void AsyncCompileThreadPool::Drain() {
  // Counted before the lock is taken, so that a thread still blocked on it counts too.
  drainWaiters_.fetch_add(1, std::memory_order_relaxed);
  {
    const LockGuard guard(lock_);
    while (unfinished_ != 0) lock_.Wait(jobDone_);
  }
  drainWaiters_.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace qor
