// Describing an allocation to the kernel-mode driver, and the code tables that go with that.
#pragma once

#include "driver/memory/allocation_descriptor.h"

namespace qor {

class VidMemManager;

u32 AllocationPrivateDataSize(const VidMemManager& manager, const AllocationDescriptor& descriptor);

// False when the block is too small, the layout is invalid or none of the descriptor's segments is allowed.
[[nodiscard]] bool BuildAllocationPrivateData(const VidMemManager& manager, const AllocationDescriptor& descriptor,
                                              std::span<std::byte> block);

// Completes the block once the memory is mapped: its address, its mapped size and the descriptor's linked value.
void RecordGpuMapping(const AllocationDescriptor& descriptor, GpuAddress address, u64 size,
                      AllocationPrivateData& data);

// A priority class in the high nibble and a level within it in the low one.
u32 GetAllocationKindCode(const AllocationDescriptor& descriptor);
u32 ToAllocationPriority(u32 kindCode);

// Between the driver's tile modes and the kernel's codes. Modes 6 and 18 do not survive the round trip.
u32 ToKernelTileMode(u32 tileMode);
u32 ToTileMode(u32 kernelCode);

}  // namespace qor
