// The two sides of a copy, and the copies between them on each kind of engine.
#pragma once

#include <optional>

#include "driver/d3d12/passes/programs.h"
#include "driver/d3d12/resource/hwl_resource.h"
#include "interface/d3d12/commands.h"

namespace qor {

class HwlZuCmdList;
enum class Predicated : bool;
class PassRecorder;

// A corner in a texture's level, or in rows that lie in a buffer. Coordinates count elements, which are texels or
// blocks; z is the depth in a volume and the slice in an array.
struct CopySide {
  static CopySide InRows(GpuAddress address, u32 elementBytes, u32 rowPitch = 0, u64 slicePitch = 0) {
    return {.address = address, .elementBytes = elementBytes, .rowPitch = rowPitch, .slicePitch = slicePitch};
  }
  static CopySide InTexture(const HwlZuResource& texture, SubresourceIndex index);

  CopySide Moved(u32 dx, u32 dy, u32 dz = 0) const;
  bool IsTiled() const { return texture && !IsLinear(texture->Mip(mip).tileMode); }
  // Linear memory whose elements lie in the order of the standard swizzle.
  bool IsSwizzled() const { return swizzle.has_value(); }
  bool IsMultisampled() const { return texture && texture->Desc().IsMultisampled(); }
  // Memory holds such depth as floats, and a footprint as 24-bit integers, unless the copy moves it as it is stored.
  bool IsDepth24() const;

  // These two are of a side that is neither tiled nor swizzled.
  GpuAddress Corner() const { return address + z * slicePitch + u64{y} * rowPitch + u64{x} * elementBytes; }
  bool IsOneRun(Extent3D size) const;

  const HwlZuResource* texture = nullptr;
  u32 mip = 0, plane = 0;
  GpuAddress address = 0;  // of slice 0
  u32 elementBytes = 1;
  u32 rowPitch = 0;
  u64 slicePitch = 0;
  u32 x = 0, y = 0, z = 0;
  std::optional<SwizzledTiles> swizzle;
  bool depthAsStored = false;
};

// Texels across and down an element.
u32 BlockExtentOf(FormatClass formatClass);
// Of one subresource, in elements.
Extent3D ElementExtentOf(const HwlZuResource& texture, u32 mip);

// The sides have elements of one size.
void CopyRegion(PassRecorder& passes, CopySide dst, CopySide src, Extent3D size);
void CopyResource(PassRecorder& passes, const HwlZuResource& dst, const HwlZuResource& src);

// What CopyRegion chooses between. Elements are powers of two here.
void CopyRegionByDispatch(PassRecorder& passes, const CopySide& dst, const CopySide& src, Extent3D size);
void CopyRegionOnCopyEngine(HwlZuCmdList& list, const CopySide& dst, const CopySide& src, Extent3D size,
                            Predicated predicated);

}  // namespace qor
