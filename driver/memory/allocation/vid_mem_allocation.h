// An allocation that is one allocation of the kernel-mode driver.
#pragma once

#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream_set.h"

namespace qor {

enum class AllocationEventKind : u32;
struct TraceRecord;

// Whether an allocation made for this request may serve another one after its release.
bool IsRecyclable(const AllocationDescriptor& descriptor);
// The memory of a resource that the application may offer is offered while the driver keeps it unused.
bool IsOfferable(const AllocationOwner& owner);

class VidMemAllocation final : public GpuAllocation {
 public:
  explicit VidMemAllocation(VidMemManager& manager) : manager_(manager) { listIndices_.fill(~0u); }
  ~VidMemAllocation() override;
  HResult Init(const AllocationDescriptor& descriptor);
  HResult Init(const OpenedAllocationInfo& info);

  bool Release() override;
  u64 GetSize() const override { return allocatedSize_; }
  GpuAddress GetGpuAddress() const override { return gpuAddress_; }
  KernelHandle GetKernelHandle() const override { return handle_; }
  bool IsPrimary() const override { return descriptor_.flags.Has(AllocationFlag::Primary); }
  bool CanTrim() const override { return descriptor_.flags.Has(AllocationFlag::Trimmable); }
  u32 GetUsageClass() const override { return ExtractBits(descriptor_.usageFlags.Bits(), kUsageClassShift, 4); }
  bool IsExtended() const override { return descriptor_.linkedValue != nullptr; }
  void SetPriority(u32 priority) override { priority_ = priority; }
  AllocationOwner* Owner() override { return &descriptor_.owner; }
  u32 GetPrivateDataSize() const override;
  bool BuildPrivateData(std::span<std::byte> block, KernelHandle& handle) const override;

  bool IsBusy() override;
  void WaitUntilIdle() override;
  bool IsReferencedByOpenStream() const override;
  void FlushReferencingStreams() override;
  bool TrackStreamReference(u32 stream, u32 stamp, u32& listIndex) override;
  u32 GetStreamStamp(u32 stream) const override { return stamps_[stream]; }
  void SetStreamStamp(u32 stream, u32 stamp) override { stamps_[stream] = stamp; }

  void* Map(Flags<MapFlag> flags) override;
  void Unmap() override;
  bool CopyFromMapped(std::span<u32> dwords, u32 dwordOffset) const override;

  bool MarkOfferInStreams(OfferPriority priority) override;
  bool UnmarkOfferInStreams() override;
  void Offer(OfferPriority priority) override;
  bool Reclaim() override;

  // For the recycle cache.
  bool MatchesDescriptor(const AllocationDescriptor& descriptor);
  void TakeOver(const AllocationDescriptor& descriptor);
  void ForbidRecycling() { recyclable_ = false; }

 private:
  // What must agree between the resource that an allocation was made for and one that it is recycled for.
  struct LayoutKey {
    static LayoutKey Of(const AllocationDescriptor& descriptor);
    bool operator==(const LayoutKey&) const = default;

    u32 tilingWord = 0;
    u32 tileMode = 0;
    u32 extraTileWord = 0;
  };

  HResult AllocateInKernel(AllocationPrivateData& privateData);
  HResult MapGpuAddress();
  HResult MakeResident(bool trimmable);
  // Writes the creation record when the allocation's adapter is traced.
  void RegisterTraceRecord();
  void WriteTraceRecord(AllocationEventKind kind) const;
  void Deallocate();
  u32 Node() const { return u32(std::countr_zero(descriptor_.creationNodeMask)); }
  // The runtime's resource under which the allocation is released, or null.
  RuntimeHandle WholeResource() const;
  // False when the map has to fail.
  bool SynchroniseForMap(Flags<MapFlag> flags);
  void EndPersistentMapping();

  VidMemManager& manager_;
  AllocationDescriptor descriptor_;
  LayoutKey layoutKey_;
  KernelHandle handle_ = 0;
  u32 priority_ = 0;
  u64 allocatedSize_ = 0;
  GpuAddress gpuAddress_ = 0;
  FreeGpuAddressArgs ownedRange_{};  // addresses that deallocation does not free by itself
  u64 pagingFence_ = 0;
  void* cpuAddress_ = nullptr;
  StreamStamps stamps_{};
  std::array<u32, kStreamCount> listIndices_;
  bool persistent_ = false;  // the mapping outlasts Unmap
  bool recyclable_ = false;
  bool offerable_ = false;
  bool offered_ = false;
  TraceRecord* traceRecord_ = nullptr;
};

}  // namespace qor
