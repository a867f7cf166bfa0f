// Operations on allocations that are shared with other devices, done through escapes and the main stream.
#pragma once

#include <span>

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

struct ForeignAllocation {
  GpuAllocation* allocation = nullptr;  // only a wrapped one keeps the answers
  u32 word = 0;
  u64 firstValue = 0;
  u64 secondValue = 0;
};

// Announces the allocations, and stores in each the addresses that the kernel-mode driver gives its two values.
HResult BatchAllocationEscapes(CoreDevice& device, std::span<const ForeignAllocation> batch);

// The reference rides with the next buffer that holds commands.
void ReferenceAllocationAndFlush(CoreDevice& device, GpuAllocation& allocation, u32 offset);
// Writes one dword.
HResult FillAllocationThenFlush(CoreDevice& device, GpuAllocation& allocation, u32 value, u32 offset);

struct ExportedAllocation {
  GpuAllocation* allocation = nullptr;
  GpuAllocation* companion = nullptr;  // if there is one, the answer is about it
  AddressAnswer answer;                // out
};

// Fails unless the allocations fit the memory that is available. Then has the GPU read from each, which brings it into
// place, and asks where that is.
HResult CopyAllocationsWithEscape(CoreDevice& device, std::span<ExportedAllocation> allocations);

// Copies the resource's first subresource whole into its companion's, or with `fromCompanion` the other way, on the
// blit engines of the extra copy slot. The caller has checked that the companion has memory.
HResult CopyRegionBetweenResources(BlitClient& blits, Resource& resource, bool fromCompanion);

}  // namespace qor
