// The object behind a command queue's handle.
#pragma once

#include "driver/d3d12/queue/hwl_queue.h"

namespace qor {

// Holds its engine slot for as long as it lives.
class DdiCommandQueue {
 public:
  // Null on failure.
  static Owned<DdiCommandQueue> Create(Ddi12Device& device, const ddi::CreateCommandQueueArgs& args);

  DdiCommandQueue(Ddi12Device& device, u32 gpu, u32 engineSlot, RuntimeHandle runtimeQueue)
      : device_(device), gpu_(gpu), engineSlot_(engineSlot), hwl_(device, gpu, engineSlot, runtimeQueue) {}
  ~DdiCommandQueue();

  Ddi12Device& Device() const { return device_; }
  HwlZuQueue& Hwl() { return hwl_; }

  // Stops at the first failure.
  HResult Execute(std::span<const ddi::HCommandList> lists);

 private:
  Ddi12Device& device_;
  const u32 gpu_;
  const u32 engineSlot_;
  HwlZuQueue hwl_;
  Vector<HwlZuCmdList*> chain_;
};

}  // namespace qor
