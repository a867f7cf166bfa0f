// Sizes and places the clear mask, fragment mask, compression and hierarchical-depth surfaces of a resource.
#include "driver/formats/layout/metadata_layout.h"

#include <algorithm>

#include "common/bits.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum LayoutDescFlag;

constexpr u32 kClearValueBytes = 128;  // Room behind a surface for the values of its fast clears.
constexpr u64 kMaxFixedBlockPixels = 1u << 20;

Flags<LayoutFlag> ChooseMetadata(const ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  if (desc.flags.HasAll(DepthStencil | AllowHierDepth)) return LayoutFlag::HierDepth;

  const bool compression = IsCompressionEligible(layout, layout.baseTileMode);
  const bool masks = desc.flags.HasAll(AllowColorMetadata | RenderTarget) &&
                     IsOneOf(desc.dimension, LayoutDimension::Texture1D, LayoutDimension::Texture2D) &&
                     desc.arraySize == 1 && desc.tiling != TilingKind::RowMajor &&
                     (desc.IsMultisampled() || desc.BitsPerElement() <= 64);
  Flags<LayoutFlag> chosen;
  chosen.Set(LayoutFlag::Compression, compression);
  chosen.Set(LayoutFlag::FragmentMask, masks && desc.IsMultisampled());
  chosen.Set(LayoutFlag::ClearMask, masks && (desc.IsMultisampled() || !compression));
  return chosen;
}

MetadataParent ParentOf(const ResourceLayout& layout, const MipLayout& mip) {
  return {.pitch = mip.pitch,
          .height = mip.alignedHeight,
          .slices = layout.desc.dimension == LayoutDimension::Texture3D ? mip.depth : layout.desc.arraySize,
          .tiling = {.tileIndex = mip.tileIndex, .macroModeIndex = mip.macroModeIndex}};
}

template <typename Result>
MetadataRegion RegionOf(const Result& result) {
  return {.alignment = result.baseAlignment, .size = result.surfaceSize, .sliceSize = result.sliceSize};
}

AddrResult ComputeClearMask(const ResourceLayout& layout, MipLayout& mip) {
  const bool readable = layout.desc.IsMultisampled() && WantsReadableMetadata(layout, layout.baseTileMode);
  MetadataInfoResult result;
  QOR_TRY(layout.context->library->ComputeClearMaskInfo({.parent = ParentOf(layout, mip), .alignToBanks = readable},
                                                        result));
  mip.clearMask = {RegionOf(result), result.blockMax};
  return AddrResult::Ok;
}

AddrResult ComputeFragmentMask(const ResourceLayout& layout, MipLayout& mip) {
  const FragmentMaskInfoRequest request{.tileMode = mip.tileMode,
                                        .width = mip.pitch,
                                        .height = mip.alignedHeight,
                                        .slices = ParentOf(layout, mip).slices,
                                        .samples = 1u << layout.log2CoverageSamples,
                                        .fragments = 1u << layout.log2Fragments};
  FragmentMaskInfoResult result;
  QOR_TRY(layout.context->library->ComputeFragmentMaskInfo(request, result));
  mip.fragmentMask = {RegionOf(result),
                      result.pitch * result.height / kMicroTileElements - 1,
                      Log2(result.tileInfo.bankHeight),
                      result.tileIndex,
                      result.bitsPerElement,
                      result.pitch,
                      result.height,
                      result.samples};
  return AddrResult::Ok;
}

AddrResult ComputeCompression(const ResourceLayout& layout, MipLayout& mip) {
  const u32 arraySize = layout.desc.arraySize;
  const MipLayout& tiled = IsPastMicroTiled(mip.tileMode) ? mip : layout.mips[0];
  const CompressedColorInfoRequest request{
      .bitsPerElement = layout.desc.BitsPerElement(),
      .samples = layout.desc.sampleCount,
      .surfaceSize = mip.sliceSize * arraySize + mip.tailBytes,
      .tiling = {tiled.tileMode, layout.tileInfo, tiled.tileIndex, tiled.macroModeIndex}};
  CompressedColorInfoResult result;
  QOR_TRY(layout.context->library->ComputeCompressedColorInfo(request, result));
  // The keys of a slice follow those of the slice before it; only the end of the surface is padded.
  mip.compression = {{.alignment = result.baseAlignment,
                      .size = result.surfaceSize,
                      .sliceSize = mip.sliceSize / kColorBytesPerCompressionByte},
                     result.fastClearSize,
                     result.sizeIsAligned};
  return AddrResult::Ok;
}

AddrResult ComputeHierDepth(const ResourceLayout& layout, MipLayout& mip) {
  MetadataInfoRequest request{.parent = ParentOf(layout, mip),
                              .alignToBanks = layout.flags.Has(LayoutFlag::TextureCompatible)};
  request.parent.fixedBlock = u64{mip.pitch} * mip.alignedHeight <= kMaxFixedBlockPixels;
  MetadataInfoResult result;
  QOR_TRY(layout.context->library->ComputeHierDepthInfo(request, result));
  mip.hierDepth = {RegionOf(result), request.parent.fixedBlock};
  return AddrResult::Ok;
}

// Without a library the sub-records stay zero.
AddrResult ComputeMipMetadata(const ResourceLayout& layout, MipLayout& mip) {
  if (!layout.context->library) return AddrResult::Ok;
  if (layout.flags.Has(LayoutFlag::HierDepth)) QOR_TRY(ComputeHierDepth(layout, mip));
  if (layout.flags.Has(LayoutFlag::Compression)) QOR_TRY(ComputeCompression(layout, mip));
  if (layout.flags.Has(LayoutFlag::FragmentMask)) QOR_TRY(ComputeFragmentMask(layout, mip));
  if (layout.flags.Has(LayoutFlag::ClearMask)) QOR_TRY(ComputeClearMask(layout, mip));
  return AddrResult::Ok;
}

template <typename Region>
void AppendSurface(ResourceLayout& layout, LayoutFlag surface, Region MipLayout::*member, bool withClearValues) {
  if (!layout.flags.Has(surface) || layout.Mips().empty()) return;
  // A surface that no library sized has no alignment of its own.
  const u32 alignment = std::max((layout.mips[0].*member).alignment, 1u);
  u64 offset = AlignUp(layout.metadataSize, alignment);
  for (MipLayout& mip : layout.Mips()) {
    (mip.*member).offset = offset;
    offset += (mip.*member).size;
  }
  layout.metadataSize = withClearValues ? AlignUp(offset, sizeof(u32)) + kClearValueBytes : offset;
  layout.metadataAlignment = std::max(layout.metadataAlignment, alignment);
}

}  // namespace

bool IsCompressionEligible(const ResourceLayout& layout, TileMode mode) {
  const LayoutDesc& desc = layout.desc;
  return layout.context->caps.flags.Has(SurfaceCap::CompressedColor) && IsPastMicroTiled(mode) &&
         desc.flags.HasAll(AllowColorMetadata | AllowCompression | RenderTarget) &&
         !desc.flags.HasAny(Primary | AlwaysMacroTiled | DepthStencil) && desc.tiling != TilingKind::RowMajor &&
         !(desc.IsMultisampled() && desc.BitsPerElement() == 8);
}

bool WantsReadableMetadata(const ResourceLayout& layout, TileMode mode) {
  return layout.context->caps.flags.Has(SurfaceCap::CompressedColor) && IsPastMicroTiled(mode) &&
         layout.desc.flags.HasAll(ShaderResource | ReadableMetadata);
}

Status ComputeMetadataLayouts(ResourceLayout& layout) {
  layout.flags |= ChooseMetadata(layout);
  // A compute program's stores would leave a hierarchical-depth surface behind them.
  layout.flags.Set(LayoutFlag::ComputeDepthClears,
                   layout.desc.flags.Has(DepthStencil) && !layout.flags.Has(LayoutFlag::HierDepth));
  for (MipLayout& mip : layout.Mips()) {
    if (ComputeMipMetadata(layout, mip) != AddrResult::Ok) return Status::Failed;
  }
  return Status::Ok;
}

void PlaceMetadata(ResourceLayout& layout) {
  layout.metadataSize = 0;
  layout.metadataAlignment = 1;
  AppendSurface(layout, LayoutFlag::ClearMask, &MipLayout::clearMask, !layout.flags.Has(LayoutFlag::Compression));
  AppendSurface(layout, LayoutFlag::FragmentMask, &MipLayout::fragmentMask, false);
  AppendSurface(layout, LayoutFlag::Compression, &MipLayout::compression, true);
  AppendSurface(layout, LayoutFlag::HierDepth, &MipLayout::hierDepth, true);
  layout.metadataSize = AlignUp(layout.metadataSize, layout.metadataAlignment);
}

}  // namespace qor
