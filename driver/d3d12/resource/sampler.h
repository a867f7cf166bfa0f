// Sampler descriptors.
#pragma once

#include <array>

#include "interface/d3d12/root_signature.h"

namespace qor {

class HwlZuDevice;
struct ChipConfig;

using SamplerDescriptor = std::array<u32, 4>;

// A custom border colour goes into the device's palette.
SamplerDescriptor BuildSamplerDescriptor(HwlZuDevice& device, const ddi::SamplerDesc& desc);
SamplerDescriptor BuildStaticSampler(const ChipConfig& chip, const ddi::StaticSampler& desc);

}  // namespace qor
