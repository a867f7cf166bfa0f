// Memory that the CPU can overwrite while the GPU still reads it: a ring of equal slices over a few buffers.
#pragma once

#include "driver/memory/allocation/forwarding_allocation.h"
#include "driver/services/containers/ptr_queue.h"
#include "driver/services/containers/vector.h"
#include "driver/services/lock.h"

namespace qor {

// The command streams reference the committed slice, which lies in the target. The CPU writes the newest one.
class RenamableGpuAllocation final : public ForwardingAllocation {
 public:
  explicit RenamableGpuAllocation(VidMemManager& manager) : manager_(manager) {}
  ~RenamableGpuAllocation() override;
  HResult Init(const AllocationDescriptor& descriptor);

  // Buffers that wait in the free queue are offered to the kernel meanwhile, and reclaimed when a rename takes them.
  void OfferWhileQueued(bool offer) { offerWhileQueued_ = offer; }

  bool Rename(RenameRecord* record, Flags<RenameFlag> flags) override;
  void ApplyRename(const RenameRecord& record) override;

  u64 GetSize() const override { return size_; }
  GpuAddress GetGpuAddress() const override { return target_->GetGpuAddress() + committedOffset_; }
  bool IsBusy() override;
  bool IsReferencedByOpenStream() const override { return false; }
  void FlushReferencingStreams() override {}

  void* Map(Flags<MapFlag> flags) override;
  void Unmap() override;
  bool CopyFromMapped(std::span<u32> dwords, u32 dwordOffset) const override {
    return target_->CopyFromMapped(dwords, dwordOffset + committedOffset_ / u32{sizeof(u32)});
  }

  bool MarkOfferInStreams(OfferPriority priority) override { return target_->MarkOfferInStreams(priority); }
  bool UnmarkOfferInStreams() override { return target_->UnmarkOfferInStreams(); }
  void Offer(OfferPriority priority) override { target_->Offer(priority); }
  bool Reclaim() override { return target_->Reclaim(); }

 private:
  enum class Warning : u32 {
    OverBudget = 1 << 0,
    AllBuffersPending = 1 << 1,
    Waited = 1 << 2,
    CreationFailed = 1 << 3,
    WouldWait = 1 << 4,
  };

  // Null when no buffer can be had without waiting for the committed one.
  GpuAllocation* NextBuffer(Flags<RenameFlag> flags, Flags<Warning>& warnings);
  GpuAllocation* NewBuffer();
  GpuAllocation* OldestFreeBuffer();
  void Retire(GpuAllocation* buffer);

  VidMemManager& manager_;
  AllocationDescriptor bufferDescriptor_;
  u64 size_ = 0;
  u64 budget_ = 0;  // bytes that further buffers may take
  u32 sliceSize_ = 0;
  u32 bufferCount_ = 0;
  u32 committedOffset_ = 0;
  RenameRecord newest_;
  bool mapped_ = false;
  bool offerWhileQueued_ = false;
  // Owned: the buffers that renames chose and no applied record has made the target yet, the oldest first. A record
  // may be applied after a later one was taken, or never.
  Vector<GpuAllocation*> chosen_;
  Lock freeBuffersLock_;
  PtrQueue<GpuAllocation> freeBuffers_;  // owned, the oldest first
};

}  // namespace qor
