// The handles and addresses by which driver, runtime and kernel-mode driver name each other's objects.
#pragma once

#include "common/types.h"

namespace qor {

// An object of the runtime: adapter, device, queue, resource, function table. The driver only hands it back.
using RuntimeHandle = void*;

// An allocation, synchronisation object or paging queue of the kernel-mode driver. 0 names nothing.
using KernelHandle = u32;

// A GPU context of the kernel-mode driver. 0 names nothing.
using ContextHandle = u64;

using GpuAddress = u64;

inline constexpr u32 kGpuPageSize = 4096;

}  // namespace qor
