// Collects released kernel allocations, so that one call to the kernel frees many, if wanted on a thread of its own.
#pragma once

#include <atomic>

#include "driver/memory/manager/kernel_device.h"
#include "driver/services/containers/ptr_queue.h"
#include "driver/services/lock.h"
#include "interface/kernel_memory.h"
#include "platform/thread.h"

namespace qor {

// Thread-safe. It knows only kernel handles, never allocation objects, and calls the kernel outside its lock but
// for the batch that a request releases on its own thread.
class ReleaseQueue {
 public:
  static constexpr u32 kBatchSize = 100;

  // The lock is the memory manager's, which it shares with the busy list. It may be entered again by its holder.
  ReleaseQueue(KernelDevice kernel, Lock& lock) : kernel_(kernel), lock_(lock) {}
  ~ReleaseQueue() { Stop(); }

  // Until it is started, and after it is stopped, every request goes to the kernel at once.
  void Start(bool withThread);
  void Stop();
  bool IsEnabled() const { return enabled_; }

  HResult Add(const DeallocateArgs& request);
  void ReleaseEverything();
  // Has the thread release what is queued, or does so itself.
  void Kick();

 private:
  struct Batch {
    u32 count = 0;
    std::array<KernelHandle, kBatchSize> handles;
  };

  // False when there is no memory for a batch. The caller holds the lock.
  bool Append(std::span<const KernelHandle> handles);
  // The oldest one; false unless there are more than `keep`.
  bool ReleaseOneBatch(u32 keep);
  void RunThread();

  const KernelDevice kernel_;
  bool enabled_ = false;
  Lock& lock_;
  PtrQueue<Batch> filled_;  // both own their batches
  PtrQueue<Batch> empty_;
  std::atomic<bool> stopRequested_ = false;
  platform::Event wake_;
  platform::Thread thread_;
};

}  // namespace qor
