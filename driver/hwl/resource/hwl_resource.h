// The hardware layer's resources on the layered road. Their subresources are laid out linearly, row after aligned
// row, which both the GPU and the CPU read as they are.
#pragma once

#include "driver/device/resource.h"

namespace qor {

class HwlSubresource final : public Subresource {
 public:
  using Subresource::Subresource;
};

class HwlResource final : public Resource {
 public:
  using Resource::Resource;

  HResult ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) override;
  Subresource* NewSubresource(SubresourceLayout& layout, u32 position) override;
};

}  // namespace qor
