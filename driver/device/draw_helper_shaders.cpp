#include "driver/device/draw_helper_shaders.h"

namespace qor::draw_helper {
namespace {

#include "generated/draw_helper_code.inc"

}  // namespace

const std::span<const u32> kCornersShader = kCornersCode;
const std::span<const u32> kEdgesShader = kEdgesCode;
const std::span<const u32> kWeightsShader = kWeightsCode;
const std::span<const u32> kResolveShader = kResolveCode;
const std::span<const u32> kFinishShader = kFinishCode;

}  // namespace qor::draw_helper
