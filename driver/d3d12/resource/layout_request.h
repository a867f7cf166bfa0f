// Between the runtime's description of a resource and its layout in memory.
#pragma once

#include "driver/formats/layout/resource_layout.h"
#include "interface/d3d12/resource.h"

namespace qor {

class DdiAdapter;
struct DdiSettings;

// `flags` says what the description cannot: whether the resource is displayed, or reserved.
Status LayOutResource(const DdiAdapter& adapter, u32 gpu, const ddi::ResourceDesc& desc, Flags<LayoutDescFlag> flags,
                      ResourceLayout& layout);

// What the runtime is told about the swizzle. It passes that back when it creates the resource.
ddi::TextureLayout ReportedLayout(const DdiSettings& settings, const ddi::ResourceDesc& desc,
                                  const ResourceLayout& layout);

}  // namespace qor
