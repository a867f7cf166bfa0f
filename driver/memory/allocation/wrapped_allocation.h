// An allocation that other devices can address. It is never offered to the kernel.
#pragma once

#include "driver/memory/allocation/forwarding_allocation.h"

namespace qor {

// Puts a wrap state beside an allocation that it owns and passes the calls below straight to that
// allocation. Size and address are the inner one's own, so offsets need no adjusting, unlike in a
// renamable allocation, which adds the start of its slice. The inner allocation must not be null,
// as no call checks it.
class WrappedGpuAllocation final : public ForwardingAllocation {
 public:
  WrappedGpuAllocation(AllocationPtr inner, Flags<AllocationFlag> flags) {
    target_ = std::move(inner);
    state_.flagA = flags.Has(AllocationFlag::WrapFlagA);
    state_.flagB = flags.Has(AllocationFlag::WrapFlagB);
  }

  // Points into this object, so it is valid only as long as the wrapper lives.
  WrapState* Wrap() override { return &state_; }

  u64 GetSize() const override { return target_->GetSize(); }
  GpuAddress GetGpuAddress() const override { return target_->GetGpuAddress(); }
  bool IsPrimary() const override { return target_->IsPrimary(); }
  void SetPriority(u32 priority) override { target_->SetPriority(priority); }
  bool IsBusy() override { return target_->IsBusy(); }
  bool IsReferencedByOpenStream() const override { return target_->IsReferencedByOpenStream(); }
  void FlushReferencingStreams() override { target_->FlushReferencingStreams(); }
  void* Map(Flags<MapFlag> flags) override { return target_->Map(flags); }
  void Unmap() override { target_->Unmap(); }
  bool CopyFromMapped(std::span<u32> dwords, u32 dwordOffset) const override {
    return target_->CopyFromMapped(dwords, dwordOffset);
  }
  AllocationOwner* Owner() override { return target_->Owner(); }

 private:
  WrapState state_;
};

}  // namespace qor
