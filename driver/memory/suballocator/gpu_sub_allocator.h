// Hands out GPU address ranges from larger spaces, and has its owner commit their pages when they are first used.
#pragma once

#include "driver/memory/suballocator/range_heap.h"
#include "driver/services/lock.h"
#include "interface/handles.h"

namespace qor {

class SubAllocatorClient {
 public:
  // The page's entry for the page table; 0 on failure.
  virtual u64 CommitPage(GpuAddress page) = 0;
  virtual bool CommitBlock(KernelHandle block) = 0;
  virtual bool DecommitBlock(KernelHandle block) = 0;

 protected:
  ~SubAllocatorClient() = default;
};

struct SubAllocatorConfig {
  u32 granularity = kGpuPageSize;
  bool threadSafe = true;
  bool tracksBlocks = false;  // ranges are then freed in lists, never one by one
  u32 trackingMode = 0;       // 0: as a request asks; 1: never; more: always, with that many bits
  GpuAddress pageTableBase = 0;
  u64 pageSize = kGpuPageSize;
  u32 maxPages = 0;
};

// The users that still hold a range, a bit each. The range is free when the last has let go.
struct RangeTracking {
  u32 bits = 0;
};

struct SubAllocationRequest {
  u64 size = 0;
  u32 alignment = 0;
  bool granular = false;  // rounded to the sub-allocator's granularity, not to pages
  GpuAddress fixedAddress = 0;
  u32 trackingBits = 0;
  RangeHeap* heap = nullptr;  // null: the default one
};

struct SubAllocation {
  AddressRange range;
  RangeHeap* heap = nullptr;
  RangeTracking* tracking = nullptr;
};

// Addresses that its owner has backed with kernel allocations, each of which is committed once it is wholly in use.
struct AddressReservation {
  struct Block {
    AddressRange range;
    KernelHandle handle = 0;
    u32 value = 0;
    Vector<AddressRange> commits{};
    u64 committedBytes = 0;
    bool committed = false;
  };

  AddressRange range;
  Vector<Block> blocks;
};

class GpuSubAllocator {
 public:
  GpuSubAllocator(SubAllocatorClient& client, const SubAllocatorConfig& config)
      : client_(client), config_(config), lock_(config.threadSafe) {}

  RangeHeap& DefaultHeap() { return defaultHeap_; }

  RangeStatus Allocate(const SubAllocationRequest& request, SubAllocation& result);
  RangeStatus Free(const SubAllocation& allocation, u32 trackingBits = 0);
  // Goes on after a failure, and empties the list.
  RangeStatus FreeList(Vector<SubAllocation>& allocations);

  RangeStatus FindBlock(const AddressReservation& reservation, KernelHandle handle, u32& value);
  RangeStatus CommitRange(AddressReservation& reservation, AddressRange range);
  RangeStatus DecommitRange(AddressReservation& reservation, AddressRange range);

 private:
  RangeStatus Place(const SubAllocationRequest& request, RangeHeap& heap, AddressRange& range) const;
  RangeStatus CommitPages(AddressRange range);
  u32 TrackingBitsFor(u32 requested) const;

  SubAllocatorClient& client_;
  const SubAllocatorConfig config_;
  CheckedLock lock_;
  RangeHeap defaultHeap_;
  Vector<u64> pageTable_;
};

}  // namespace qor
