// A buffer or texture as the hardware sees it: a layout, and the addresses at which it lies.
#pragma once

#include <vector>

#include "driver/d3d12/resource/view_format.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/formats/layout/resource_layout.h"
#include "interface/handles.h"

namespace qor {

struct SubresourceIndex {
  u32 mip = 0;
  u32 slice = 0;
  u32 plane = 0;  // 1 is stencil
};

// What the hardware layer records of a resource's making. A resource opened over another's records whose first
// subresource lies in rows one after another is of the second mode; one of no subresources has none.
enum class ResourceMode : u32 { None = 0, Mode1 = 1, Mode2 = 2 };

// The numbering of formats and number types that the hardware layer knows.
inline constexpr FormatClass kLastResourceFormatClass = FormatClass::B8G8R8X8;
inline constexpr NumberType kLastResourceNumberType = NumberType::None;

// The metadata surfaces of a resource, each with the word by which its clears tell its kind: the clear mask 1, the
// compression keys 4, the fragment mask by its sample count, and the hierarchical depth a word of flags.
enum class MetadataSurface : u8 { Compression, ClearMask, FragmentMask, HierDepth };
struct MetadataObject {
  MetadataSurface surface;
  u32 kindWord;

  bool operator==(const MetadataObject&) const = default;
};

class HwlZuResource {
 public:
  // InvalidArgument for a format class or number type outside the hardware layer's numbering.
  static Status CheckFormat(const LayoutDesc& desc);

  HwlZuResource(const ResourceLayout& layout, DxgiFormat format, GpuAddress address, GpuAddress metadataAddress)
      : layout_(layout), format_(format), address_(address), metadataAddress_(metadataAddress) {}

  const ResourceLayout& Layout() const { return layout_; }
  const LayoutDesc& Desc() const { return layout_.desc; }
  const MipLayout& Mip(u32 mip) const { return layout_.mips[mip]; }
  bool Has(LayoutFlag flag) const { return layout_.flags.Has(flag); }
  ResourceMode Mode() const;
  bool IsBuffer() const { return Desc().dimension == LayoutDimension::Buffer; }
  bool HasStencilPlane() const { return Desc().Has(LayoutDescFlag::StencilPlane); }
  // Unknown for a buffer, and for a resource that was opened.
  DxgiFormat Format() const { return format_; }

  // The runtime counts mip levels first, then array slices, then planes.
  SubresourceIndex Split(u32 subresource) const;

  GpuAddress Address() const { return address_; }
  GpuAddress Address(SubresourceIndex index) const;
  i32 TileIndex(SubresourceIndex index) const;
  // The level's mode in the core device's numbering, in which a mode of no number there is LinearAligned.
  DriverTileMode HardwareTileMode(u32 mip) const { return FromAddrTileMode(Mip(mip).tileMode); }
  GpuAddress MetadataAddress(const MetadataRegion& region) const { return metadataAddress_ + region.offset; }
  // Whether samplers read the level through its metadata: a level of a 2-D or 3-D mode in the core device's
  // numbering, of a resource whose layout lets them.
  bool IsReadCompressed(u32 mip) const;
  // A fast clear leaves its value in two dwords for each level, from which a bound target loads its clear registers:
  // the packed colour, or the stencil and then the depth.
  bool HasClearValues() const;
  GpuAddress ClearValueAddress(u32 mip) const;
  // In the order in which they are made: the compression keys first, then the clear and fragment masks, then the
  // hierarchical depth.
  std::vector<MetadataObject> MetadataObjects() const;

 private:
  ResourceLayout layout_;
  DxgiFormat format_;
  GpuAddress address_;
  GpuAddress metadataAddress_;
};

}  // namespace qor
