// A core device's link to the compute library: it loads the library, gives it the runtime's callbacks and three of
// its own, and hands it batches of allocations to run.
#pragma once

#include <array>

#include "driver/services/containers/ptr_queue.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"
#include "interface/compute_library.h"
#include "platform/module.h"

namespace qor {

class CoreDevice;

class HsaInterface {
 public:
  explicit HsaInterface(CoreDevice& device) : device_(device) {}
  // Lets the library go first; the module stays loaded.
  ~HsaInterface();
  HsaInterface(const HsaInterface&) = delete;
  HsaInterface& operator=(const HsaInterface&) = delete;

  // Null when the library cannot be loaded or refuses; `result` says which.
  static Owned<HsaInterface> Create(CoreDevice& device, HResult& result);

  // Queues a batch of the allocations behind the resources' first subresources, whose kernel handles the caller
  // gathers, and hands it to the library after what the main stream holds has reached the kernel.
  HResult Submit(std::span<const KernelHandle> allocations);
  // Waits for everything submitted, and lets go of the batches whatever the library answers.
  HResult Wait();

  u32 PendingBatches() const { return pending_.Count(); }

 private:
  struct Batch {
    Vector<KernelHandle> first;  // nothing defined goes here: it stays empty
    Vector<KernelHandle> second;
  };

  HResult Load();
  // Takes the batch out of the queue, leaving the others in their order.
  void Unqueue(Batch* batch);

  static u32 SelectQueue(void* context, ComputeQueueSelection* out);
  static u32 Allocate(void* context, u64 argument, ComputeAllocation* out);
  static u32 Free(void* context, ComputeAllocation* allocation);
  ComputeMemory* AllocateMemory();

  CoreDevice& device_;
  platform::Module module_;
  ComputeInterface library_{};
  PtrQueue<Batch> pending_;
  Lock lock_;
  std::array<u8, 64> queueScratch_{};
};

// The queue that a mask of the node's compute queues names: its highest bit, 0 for none, and 0xFFFFFF when it names
// more than one.
u32 ComputeQueueIndex(u32 queueMask);

}  // namespace qor
