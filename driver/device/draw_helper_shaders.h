// The built-in shaders of the present filter.
#pragma once

#include <array>

#include "common/types.h"

namespace qor::draw_helper {

extern const std::array<u32, 65> kCornersShader;
extern const std::array<u32, 182> kEdgesShader;
extern const std::array<u32, 159> kWeightsShader;
extern const std::array<u32, 198> kResolveShader;
extern const std::array<u32, 89> kFinishShader;

}  // namespace qor::draw_helper
