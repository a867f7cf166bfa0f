// How a resource asks the surface-addressing library for one of its mip levels, and which tile mode it asks for.
#pragma once

#include "driver/formats/addressing/surface_records.h"
#include "driver/formats/layout/resource_layout.h"

namespace qor {

enum class Plane { Main, Stencil };

// The levels above 0 depend on the layout of level 0.
Status FillSurfaceRequest(const ResourceLayout& layout, u32 level, Plane plane, SurfaceInfoRequest& request);

}  // namespace qor
