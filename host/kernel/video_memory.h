// The allocations and reserved address ranges of the kernel stand-in. The callbacks' records say what each call does.
#pragma once

#include <memory>
#include <optional>

#include "host/kernel/address_space.h"
#include "host/kernel/kernel_log.h"
#include "interface/kernel_memory.h"

namespace qor::host {

class VideoMemory {
 public:
  VideoMemory(KernelLog& log, AddressSpace& addresses) : log_(log), addresses_(addresses) {}

  HResult Allocate(AllocateArgs& args);
  HResult Deallocate(const DeallocateArgs& args);
  HResult Lock(LockArgs& args);
  HResult Unlock(const UnlockArgs& args);
  HResult SetPriority(const SetPriorityArgs& args);
  HResult SetDisplayMode(const SetDisplayModeArgs& args);

  // Residency is counted and reported, but nothing is ever paged out.
  HResult QueryResidency(const QueryResidencyArgs& args);
  HResult MakeResident(const MakeResidentArgs& args);
  HResult Evict(const EvictArgs& args);
  HResult Offer(const OfferAllocationsArgs& args);
  HResult Reclaim(ReclaimAllocationsArgs& args);

  HResult ReserveGpuAddress(ReserveGpuAddressArgs& args);
  HResult MapGpuAddress(MapGpuAddressArgs& args);
  HResult FreeGpuAddress(const FreeGpuAddressArgs& args);
  void Apply(const GpuAddressOperation& operation);
  // The tile-mapping escape: its entries map pool memory under the tiles of a reserved range, or unmap them, at once.
  HResult MapTiles(std::span<const std::byte> payload);

  // What is deallocated or freed stays mapped for the work issued before it. `issued` counts the work issued so far;
  // all work numbered below `oldestPending` has finished.
  void ReleaseRetired(u64 issued, u64 oldestPending);

  // Empty for a handle that names no allocation.
  std::span<std::byte> Contents(KernelHandle handle);
  // Memory that is not an allocation, such as a monitored fence's value, always is.
  bool IsResident(KernelHandle handle) const;
  std::vector<KernelHandle> AllocationsOf(RuntimeHandle resource) const;
  std::vector<std::byte> PrivateDataOf(KernelHandle handle) const;
  bool IsLocked(KernelHandle handle) const;
  KernelHandle Open(KernelHandle handle, RuntimeHandle resource);
  void ListLiveObjects(std::vector<std::string>& lines) const;

 private:
  struct Allocation {
    std::shared_ptr<void> storage;  // null for the caller's own memory
    std::span<std::byte> contents;
    std::vector<std::byte> privateData;
    u32 alignment = 0;
    RuntimeHandle resource = nullptr;
    u32 lockCount = 0;
    u32 residencyCount = 0;
  };

  HResult AllocateOne(AllocationInfo& info, RuntimeHandle resource);
  // Null, and a misuse, for a handle that names no allocation.
  Allocation* Find(KernelHandle handle);
  HResult CheckHandles(const KernelHandle* handles, u32 count);
  std::vector<KernelHandle> Listed(RuntimeHandle resource, const KernelHandle* handles, u32 count) const;
  bool IsReserved(GpuAddress address, u64 size) const;
  HResult Map(GpuAddress address, KernelHandle handle, u64 offset, u64 size);

  KernelLog& log_;
  AddressSpace& addresses_;
  std::map<KernelHandle, Allocation> allocations_;
  std::map<GpuAddress, u64> reservations_;
  // Kept until the work issued before it has finished. How much that was is learnt from the first ReleaseRetired,
  // which the scheduler calls after every callback.
  template <typename T>
  struct Retired {
    T object;
    std::optional<u64> issuedBefore;
  };

  std::map<KernelHandle, Retired<Allocation>> retiredAllocations_;
  std::vector<Retired<FreeGpuAddressArgs>> retiredRanges_;
};

}  // namespace qor::host
