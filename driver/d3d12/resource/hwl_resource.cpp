#include "driver/d3d12/resource/hwl_resource.h"

namespace qor {

SubresourceIndex HwlZuResource::Split(u32 subresource) const {
  const u32 perPlane = Desc().mipCount * Desc().arraySize;
  return {subresource % Desc().mipCount, subresource % perPlane / Desc().mipCount, subresource / perPlane};
}

GpuAddress HwlZuResource::Address(SubresourceIndex index) const {
  const MipLayout& mip = Mip(index.mip);
  if (index.plane == 1 && HasStencilPlane())
    return address_ + mip.secondPlaneOffset + index.slice * mip.secondPlaneSliceSize;
  return address_ + mip.offset + index.slice * mip.sliceSize;
}

i32 HwlZuResource::TileIndex(SubresourceIndex index) const {
  const MipLayout& mip = Mip(index.mip);
  return index.plane == 1 && HasStencilPlane() ? mip.secondPlaneTileIndex : mip.tileIndex;
}

bool HwlZuResource::IsReadCompressed(u32 mip) const {
  return Has(LayoutFlag::TextureCompatible) && IsMacroTiled(Mip(mip).tileMode);
}

}  // namespace qor
