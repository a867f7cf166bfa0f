// The base of the allocations that stand for another one.
#pragma once

#include "driver/memory/gpu_allocation.h"

namespace qor {

// Passes queries, idle waits and stream stamps on to another allocation, so that tracking this
// object tracks the memory behind it. The calls do not check the pointer, so a derived class must
// set it first.
class ForwardingAllocation : public GpuAllocation {
 public:
  GpuAddress GetBaseGpuAddress() const override { return target_->GetBaseGpuAddress(); }
  KernelHandle GetKernelHandle() const override { return target_->GetKernelHandle(); }
  void WaitUntilIdle() override { target_->WaitUntilIdle(); }
  bool TrackStreamReference(u32 stream, u32 stamp, u32& listIndex) override {
    return target_->TrackStreamReference(stream, stamp, listIndex);
  }
  u32 GetStreamStamp(u32 stream) const override { return target_->GetStreamStamp(stream); }
  void SetStreamStamp(u32 stream, u32 stamp) override { target_->SetStreamStamp(stream, stamp); }
  u32 GetPrivateDataSize() const override { return target_->GetPrivateDataSize(); }
  bool BuildPrivateData(std::span<std::byte> block, KernelHandle& handle) const override {
    return target_->BuildPrivateData(block, handle);
  }

 protected:
  // Owned here. Replacing it redirects later calls, while stamps already set stay with the old
  // target.
  AllocationPtr target_;
};

}  // namespace qor
