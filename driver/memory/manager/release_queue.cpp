// The batches of the release queue, and its thread.
#include "driver/memory/manager/release_queue.h"

#include "driver/services/heap.h"

namespace qor {

void ReleaseQueue::Start(bool withThread) {
  enabled_ = true;
  const auto entry = [](void* queue) { static_cast<ReleaseQueue*>(queue)->RunThread(); };
  if (!withThread || !thread_.CreateSuspended(entry, this)) return;
  thread_.SetPriority(platform::kLowestThreadPriority);
  thread_.Resume();
}

void ReleaseQueue::Stop() {
  stopRequested_ = true;
  wake_.Signal();
  thread_.Join();
  ReleaseEverything();
  while (!empty_.Empty()) Delete(empty_.Pop());
  enabled_ = false;
}

// Once a request has begun a second batch, the older one is released: by the thread when there is one, otherwise
// here, still under the lock.
HResult ReleaseQueue::Add(const DeallocateArgs& request) {
  if (enabled_ && !request.resource && request.allocationCount < kBatchSize) {
    const LockGuard guard(lock_);
    if (Append({request.allocations, request.allocationCount})) {
      if (filled_.Count() > 1 && thread_.Exists()) {
        wake_.Signal();
      } else if (filled_.Count() > 1) {
        (void)ReleaseOneBatch(1);
      }
      return HResult::Ok;
    }
  }
  return kernel_.Call(&KernelCallbacks::deallocate, request);
}

bool ReleaseQueue::Append(std::span<const KernelHandle> handles) {
  Batch* batch = filled_.Empty() ? nullptr : filled_[filled_.Count() - 1];
  if (!batch || batch->count + handles.size() > kBatchSize) {
    batch = empty_.Empty() ? New<Batch>() : empty_.Pop();
    if (!filled_.Push(batch)) {
      Delete(batch);
      return false;
    }
  }
  std::ranges::copy(handles, batch->handles.begin() + batch->count);
  batch->count += u32(handles.size());
  return true;
}

void ReleaseQueue::ReleaseEverything() {
  while (ReleaseOneBatch(0)) {
  }
}

void ReleaseQueue::Kick() {
  if (thread_.Exists()) {
    wake_.Signal();
  } else {
    ReleaseEverything();
  }
}

bool ReleaseQueue::ReleaseOneBatch(u32 keep) {
  Batch* batch = nullptr;
  {
    const LockGuard guard(lock_);
    if (filled_.Count() <= keep) return false;
    batch = filled_.Pop();
  }
  const DeallocateArgs args{nullptr, std::exchange(batch->count, 0), batch->handles.data()};
  (void)kernel_.Call(&KernelCallbacks::deallocate, args);

  const LockGuard guard(lock_);
  if (!empty_.Push(batch)) Delete(batch);
  return true;
}

// Each round releases the oldest batch and all others but the newest, which stays to collect more handles, and then
// sleeps until a request wakes it.
void ReleaseQueue::RunThread() {
  while (!stopRequested_) {
    ReleaseOneBatch(0);
    while (ReleaseOneBatch(1)) {
    }
    wake_.Wait();
  }
}

}  // namespace qor
