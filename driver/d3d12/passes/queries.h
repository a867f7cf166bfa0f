// Queries: what the GPU writes for each type, and how that becomes a result.
#pragma once

#include "interface/d3d12/commands.h"

namespace qor {

class HwlZuDevice;

// The bytes that one query takes in a heap; 0 for an unknown type.
u32 QueryHeapElementSize(const HwlZuDevice& device, ddi::QueryHeapType type);

}  // namespace qor
