// Allocation, locking, residency and address mapping in the kernel stand-in.
#include "host/kernel/video_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interface/allocation_private_data.h"
#include "interface/tile_escapes.h"

namespace qor::host {
namespace {

// Backs GPU allocations with host memory and maps them into a GPU address space. Allocating checks
// the private data, finds memory and files it under a new handle, by which later calls look it up.
// Deallocating and freeing addresses only retire their objects, and ReleaseRetired drops mappings
// and storage once the work issued before has finished. Reservations limit where a caller may
// place a mapping, and both ways of mapping end in Map, which checks the range against the
// allocation's size.
constexpr u64 kLargestAllocation = u64{4} << 30;

// Memory that other processes can open lies in pages that a forked process shares with its parent, as a second
// process sees the allocations of the first through the kernel.
std::shared_ptr<void> SharedPages(u64 size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  // munmap needs the length as well as the pointer, so the deleter carries the size.
  return {pages, [size](void* p) { munmap(p, size); }};
}

}  // namespace

HResult VideoMemory::Allocate(AllocateArgs& args) {
  // The first failure ends the loop; entries before it keep the handles they were given.
  for (AllocationInfo& info : std::span(args.allocations, args.allocationCount)) {
    QOR_TRY(AllocateOne(info, args.resource));
  }
  return HResult::Ok;
}

HResult VideoMemory::AllocateOne(AllocationInfo& info, RuntimeHandle resource) {
  const auto* data = static_cast<const AllocationPrivateData*>(info.privateData);
  // The order matters: the header's fields are read only after the size shows that a header is
  // there, and the records are measured against a total that matches the size passed in.
  if (!data || info.privateDataSize < sizeof(*data) || data->totalSize != info.privateDataSize ||
      sizeof(*data) + data->Records().size_bytes() > data->totalSize) {
    return log_.Misuse("an allocation's private data is malformed");
  }
  if (data->description.size == 0) return log_.Misuse("an allocation has no size");
  if (data->description.size > kLargestAllocation) return HResult::OutOfMemory;

  // The size is rounded up to whole pages, and the rounded size is what contents and the bounds
  // check in Map go by.
  const u64 size = AlignUp(u64{data->description.size}, kGpuPageSize);
  Allocation allocation;
  // Memory supplied by the caller is used in place. Storage then stays empty, so nothing here
  // frees it, and the caller must keep it alive.
  void* memory = info.systemMemory;
  if (!memory && data->description.flags.Has(KernelAllocationFlag::Shared)) {
    allocation.storage = SharedPages(size);
    if (!allocation.storage) return HResult::OutOfMemory;
    memory = allocation.storage.get();
  } else if (!memory) {
    // calloc doesn't promise page alignment, so one spare page leaves room to move the start up: a
    // block that begins 16 bytes into a page is used from the next page boundary on.
    size_t room = size + kGpuPageSize;
    memory = std::calloc(room, 1);
    if (!memory) return HResult::OutOfMemory;
    // Storage takes the pointer before std::align moves it, since free must get the address that
    // calloc returned.
    allocation.storage = {memory, std::free};
    std::align(kGpuPageSize, size, memory, room);
  }
  const auto* bytes = static_cast<const std::byte*>(info.privateData);
  allocation.contents = {static_cast<std::byte*>(memory), size};
  allocation.privateData.assign(bytes, bytes + info.privateDataSize);
  allocation.alignment = data->description.alignment;
  allocation.resource = resource;
  info.allocation = log_.NewHandle();
  allocations_.emplace(info.allocation, std::move(allocation));
  return HResult::Ok;
}

HResult VideoMemory::Deallocate(const DeallocateArgs& args) {
  const std::vector<KernelHandle> handles = Listed(args.resource, args.allocations, args.allocationCount);
  if (handles.empty()) return log_.Misuse("a deallocation names nothing");
  HResult result = HResult::Ok;
  for (KernelHandle handle : handles) {
    if (Find(handle)) {
      // From here on the handle is unknown to Find, but its memory and mappings remain for work
      // already issued. A handle listed twice is therefore missing the second time and makes the
      // result InvalidArg, while the others are still retired.
      retiredAllocations_.emplace(handle, Retired<Allocation>{std::move(allocations_.extract(handle).mapped())});
    } else {
      result = HResult::InvalidArg;
    }
  }
  return result;
}

HResult VideoMemory::Lock(LockArgs& args) {
  Allocation* allocation = Find(args.allocation);
  if (!allocation) return HResult::InvalidArg;
  // Locks nest by count and wait for no GPU work; the pointer leads to the storage itself, not to
  // a copy.
  ++allocation->lockCount;
  args.data = allocation->contents.data();
  return HResult::Ok;
}

HResult VideoMemory::Unlock(const UnlockArgs& args) {
  Allocation* allocation = Find(args.allocation);
  if (!allocation) return HResult::InvalidArg;
  if (allocation->lockCount == 0) return log_.Misuse("an allocation is unlocked that is not locked");
  --allocation->lockCount;
  return HResult::Ok;
}

HResult VideoMemory::SetPriority(const SetPriorityArgs& args) {
  return CheckHandles(args.allocations, args.allocationCount);
}

HResult VideoMemory::SetDisplayMode(const SetDisplayModeArgs& args) { return CheckHandles(&args.primary, 1); }

HResult VideoMemory::QueryResidency(const QueryResidencyArgs& args) {
  ResidencyStatus* status = args.statuses;
  for (KernelHandle handle : Listed(args.resource, args.allocations, args.allocationCount)) {
    const Allocation* allocation = Find(handle);
    if (!allocation) return HResult::InvalidArg;
    *status = allocation->residencyCount ? ResidencyStatus::GpuMemory : ResidencyStatus::NotResident;
    // A resource has a single status slot that each of its allocations overwrites, so the last one
    // decides. An explicit list fills one slot per handle.
    if (!args.resource) ++status;
  }
  return HResult::Ok;
}

HResult VideoMemory::MakeResident(const MakeResidentArgs& args) {
  // All handles are checked before a count changes, so a bad one leaves residency as it was and
  // Find can't return null below. A handle listed twice is counted twice.
  if (Failed(CheckHandles(args.allocations, args.allocationCount))) return HResult::InvalidArg;
  for (KernelHandle handle : std::span(args.allocations, args.allocationCount)) ++Find(handle)->residencyCount;
  return HResult::Ok;
}

HResult VideoMemory::Evict(const EvictArgs& args) {
  if (Failed(CheckHandles(args.allocations, args.allocationCount))) return HResult::InvalidArg;
  for (KernelHandle handle : std::span(args.allocations, args.allocationCount)) {
    // Evicting an allocation that is not resident is accepted, and the test keeps the unsigned
    // count from wrapping below zero.
    if (u32& count = Find(handle)->residencyCount; count != 0) --count;
  }
  return HResult::Ok;
}

HResult VideoMemory::Offer(const OfferAllocationsArgs& args) {
  return args.resources ? HResult::Ok : CheckHandles(args.allocations, args.count);
}

HResult VideoMemory::Reclaim(ReclaimAllocationsArgs& args) {
  // Offering leaves the contents in place, so reclaiming reports nothing as discarded.
  if (args.discarded) std::fill_n(args.discarded, args.count, 0);
  return args.resources ? HResult::Ok : CheckHandles(args.allocations, args.count);
}

HResult VideoMemory::ReserveGpuAddress(ReserveGpuAddressArgs& args) {
  if (args.size == 0 || args.size % kGpuAddressReservationUnit != 0) {
    return log_.Misuse("a reservation is no multiple of 64 KiB");
  }
  args.address = addresses_.NewRange(args.size, kGpuAddressReservationUnit);
  if (args.address == 0) return HResult::OutOfMemory;
  reservations_.emplace(args.address, args.size);
  return HResult::Ok;
}

HResult VideoMemory::MapGpuAddress(MapGpuAddressArgs& args) {
  const Allocation* allocation = Find(args.allocation);
  if (!allocation) return HResult::InvalidArg;
  const u64 size = args.sizeInPages * kGpuPageSize;
  // A base address of 0 asks for a fresh range, aligned as the allocation wants; any other must
  // lie wholly inside one reservation.
  if (args.baseAddress != 0 && !IsReserved(args.baseAddress, size)) {
    return log_.Misuse("an allocation is mapped outside a reserved range");
  }
  args.address = args.baseAddress ? args.baseAddress : addresses_.NewRange(size, allocation->alignment);
  if (args.address == 0) return HResult::OutOfMemory;
  return Map(args.address, args.allocation, args.offsetInPages * kGpuPageSize, size);
}

HResult VideoMemory::FreeGpuAddress(const FreeGpuAddressArgs& args) {
  // An address that starts no reservation is taken as the range of a plain mapping. For a
  // reservation, the entry goes at once so that nothing new is mapped there, while existing
  // mappings stay until the range is released.
  if (const auto it = reservations_.find(args.address); it != reservations_.end()) {
    if (it->second != args.size) return log_.Misuse("a reserved range is freed with another size");
    reservations_.erase(it);
  }
  retiredRanges_.push_back({args});
  return HResult::Ok;
}

void VideoMemory::Apply(const GpuAddressOperation& operation) {
  using Type = GpuAddressOperation::Type;
  // A copy needs both its source and its destination reserved. Errors are only logged, as there is
  // no result to return.
  if (!IsReserved(operation.address, operation.size) ||
      (operation.type == Type::Copy && !IsReserved(operation.destination, operation.size))) {
    log_.NoteMisuse("a tile mapping lies outside every reserved range");
  } else if (operation.type == Type::Unmap) {
    addresses_.Unmap(operation.address, operation.size);
  } else if (operation.type == Type::Copy) {
    addresses_.CopyMappings(operation.address, operation.destination, operation.size);
  } else if (operation.type == Type::Map) {
    (void)Map(operation.address, operation.allocation, operation.allocationOffset, operation.size);
  } else {
    log_.NoteMisuse("a tile mapping has an unknown type");
  }
}

HResult VideoMemory::MapTiles(std::span<const std::byte> payload) {
  TileMappingEscapeHead head;
  if (payload.size() < sizeof(head)) return log_.Misuse("a tile-mapping escape is shorter than its head");
  // The payload is plain bytes with no promised alignment, so the head and the entries are copied
  // out rather than read in place.
  std::memcpy(&head, payload.data(), sizeof(head));
  // The division bounds the count first, so a huge one is refused before TileMappingEscapeSize
  // computes with it: with room for two entries, a count of 3 stops here. The second test then
  // demands an exact length.
  if (head.count > (payload.size() - sizeof(head)) / sizeof(TileMappingEscapeEntry) ||
      payload.size() != TileMappingEscapeSize(head.count)) {
    return log_.Misuse("a tile-mapping escape misstates its entries");
  }
  using Type = GpuAddressOperation::Type;
  for (u32 i = 0; i < head.count; ++i) {
    TileMappingEscapeEntry entry;
    std::memcpy(&entry, &payload[sizeof(head) + i * sizeof(entry)], sizeof(entry));
    GpuAddressOperation operation{
        .type = head.unmap != 0 ? Type::Unmap : Type::Map, .address = entry.gpuAddress, .size = entry.size};
    if (head.unmap == 0) {
      operation.allocation = entry.chunk;
      operation.allocationOffset = entry.chunkOffset;
      operation.allocationSize = entry.size;
    }
    // Entries take effect in order, and one that Apply rejects doesn't stop those after it or
    // change the result.
    Apply(operation);
  }
  return HResult::Ok;
}

// An object is stamped with the issue count on the first call after it was retired, and released
// once oldestPending reaches that stamp. Stamped at 7, it is kept while the oldest pending is 5
// and goes at 7. A late first call only makes the stamp higher and the object live longer.
void VideoMemory::ReleaseRetired(u64 issued, u64 oldestPending) {
  const auto isFinished = [&](auto& retired) {
    if (!retired.issuedBefore) retired.issuedBefore = issued;
    return *retired.issuedBefore <= oldestPending;
  };
  for (auto it = retiredAllocations_.begin(); it != retiredAllocations_.end();) {
    if (!isFinished(it->second)) {
      ++it;
      continue;
    }
    // Unmapping comes before the erase, which may free the memory that the mappings point to.
    addresses_.UnmapOwner(it->first);
    it = retiredAllocations_.erase(it);
  }
  std::erase_if(retiredRanges_, [&](Retired<FreeGpuAddressArgs>& range) {
    if (!isFinished(range)) return false;
    addresses_.Unmap(range.object.address, range.object.size);
    return true;
  });
}

bool VideoMemory::IsResident(KernelHandle handle) const {
  const auto it = allocations_.find(handle);
  // A handle without a live allocation counts as resident, so false means a live allocation whose
  // count is zero.
  return it == allocations_.end() || it->second.residencyCount != 0;
}

std::span<std::byte> VideoMemory::Contents(KernelHandle handle) {
  const Allocation* allocation = Find(handle);
  // An unknown handle gives an empty span, which makes Map refuse a range of nonzero size.
  return allocation ? allocation->contents : std::span<std::byte>();
}

std::vector<KernelHandle> VideoMemory::AllocationsOf(RuntimeHandle resource) const {
  std::vector<KernelHandle> handles;
  for (const auto& [handle, allocation] : allocations_) {
    if (allocation.resource == resource) handles.push_back(handle);
  }
  return handles;
}

std::vector<std::byte> VideoMemory::PrivateDataOf(KernelHandle handle) const {
  // The handle must be live, since at() throws for an unknown one.
  return allocations_.at(handle).privateData;
}

bool VideoMemory::IsLocked(KernelHandle handle) const { return allocations_.at(handle).lockCount != 0; }

KernelHandle VideoMemory::Open(KernelHandle handle, RuntimeHandle resource) {
  // The copied record shares the storage and points at the same bytes, so writes through one
  // handle show through the other, and owned memory lives until the last record is gone.
  Allocation opened = allocations_.at(handle);
  opened.resource = resource;
  // Locks and residency belong to a handle, not to the memory, so the new one starts with neither.
  opened.lockCount = opened.residencyCount = 0;
  return allocations_.emplace(log_.NewHandle(), std::move(opened)).first->first;
}

void VideoMemory::ListLiveObjects(std::vector<std::string>& lines) const {
  // Retired allocations have already left this map and are not listed.
  for (const auto& [handle, allocation] : allocations_) {
    lines.push_back("allocation " + std::to_string(handle) + " of " + std::to_string(allocation.contents.size()) +
                    " bytes");
  }
  for (const auto& [address, size] : reservations_) {
    lines.push_back("reserved range of " + std::to_string(size) + " bytes");
  }
}

VideoMemory::Allocation* VideoMemory::Find(KernelHandle handle) {
  if (const auto it = allocations_.find(handle); it != allocations_.end()) return &it->second;
  log_.NoteUnknown("allocation", handle);
  return nullptr;
}

HResult VideoMemory::CheckHandles(const KernelHandle* handles, u32 count) {
  // The search stops at the first unknown handle, so only that one is logged; an empty list
  // passes.
  return std::all_of(handles, handles + count, [&](KernelHandle handle) { return Find(handle); }) ? HResult::Ok
                                                                                                  : HResult::InvalidArg;
}

std::vector<KernelHandle> VideoMemory::Listed(RuntimeHandle resource, const KernelHandle* handles, u32 count) const {
  return resource ? AllocationsOf(resource) : std::vector(handles, handles + count);
}

bool VideoMemory::IsReserved(GpuAddress address, u64 size) const {
  // upper_bound finds the first reservation that starts past the address, so the one before it is
  // the only candidate. A range that spans two adjacent reservations is refused.
  auto it = reservations_.upper_bound(address);
  if (it == reservations_.begin()) return false;
  const auto [base, reservedSize] = *--it;
  // Subtracting instead of adding address and size avoids overflow. In a reservation at 0x10000 of
  // 0x20000 bytes, 0x10000 bytes at 0x20000 just fit, as 0x10000 <= 0x10000, while 0x20000 bytes
  // there fail, as 0x10000 > 0.
  return size <= reservedSize && address - base <= reservedSize - size;
}

HResult VideoMemory::Map(GpuAddress address, KernelHandle handle, u64 offset, u64 size) {
  const std::span<std::byte> contents = Contents(handle);
  // The offset is tested first so that the subtraction can't wrap. With 0x3000 bytes of contents
  // and offset 0x2000, a size of 0x1000 passes and 0x2000 is refused.
  if (offset > contents.size() || size > contents.size() - offset) {
    return log_.Misuse("a mapping reaches past the end of its allocation");
  }
  // The handle is recorded as owner, by which ReleaseRetired later finds the mappings to remove.
  addresses_.Map(address, contents.subspan(offset, size), handle);
  return HResult::Ok;
}

}  // namespace qor::host
