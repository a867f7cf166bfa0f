// Render-target and depth-stencil descriptors: a view, and the register values that bind it.
#pragma once

#include <cstring>

#include "driver/d3d12/resource/descriptors.h"

namespace qor {

class HwlZuDevice;

// A view without a resource binds nothing.
struct RenderTargetView {
  TargetView view;
  u32 base = 0, pitch = 0, slice = 0, sliceRange = 0, info = 0, attributes = 0;
  u32 farCorner = 0;
  u32 clearMaskBase = 0, clearMaskSlice = 0, fragmentMaskBase = 0, fragmentMaskSlice = 0;
  u32 compressionBase = 0, compressionControl = 0;
};
static_assert(sizeof(RenderTargetView) <= kRenderTargetViewSize);

struct DepthStencilView {
  TargetView view;
  u32 tiling = 0, depthInfo = 0, stencilInfo = 0, depthBase = 0, stencilBase = 0, size = 0, slice = 0;
  u32 sliceRange = 0, renderOverride2 = 0, renderControl = 0, biasFormat = 0;
  u32 farCorner = 0;
  u32 hierDepthBase = 0, hierDepthSurface = 0, hierStencilCompare[2] = {}, hierDepthPreload = 0;
};
static_assert(sizeof(DepthStencilView) <= kDepthStencilViewSize);

RenderTargetView BuildRenderTargetView(const HwlZuDevice& device, const TargetView& view);
// False on the chips that name the tiling of a depth view by an index, where the field cannot hold the surface's.
bool CanDescribeDepthTiling(const HwlZuDevice& device, const TargetView& view);
// What is drawn to the `uncompressed` planes is stored expanded.
DepthStencilView BuildDepthStencilView(const HwlZuDevice& device, const TargetView& view,
                                       Flags<ddi::DepthStencilPlane> uncompressed = {});

template <typename View>
View ReadDescriptor(ddi::CpuDescriptor descriptor) {
  View view;
  std::memcpy(&view, descriptor.address, sizeof view);
  return view;
}

}  // namespace qor
