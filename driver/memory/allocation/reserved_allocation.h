// A range of GPU addresses without memory of its own, into which tiles are mapped.
#pragma once

#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream_set.h"

namespace qor {

class ReservedGpuAllocation final : public GpuAllocation {
 public:
  explicit ReservedGpuAllocation(VidMemManager& manager) : manager_(manager) {}
  ~ReservedGpuAllocation() override;
  HResult Init(const AllocationDescriptor& descriptor);

  bool Release() override;
  u64 GetSize() const override { return range_.size; }
  // What the request asked for, before the reservation rounded it up.
  u64 RequestedSize() const { return requestedSize_; }
  // The range of a large tiled resource, whose pages are committed as tiles are mapped.
  bool IsLargeTiledRange() const { return largeTiledRange_; }
  GpuAddress GetGpuAddress() const override { return range_.address; }
  KernelHandle GetKernelHandle() const override { return 0; }

  bool IsBusy() override;
  void WaitUntilIdle() override;
  bool IsReferencedByOpenStream() const override;
  void FlushReferencingStreams() override;
  bool TrackStreamReference(u32 stream, u32 stamp, u32& listIndex) override;
  u32 GetStreamStamp(u32 stream) const override { return stamps_[stream]; }
  void SetStreamStamp(u32 stream, u32 stamp) override { stamps_[stream] = stamp; }
  void ReferenceBackingAllocations(SubmissionStream& stream, u32 kind, u32 flags) override;

  void* Map(Flags<MapFlag> /*flags*/) override { return nullptr; }
  // Committing takes pages from a sub-allocator, and the memory manager has none.
  HResult CommitRange(u64 /*offset*/, u64 size) override { return size == 0 ? HResult::InvalidArg : HResult::Fail; }
  HResult DecommitRange() override { return HResult::NotImplemented; }

 private:
  VidMemManager& manager_;
  BackedResource* resource_ = nullptr;
  u64 requestedSize_ = 0;
  bool largeTiledRange_ = false;
  FreeGpuAddressArgs range_{};
  StreamStamps stamps_{};
};

}  // namespace qor
