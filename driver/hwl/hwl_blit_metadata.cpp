// The blit library's passes over a subresource's metadata.
#include "driver/blit/core/blit_format.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/resource/hwl_resource.h"

namespace qor {
namespace {

// Both leaves the switch and takes the full mask, as would a value with no case of its own, so a
// new enumerator expands every plane until it gets a case.
u32 PlaneMaskOf(ExpandPlanes planes) {
  constexpr u32 kDepthPlane = 1, kStencilPlane = 2;
  switch (planes) {
    case ExpandPlanes::Depth: return kDepthPlane;
    case ExpandPlanes::Stencil: return kStencilPlane;
    case ExpandPlanes::Both: break;
  }
  return kAllChannels;
}

}  // namespace

BlitResult HwlBlitClient::ExpandSubresource(Subresource& subresource, ExpandPlanes planes) {
  const Resource& resource = subresource.Owner();
  // The planes count for a depth-stencil resource alone: any other takes the automatic mode with
  // the full mask, whatever the caller named.
  const bool depth = resource.HasBind(BindFlag::DepthStencil);
  BlitDecompressRequest request{.flags = BlitDecompressFlag::InPlace,
                                .mode = depth ? BlitDecompressMode::ExpandDepth : BlitDecompressMode::Automatic,
                                .surface = DescribeSurface(subresource),
                                .planeMask = depth ? PlaneMaskOf(planes) : kAllChannels};
  // The count comes from the described surface, so the request must be filled first. A subresource
  // that is no volume takes one pass, at slice offset 0.
  const u32 slices = resource.Desc().dimension == ResourceDimension::Texture3D ? request.surface.depth : 1;
  for (u32 slice = 0; slice < slices; ++slice) {
    request.surface.sliceOffset = slice;
    // The first failure ends the walk; the slices before it stay expanded.
    if (const BlitResult result = RunSurfaceDecompress(request); result != BlitResult::Ok) return result;
  }
  return BlitResult::Ok;
}

// What the colour block wrote through the fragment mask, written into the samples.
BlitResult HwlBlitClient::ExpandSlices(Subresource& subresource) {
  // The mode does not depend on the bind flags here, and the plane mask stays at the request's
  // default.
  BlitDecompressRequest request{.flags = BlitDecompressFlag::InPlace,
                                .mode = BlitDecompressMode::ExpandMetadata,
                                .surface = DescribeSurface(subresource)};
  const u32 slices = subresource.Owner().Desc().dimension == ResourceDimension::Texture3D ? request.surface.depth : 1;
  for (u32 slice = 0; slice < slices; ++slice) {
    request.surface.sliceOffset = slice;
    if (const BlitResult result = RunSurfaceDecompress(request); result != BlitResult::Ok) return result;
  }
  return BlitResult::Ok;
}

}  // namespace qor
