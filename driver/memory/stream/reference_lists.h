// The allocation list and the patch-location list that travel with a rendered command buffer.
#pragma once

#include <span>

#include "driver/memory/stream/reference.h"
#include "interface/kernel_memory.h"
#include "interface/kernel_submit.h"

namespace qor {

class GpuAllocation;

class ReferenceLists {
 public:
  explicit ReferenceLists(const StreamDesc& desc) : desc_(desc) {}

  // Starts on empty lists. Entry 0 stands for no allocation.
  void Begin(std::span<AllocationListEntry> allocations, std::span<PatchLocation> patches, u32 fenceId);

  u32 AllocationCount() const { return allocationCount_; }
  u32 PatchCount() const { return patchCount_; }
  u32 AllocationCapacity() const { return u32(allocations_.size()); }
  u32 PatchCapacity() const { return u32(patches_.size()); }
  u32 FreeAllocations() const { return u32(allocations_.size()) - allocationCount_; }
  u32 FreePatches() const { return u32(patches_.size()) - patchCount_; }
  // Whether an entry had to be left out, which makes the buffer unfit for submission.
  bool HasOverflowed() const { return overflowed_; }

  // `position` counts the dwords from the start of the command area to the patch base. True when the allocation is new
  // to this buffer.
  bool Add(GpuAllocation* allocation, const AllocationReference& reference, u32 position);
  AllocationListEntry* Entry(u32 index) { return index < allocations_.size() ? &allocations_[index] : nullptr; }
  std::span<const PatchLocation> Patches() const { return patches_.first(patchCount_); }

 private:
  bool AddAllocationListEntry(GpuAllocation& allocation, u32& index);
  void AddAddressEntries(GpuAllocation* allocation, u32 index, ReferenceKind kind);
  void Append(const PatchLocation& patch);

  const StreamDesc& desc_;
  std::span<AllocationListEntry> allocations_;
  std::span<PatchLocation> patches_;
  u32 allocationCount_ = 0;
  u32 patchCount_ = 0;
  u32 fenceId_ = 0;
  bool overflowed_ = false;
};

}  // namespace qor
