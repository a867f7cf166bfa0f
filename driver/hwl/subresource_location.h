// Where a subresource's memory lies, as packets and descriptors name it.
#pragma once

#include "driver/device/subresource.h"
#include "driver/hwl/cmd_buffer.h"

namespace qor {

// `offset` bytes into the subresource, counted from the start of its allocation.
inline GpuLocation LocationIn(const Subresource& subresource, u64 offset = 0) {
  const GpuAllocation* allocation = subresource.Allocation();
  return {subresource.Allocation(), subresource.GpuAddress() - (allocation ? allocation->GetGpuAddress() : 0) + offset};
}

}  // namespace qor
