// Which metadata surfaces a resource gets, and where they lie. These are steps of ComputeResourceLayout.
#pragma once

#include "driver/formats/layout/resource_layout.h"

namespace qor {

// Both take the tile mode of the first mip level.
bool IsCompressionEligible(const ResourceLayout& layout, TileMode mode);
bool WantsReadableMetadata(const ResourceLayout& layout, TileMode mode);

Status ComputeMetadataLayouts(ResourceLayout& layout);
void PlaceMetadata(ResourceLayout& layout);

}  // namespace qor
