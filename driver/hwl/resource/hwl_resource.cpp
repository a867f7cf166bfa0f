#include "driver/hwl/resource/hwl_resource.h"

#include "driver/device/surface_addressing_client.h"
#include "driver/formats/format_table.h"
#include "driver/front/ddi_device.h"
#include "driver/hwl/hwl_device.h"

namespace qor {
namespace {

// Buffers have no format: their elements are bytes.
constexpr u32 kBufferBitsPerElement = 8;

}  // namespace

HResult HwlResource::ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) {
  const FormatInfo& format = Device().Device().Formats()[Desc().format];
  const bool blocks = format.Has(FormatFlag::BlockCompressed);
  const u32 bits = Desc().dimension == ResourceDimension::Buffer || format.bitsPerElement < 8 ? kBufferBitsPerElement
                                                                                              : format.bitsPerElement;
  const u32 width = blocks ? DivRoundUp(request.width, 4u) : request.width;
  const u32 height = blocks ? DivRoundUp(request.height, 4u) : request.height;
  SimpleSurfaceRequest surface{.bitsPerElement = bits,
                               .width = std::max(width, 1u),
                               .height = std::max(height, 1u),
                               .tileMode = DriverTileMode::LinearAligned};
  if (Device().Addressing().ComputeSurfaceInfo(surface) != AddrResult::Ok) return HResult::Fail;
  layout.pitch = surface.pitch;
  layout.rowPitch = surface.pitch * (bits / 8);
  layout.alignedHeight = AlignUp(surface.height, std::max(surface.heightAlignment, 1u));
  layout.depth = std::max(request.depth, 1u);
  layout.sliceSize = u64(layout.rowPitch) * layout.alignedHeight;
  layout.size = layout.sliceSize * layout.depth;
  layout.alignment = std::max(surface.baseAlignment, 256u);
  layout.tileMode = ToUnderlying(DriverTileMode::LinearAligned);
  return HResult::Ok;
}

Subresource* HwlResource::NewSubresource(SubresourceLayout& layout, u32 position) {
  return New<HwlSubresource>(Device(), *this, layout, position);
}

HResult HwlDevice::ConstructResource(ResourceDesc& desc, bool ownsDesc, Resource*& resource) {
  resource = New<HwlResource>(this, desc, ownsDesc);
  return resource ? HResult::Ok : HResult::OutOfMemory;
}

}  // namespace qor
