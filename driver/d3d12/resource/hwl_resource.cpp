/*
 * Answers questions about a laid-out resource from its stored layout and two base addresses, one
 * for the surface and one for its metadata. Split turns the runtime's flat subresource number into
 * level, slice and plane, which Address and TileIndex resolve to a place and a tile index. The
 * rest tells which metadata the resource has and where fast clears leave their values. Indices are
 * not checked here, so callers must pass ones that the layout has.
 */
#include "driver/d3d12/resource/hwl_resource.h"

#include "common/bits.h"
#include "common/one_of.h"

namespace qor {
namespace {

constexpr u32 kClearMaskKind = 1, kCompressionKind = 4;
// The hierarchical depth's flag: a format of a stencil plane beside its depth.
constexpr BitField kHierDepthOfStencilFormat{0};

u32 FragmentMaskKindOf(u32 sampleCount) {
  constexpr u32 kTwoSamples = 13, kFourSamples = 16, kEightSamples = 17, kOtherSamples = 6;
  switch (sampleCount) {
    case 2: return kTwoSamples;
    case 4: return kFourSamples;
    case 8: return kEightSamples;
    default: return kOtherSamples;
  }
}

}  // namespace

Status HwlZuResource::CheckFormat(const LayoutDesc& desc) {
  // Both tests are upper bounds on the enumerators' values, so they hold only while the
  // enumerations keep the hardware layer's order.
  const bool known = desc.formatClass <= kLastResourceFormatClass && desc.numberType <= kLastResourceNumberType;
  return known ? Status::Ok : Status::InvalidArgument;
}

ResourceMode HwlZuResource::Mode() const {
  // This comes first because the tile mode below is read from level 0, which a resource without
  // subresources does not have.
  if (layout_.subresourceCount == 0) return ResourceMode::None;
  const bool isOpened = Desc().Has(LayoutDescFlag::FromPrivateData);
  return isOpened && HardwareTileMode(0) <= DriverTileMode::LinearAligned ? ResourceMode::Mode2 : ResourceMode::Mode1;
}

SubresourceIndex HwlZuResource::Split(u32 subresource) const {
  const u32 perPlane = Desc().mipCount * Desc().arraySize;
  // With 4 levels and 3 slices a plane has 12 subresources, so 18 is level 2, slice 1, plane 1: 12
  // + 1 * 4 + 2.
  return {subresource % Desc().mipCount, subresource % perPlane / Desc().mipCount, subresource / perPlane};
}

// Where the planes lie slice by slice, a slice of either plane is followed by the same slice of the other.
GpuAddress HwlZuResource::Address(SubresourceIndex index) const {
  const MipLayout& mip = Mip(index.mip);
  const bool isStencil = index.plane == 1 && HasStencilPlane();
  const bool planesInterleave = HasStencilPlane() && Desc().Has(LayoutDescFlag::SinglePlane);
  // With slices of 4096 and 1024 bytes, interleaved planes step by 5120 in either plane, so slice
  // 2 lies 10240 past its plane's offset. Plane 1 of a resource without stencil is treated as the
  // main plane.
  const u64 sliceStride = planesInterleave ? mip.sliceSize + mip.secondPlaneSliceSize
                          : isStencil      ? mip.secondPlaneSliceSize
                                           : mip.sliceSize;
  return address_ + (isStencil ? mip.secondPlaneOffset : mip.offset) + index.slice * sliceStride;
}

i32 HwlZuResource::TileIndex(SubresourceIndex index) const {
  const MipLayout& mip = Mip(index.mip);
  return index.plane == 1 && HasStencilPlane() ? mip.secondPlaneTileIndex : mip.tileIndex;
}

bool HwlZuResource::IsReadCompressed(u32 mip) const {
  return Has(LayoutFlag::TextureCompatible) && HardwareTileMode(mip) >= DriverTileMode::Thin2D;
}

// A clear mask without compression keys leaves its value in memory only on a resource of several levels.
bool HwlZuResource::HasClearValues() const {
  constexpr u32 kClearValueBits = 64;
  if (Has(LayoutFlag::HierDepth)) return true;
  // The two dwords kept for each level hold 64 bits, so a colour of 128 bits has no room there.
  // Depth has already been accepted above.
  if (Desc().BitsPerElement() > kClearValueBits) return false;
  return Has(LayoutFlag::Compression) || (Has(LayoutFlag::ClearMask) && Desc().mipCount > 1);
}

// The values lie behind the last level of the surface that fast clears write.
GpuAddress HwlZuResource::ClearValueAddress(u32 mip) const {
  // Call this only where HasClearValues is true, since the last choice takes the clear mask for
  // granted. If the region ends at 0x1002, the values start at 0x1004 and those of level 2 lie at
  // 0x1014.
  const MipLayout& last = layout_.Mips().back();
  const auto end = [&](const MetadataRegion& region) { return MetadataAddress(region) + region.size; };
  const GpuAddress values = Has(LayoutFlag::HierDepth)     ? end(last.hierDepth)
                            : Has(LayoutFlag::Compression) ? end(last.compression)
                                                           : end(last.clearMask);
  return AlignUp(values, sizeof(u32)) + mip * sizeof(u64);
}

std::vector<MetadataObject> HwlZuResource::MetadataObjects() const {
  using enum MetadataSurface;
  // The test is on the format class, not on the stencil plane's flag, and it decides bit 0 of the
  // hierarchical depth's word.
  const bool stencilFormat = IsOneOf(Desc().formatClass, FormatClass::D16S8, FormatClass::D32S8, FormatClass::D32S8X24);
  std::vector<MetadataObject> objects;
  if (Has(LayoutFlag::Compression)) objects.push_back({Compression, kCompressionKind});
  if (Has(LayoutFlag::ClearMask)) objects.push_back({ClearMask, kClearMaskKind});
  if (Has(LayoutFlag::FragmentMask)) objects.push_back({FragmentMask, FragmentMaskKindOf(Desc().sampleCount)});
  if (Has(LayoutFlag::HierDepth)) objects.push_back({HierDepth, kHierDepthOfStencilFormat(u32{stencilFormat})});
  return objects;
}

}  // namespace qor
