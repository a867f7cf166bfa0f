// Operations on allocations that are shared with other devices, done through escapes and the main stream.
#pragma once

#include <span>

#include "driver/services/containers/ptr_queue.h"
#include "interface/result.h"

namespace qor {

class BlitClient;
class CoreDevice;
class GpuAllocation;
class Resource;

// The second is answered only where the driver maps GPU addresses itself.
struct AddressAnswer {
  u64 first = 0;
  u64 second = 0;
};

// Looks `answer.first` up, and replaces it.
HResult QueryAllocationAddressEscape(CoreDevice& device, AddressAnswer& answer);
// Before the allocation is destroyed.
HResult SendAllocationEscape(CoreDevice& device, const GpuAllocation& allocation);

// The resources that go with the records of a batch or a copy, one for each record and in order. An operation takes
// each from the front and puts it back at the end, so that the queue is as it was.
using ResourceRing = PtrQueue<Resource>;

// Of an allocation of memory that another device made: the resource is the ring's.
struct AllocationBatchRecord {
  u32 word = 0;
  u64 firstValue = 0;
  u64 secondValue = 0;
};

// Announces the first allocation of each record's resource, and stores in it the addresses that the kernel-mode
// driver gives the record's two values; only a wrapped allocation keeps them.
HResult BatchAllocationEscapes(CoreDevice& device, std::span<const AllocationBatchRecord> batch,
                               ResourceRing& resources);

// The reference rides with the next buffer that holds commands.
void ReferenceAllocationAndFlush(CoreDevice& device, GpuAllocation& allocation, u32 offset);
// Writes one dword.
HResult FillAllocationThenFlush(CoreDevice& device, GpuAllocation& allocation, u32 value, u32 offset);

// Of a resource to be shared with another device: where the answer about it goes (nowhere when null).
struct AllocationCopyRecord {
  AddressAnswer* answer = nullptr;
};

// Fails unless the first allocations of the records' resources, with those of their companions, fit the memory that is
// available. Then has the GPU read from each, which brings it into place, and asks where each lies: a resource with
// a companion is answered for by the companion. Empties the ring.
HResult CopyAllocationsWithEscape(CoreDevice& device, std::span<const AllocationCopyRecord> copy,
                                  ResourceRing& resources);

// Copies the resource's first subresource whole into its companion's, or with `fromCompanion` the other way, on the
// blit engines of the extra copy slot. The caller has checked that the companion has memory.
HResult CopyRegionBetweenResources(BlitClient& blits, Resource& resource, bool fromCompanion);

}  // namespace qor
