// The built-in shaders of the present filter, as shader-model-5 token streams from the version token on. Their sources
// are in programs/; after changing one, run tools/compile-pass-programs.
#pragma once

#include <span>

#include "common/types.h"

namespace qor::draw_helper {

extern const std::span<const u32> kCornersShader;
extern const std::span<const u32> kEdgesShader;
extern const std::span<const u32> kWeightsShader;
extern const std::span<const u32> kResolveShader;
extern const std::span<const u32> kFinishShader;

}  // namespace qor::draw_helper
