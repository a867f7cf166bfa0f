// A piece of GPU memory, whatever its kind, and the one way to get it.
#pragma once

#include <memory>

#include "driver/memory/allocation_descriptor.h"
#include "interface/kernel_memory.h"
#include "interface/result.h"

namespace qor {

class GpuAllocation;
class SubmissionStream;
class VidMemManager;

enum class MapFlag : u32 {
  NoOverwrite = 1 << 0,  // the caller touches nothing that the GPU uses; outside local memory nothing is waited for
  Discard = 1 << 1,      // a renamable allocation gives a fresh slice; any other only tells its current mapping
  Transient = 1 << 2,    // the mapping ends with Unmap, and a discard map is not a no-overwrite one
  FlushOnly = 1 << 3,    // submit the work that uses the memory, but do not wait for it
  DoNotWait = 1 << 5,    // fail if an open command buffer references the memory
  IgnoreOpenStreams = 1 << 6,
  Synchronised = 1 << 7,  // the caller has waited already
  NeverPersistent = 1 << 8,
};
QOR_FLAGS(MapFlag)

// For writing a part of the memory that the GPU does not use: nothing is flushed or waited for.
inline constexpr Flags<MapFlag> kMapUnusedPart = MapFlag::NoOverwrite | MapFlag::Synchronised;

enum class RenameFlag : u32 {
  MayWait = 1 << 0,
  AvoidOpenBuffers = 1 << 1,  // do not take a buffer that would need a flush to become idle
  OnlyIfBusy = 1 << 2,
};
QOR_FLAGS(RenameFlag)

// The slice that a rename chose. The command streams go on referencing the old one until the record is applied.
struct RenameRecord {
  GpuAllocation* buffer = nullptr;  // null: no new slice
  u32 offset = 0;
};

// What only a wrapped allocation has: the addresses under which other devices see it, as the kernel reported them.
struct WrapState {
  std::array<u64, 2> pairA{};
  std::array<u64, 2> pairB{};
  bool flagA = false;
  bool flagB = false;
};

// An allocation's fields are not locked.
class GpuAllocation {
 public:
  GpuAllocation() = default;
  GpuAllocation(const GpuAllocation&) = delete;
  GpuAllocation& operator=(const GpuAllocation&) = delete;
  virtual ~GpuAllocation() = default;

  // Ends the owner's use. False when the memory manager has taken the object over; otherwise it must be deleted.
  [[nodiscard]] virtual bool Release() { return true; }

  virtual u64 GetSize() const = 0;
  // The interface asks for the size under two more names, which every kind answers as GetSize.
  u64 GetSize2() const { return GetSize(); }
  u64 GetSize3() const { return GetSize(); }
  virtual GpuAddress GetGpuAddress() const = 0;
  // Of the kernel allocation that this is a part of.
  virtual GpuAddress GetBaseGpuAddress() const { return GetGpuAddress(); }
  virtual KernelHandle GetKernelHandle() const = 0;
  // The memory of a primary, which is never recycled.
  virtual bool IsPrimary() const { return false; }
  // The kernel may trim it further.
  virtual bool CanTrim() const { return false; }
  // Bits 27-30 of the usage flags that the allocation was made with.
  virtual u32 GetUsageClass() const { return 0; }
  // Only one that carries a linked value is extended.
  virtual bool IsExtended() const { return false; }
  virtual void SetPriority(u32 /*priority*/) {}

  // Busy: some command buffer that references it, submitted or not, is unfinished.
  virtual bool IsBusy() = 0;
  virtual void WaitUntilIdle() = 0;
  virtual bool IsReferencedByOpenStream() const = 0;
  virtual void FlushReferencingStreams() = 0;

  // True when the stream's buffer `stamp` lists the allocation already, and then `listIndex` becomes its entry.
  // Otherwise the allocation remembers `listIndex`, where the stream must add it.
  virtual bool TrackStreamReference(u32 stream, u32 stamp, u32& listIndex) = 0;
  virtual u32 GetStreamStamp(u32 stream) const = 0;
  virtual void SetStreamStamp(u32 stream, u32 stamp) = 0;
  // Has the stream reference the memory behind a reserved range.
  virtual void ReferenceBackingAllocations(SubmissionStream& /*stream*/, u32 /*kind*/, u32 /*flags*/) {}

  // Null on failure. Maps are not counted: one Unmap ends them all, unless the mapping became persistent.
  [[nodiscard]] virtual void* Map(Flags<MapFlag> flags = {}) = 0;
  virtual void Unmap() {}
  // False when the memory is not mapped.
  [[nodiscard]] virtual bool CopyFromMapped(std::span<u32> /*dwords*/, u32 /*dwordOffset*/) const { return false; }

  // An offer rides on the open command buffer that references the allocation, if there is one. These two answer true
  // when the kernel has to be told directly; Offer and Reclaim also do the telling.
  virtual bool MarkOfferInStreams(OfferPriority /*priority*/) { return false; }
  virtual bool UnmarkOfferInStreams() { return false; }
  virtual void Offer(OfferPriority /*priority*/) {}
  // True when the contents were discarded.
  virtual bool Reclaim() { return false; }

  // Only a reserved range has these.
  virtual HResult CommitRange(u64 /*offset*/, u64 /*size*/) { return HResult::NoInterface; }
  virtual HResult DecommitRange() { return HResult::NoInterface; }

  // No sub-allocator is attached to this driver's memory manager: there is no range to tell, nor one to move.
  virtual HResult GetSubAllocation(u64& handle) const {
    handle = 0;
    return HResult::Fail;
  }
  virtual u32 Relocate() { return 0; }

  // Only a renamable allocation has these. Without a record the rename is applied at once.
  [[nodiscard]] virtual bool Rename(RenameRecord* /*record*/, Flags<RenameFlag> /*flags*/) { return false; }
  virtual void ApplyRename(const RenameRecord& /*record*/) {}

  // Null for the kinds that cannot change owners.
  virtual AllocationOwner* Owner() { return nullptr; }
  void SwapWith(GpuAllocation& other);

  // The private data that would describe the allocation if it were made again, and the kernel allocation that it
  // describes.
  virtual u32 GetPrivateDataSize() const { return 0; }
  [[nodiscard]] virtual bool BuildPrivateData(std::span<std::byte> /*block*/, KernelHandle& handle) const {
    handle = 0;
    return false;
  }

  // Null unless the allocation is a wrapped one.
  virtual WrapState* Wrap() { return nullptr; }
  bool IsPairAEmpty() { return Wrap() && Wrap()->pairA[0] == 0; }
  bool IsPairASet() { return Wrap() && Wrap()->pairA[0] != 0; }
};

// Whether the allocation is gone; one that lives on is cached, deferred or shared. Does nothing for null.
bool ReleaseAllocation(GpuAllocation* allocation);

struct AllocationReleaser {
  void operator()(GpuAllocation* allocation) const { ReleaseAllocation(allocation); }
};
using AllocationPtr = std::unique_ptr<GpuAllocation, AllocationReleaser>;

// Null on failure.
[[nodiscard]] AllocationPtr CreateAllocation(VidMemManager& manager, const AllocationDescriptor& descriptor);

// A kernel allocation that someone else made and the runtime opened for this device.
struct OpenedAllocationInfo {
  u64 size = 0;
  u64 ownerTag = 0;  // the caller's, which the allocation's trace records carry
  u32 alignment = 0;
  KernelHandle kernelHandle = 0;
  RuntimeHandle resourceHandle = nullptr;
  u32 node = 0;
  u32 priority = kPriorityNormal;
  bool mapGpuAddress = true;
  bool trimmable = false;  // the application may be left to make it resident
};

// Null on failure, and the kernel allocation then is still the caller's.
[[nodiscard]] AllocationPtr CreateAllocationFromInfo(VidMemManager& manager, const OpenedAllocationInfo& info);

// The discard map: renames the allocation and maps the fresh slice. Null on failure.
[[nodiscard]] void* MapAllocation(GpuAllocation& allocation, Flags<MapFlag> flags, RenameRecord* record = nullptr);

}  // namespace qor
