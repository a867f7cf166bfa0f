// The semaphores through which other engines wait for a stream's submissions.
#pragma once

#include <optional>

#include "driver/memory/stream/kernel_context.h"
#include "driver/services/containers/vector.h"

namespace qor {

// A submission signals its slot's semaphore once for each engine that may wait for it. Before the slot is used again,
// the stream itself takes the signals that nobody did, so that the semaphore is back at zero.
//
// A ring of one slot works otherwise: its semaphore is signalled when somebody asks.
class SemaphoreRing {
 public:
  SemaphoreRing(DdiDevice& device, const StreamDesc& desc) : device_(device), desc_(desc) {}
  ~SemaphoreRing();

  // Does nothing when the ring exists, or when nobody waits for the stream.
  HResult Create();
  bool Exists() const { return !slots_.empty(); }
  bool SignalsOnDemand() const { return slots_.size() == 1; }
  void Destroy();

  void BeforeSubmit(const KernelContext& context, u32 fenceId);
  void AfterSubmit(const KernelContext& context, u32 fenceId);
  // The semaphore to wait for once, or null when all its signals are taken. Also null, with `unsignalled` set, when the
  // buffer signalled nothing: it was submitted before the ring existed, or its signal failed.
  SyncObject* TakeSignal(const KernelContext& context, u32 fenceId, bool& unsignalled);

 private:
  struct Slot {
    SyncObject* semaphore = nullptr;
    u32 signals = 0;                    // that nobody waits for
    std::optional<u32> signalledFence;  // the buffer that the signals follow, the latest to use the slot
  };

  Slot& SlotOf(u32 fenceId) { return slots_[fenceId % slots_.size()]; }

  DdiDevice& device_;
  const StreamDesc& desc_;
  Vector<Slot> slots_;
};

}  // namespace qor
