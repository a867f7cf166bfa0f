// Requests of the resources that the tests make.
#pragma once

#include "driver/device/resource_desc.h"

namespace qor::test {

// The request of a resource of one level, one slice and one sample; the caller sets what else it needs. The request
// points at `size`, which must outlive it.
inline ResourceCreateRequest OneLevelRequest(const MipSize& size, ResourceDimension dimension, Flags<BindFlag> binds,
                                             DxgiFormat format = DxgiFormat::Unknown,
                                             ResourceUsage usage = ResourceUsage::Default) {
  ResourceCreateRequest request{};
  request.mipSizes = &size;
  request.dimension = dimension;
  request.usage = ToUnderlying(usage);
  request.bindFlags = binds;
  request.mipLevels = request.arraySize = request.sampleCount = 1;
  request.format = format;
  return request;
}
ResourceCreateRequest OneLevelRequest(const MipSize&& size, ResourceDimension, Flags<BindFlag>, DxgiFormat = {},
                                      ResourceUsage = {}) = delete;

// The request of a primary that the display shows unrotated, one level that shaders read and draw to. The request
// points into this record, which therefore neither moves nor copies.
struct PrimaryRequest {
  PrimaryRequest(u32 width, u32 height, DxgiFormat format)
      : size{width, height, 1, width, height, 1},
        display{.width = width, .height = height, .format = format, .rotation = kIdentityRotation},
        request(OneLevelRequest(size, ResourceDimension::Texture2D,
                                BindFlag::ShaderResource | BindFlag::RenderTarget | BindFlag::Present, format)) {
    request.primary = &display;
  }
  PrimaryRequest(const PrimaryRequest&) = delete;
  PrimaryRequest& operator=(const PrimaryRequest&) = delete;

  MipSize size;
  PrimaryDesc display;
  ResourceCreateRequest request;
};

}  // namespace qor::test
