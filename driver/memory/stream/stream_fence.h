// Tells which of a stream's command buffers the GPU has finished.
#pragma once

#include <atomic>

#include "driver/memory/gpu_allocation.h"

namespace qor {

class StreamOwner;

// Each buffer writes the next value of a 64-bit fence when it ends, and its id is the low half of that value. One
// thread at a time advances the fence; any may ask.
class StreamFence {
 public:
  explicit StreamFence(StreamOwner& device) : device_(device) {}
  ~StreamFence();
  StreamFence(const StreamFence&) = delete;
  StreamFence& operator=(const StreamFence&) = delete;

  // An unchecked fence counts every closed buffer as finished.
  HResult Init(bool checked);
  // Gives back the fence's memory or monitored fence; the fence then names nothing.
  void Release();

  u64 OpenValue() const { return openValue_; }
  u32 OpenId() const { return Low32(openValue_); }
  // With virtual addressing the fence is a monitored one and has an address; without, it has an allocation.
  GpuAddress Address() const { return address_; }
  GpuAllocation* Allocation() const { return allocation_.get(); }

  // Has the kernel write the open value after the context's work.
  HResult SignalFromGpu(ContextHandle context) const;
  // Closes the open buffer. One that was not submitted is finished when those before it are.
  void Advance(bool submitted);

  // Never true of the open buffer.
  bool IsComplete(u32 id) const { return id != OpenId() && HasReached(ValueToReach(id)); }
  // For a closed buffer.
  HResult Wait(u32 id) const;

 private:
  HResult CreateMonitoredFence();
  HResult CreateFenceMemory();
  u64 ValueToReach(u32 id) const;
  bool HasReached(u64 value) const;

  StreamOwner& device_;
  bool checked_ = false;
  // A new allocation's stamp, 0, and the one after it name no buffer.
  std::atomic<u64> openValue_ = 2;
  std::atomic<u64> submittedValue_ = 0;
  const u64* cpuValue_ = nullptr;
  KernelHandle syncObject_ = 0;
  GpuAddress address_ = 0;
  AllocationPtr allocation_;
};

}  // namespace qor
