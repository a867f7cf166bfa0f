// The private heap as a surface-addressing library asks for it.
#pragma once

#include "driver/formats/addressing/surface_addressing.h"
#include "driver/front/heap_blocks.h"

namespace qor {

inline constexpr SurfaceAddressingCallbacks kAddressingMemory{
    .allocate = [](const SurfaceAddressingAllocRequest* request) { return DriverAlloc(request->bytes); },
    .free = [](const SurfaceAddressingFreeRequest* request) { DriverFree(request->block); },
};

}  // namespace qor
