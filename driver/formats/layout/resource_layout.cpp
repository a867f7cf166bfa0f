// Lays out the mip levels and planes of a resource.
#include "driver/formats/layout/resource_layout.h"

#include <algorithm>
#include <limits>

#include "common/bits.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "driver/formats/layout/metadata_layout.h"
#include "driver/formats/layout/surface_request.h"
#include "driver/formats/sample_pattern.h"
#include "interface/result.h"

namespace qor {
namespace {

constexpr u32 kBufferAlignment = 256;
constexpr u32 kSecondEquationShift = 7;

struct Extent {
  u32 width = 1;
  u32 height = 1;
  u32 depth = 1;
};

Status AskLibrary(const ResourceLayout& layout, const SurfaceInfoRequest& request, SurfaceInfoResult& result) {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(layout.context->library.get());
  result = {};
  return library && library->ComputeSurfaceInfo(request, result) == AddrResult::Ok ? Status::Ok : Status::Failed;
}

void ComputeExtents(ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  layout.subresourceCount = desc.arraySize * desc.mipCount;
  for (u32 level = 0; level < std::max(1u, desc.mipCount); ++level) {
    layout.mips[level] = {.width = std::max<u64>(1, desc.width >> level),
                          .height = std::max(1u, desc.height >> level),
                          .depth = std::max(1u, desc.depth >> level),
                          .extraTileWord = layout.mips[level].extraTileWord};
  }
  const SamplePattern pattern = SamplePatternOf(desc.sampleCount, desc.sampleQuality);
  layout.log2CoverageSamples = pattern.log2CoverageSamples;
  layout.log2Fragments = desc.Has(LayoutDescFlag::DepthStencil) ? pattern.log2DepthSamples : pattern.log2Fragments;
}

// Lets the library choose the shape of the macro tiles, which all mip levels then share.
Status ChooseBaseTiling(ResourceLayout& layout) {
  SurfaceInfoRequest request;
  SurfaceInfoResult result;
  QOR_TRY(FillSurfaceRequest(layout, 0, Plane::Main, request));
  QOR_TRY(AskLibrary(layout, request, result));
  layout.flags.Set(LayoutFlag::TextureCompatible, result.textureCompatible);
  layout.tileInfo = result.tileInfo;
  if (!ToRegisterCodes(result.tileInfo, layout.codes.tile)) return Status::Failed;
  layout.codes.microType = result.microType;
  layout.codes.secondPlaneTileSplit = layout.codes.tile.tileSplit;
  if (!layout.desc.Has(LayoutDescFlag::StencilPlane)) return Status::Ok;

  QOR_TRY(FillSurfaceRequest(layout, 0, Plane::Stencil, request));
  if (request.flags.Has(SurfaceFlag::TextureCompatible)) request.tileIndex = result.tileIndex;
  QOR_TRY(AskLibrary(layout, request, result));
  TileInfoCodes stencilCodes;
  if (!ToRegisterCodes(result.tileInfo, stencilCodes)) return Status::Failed;
  layout.codes.secondPlaneTileSplit = stencilCodes.tileSplit;
  layout.flags.Set(LayoutFlag::PlanesShareTileInfo, result.tileInfo == layout.tileInfo);
  return Status::Ok;
}

// A surface that does not fill one macro tile is better off with micro tiles.
Status RetryWithOneLevelTiling(const ResourceLayout& layout, SurfaceInfoRequest request, SurfaceInfoResult& result) {
  const TileMode mode = result.tileMode;
  if (!IsMacroTiled(mode) || IsPaged(mode) || SwizzlesPipes(mode)) return Status::Ok;
  if (layout.desc.tiling == TilingKind::UndefinedSwizzle64K || layout.desc.IsMultisampled()) return Status::Ok;
  if (request.width >= result.pitchAlignment && request.height >= result.heightAlignment) return Status::Ok;
  request.tileMode = IsThick(mode) ? TileMode::Thick1D : TileMode::Thin1D;
  request.microType = result.microType;
  return AskLibrary(layout, request, result);
}

void StoreMip(const ResourceLayout& layout, const SurfaceInfoResult& result, MipLayout& mip) {
  const bool linearEquation = layout.context->caps.flags.Has(SurfaceCap::AddressEquations) && IsLinear(result.tileMode);
  mip.pitch = result.pixelPitch;
  mip.alignedHeight = result.pixelHeight;
  mip.alignedDepth = layout.desc.dimension == LayoutDimension::Texture3D ? result.slices : 1;
  mip.rowPitch = result.bitsPerElement / 8 * result.pitch;
  mip.sliceSize2D = u64{mip.rowPitch} * result.height;
  mip.sliceSize = result.sliceSize;
  mip.tailBytes = result.surfaceSize - layout.desc.arraySize * result.sliceSize;
  mip.baseAlignment = result.baseAlignment;
  if (layout.desc.formatClass == FormatClass::NoFormat)
    mip.baseAlignment = std::max(mip.baseAlignment, kBufferAlignment);
  mip.tileMode = result.tileMode;
  mip.tileIndex = result.tileIndex;
  mip.macroModeIndex = result.macroModeIndex;
  mip.equationIndex = linearEquation ? kLinearEquation : result.equationIndex;
}

Status ComputeMipSurface(ResourceLayout& layout, u32 level, Plane plane) {
  SurfaceInfoRequest request;
  SurfaceInfoResult result;
  QOR_TRY(FillSurfaceRequest(layout, level, plane, request));
  request.tileInfo = layout.tileInfo;
  // The stencil plane is addressed with the depth plane's tiling, even where that came from the retry.
  if (plane == Plane::Stencil && IsMicroTiled(layout.mips[level].tileMode)) {
    request.tileMode = layout.mips[level].tileMode;
  }
  QOR_TRY(AskLibrary(layout, request, result));

  MipLayout& mip = layout.mips[level];
  if (plane == Plane::Stencil) {
    mip.secondPlaneSliceSize = result.sliceSize;
    mip.secondPlaneTileIndex = result.tileIndex;
    return Status::Ok;
  }
  if (level == 0) {
    QOR_TRY(RetryWithOneLevelTiling(layout, request, result));
    layout.flags.Set(LayoutFlag::TextureCompatible, result.textureCompatible);
    layout.baseTileMode = result.tileMode;
    layout.pitchAlignment = result.pitchAlignment;
    layout.heightAlignment = result.heightAlignment;
  }
  StoreMip(layout, result, mip);
  return Status::Ok;
}

// An application that addresses a resource itself is told two equations, so the levels may not need more.
Status PairEquations(ResourceLayout& layout) {
  const i32 first = layout.Mips().empty() ? kNoEquation : layout.mips[0].equationIndex;
  i32 second = first;
  for (const MipLayout& mip : layout.Mips()) {
    if (mip.equationIndex == first || mip.equationIndex == second) continue;
    if (second != first) return Status::Failed;
    second = mip.equationIndex;
  }
  layout.equationPair = first < 0 ? first : first | second << kSecondEquationShift;
  return Status::Ok;
}

Status ComputeMipLayouts(ResourceLayout& layout) {
  for (u32 level = 0; level < layout.desc.mipCount; ++level) {
    QOR_TRY(ComputeMipSurface(layout, level, Plane::Main));
    if (layout.desc.Has(LayoutDescFlag::StencilPlane)) QOR_TRY(ComputeMipSurface(layout, level, Plane::Stencil));
  }
  return PairEquations(layout);
}

Status ApplyExplicitPitch(ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  MipLayout& mip = layout.mips[0];
  mip.baseAlignment = kTilePageBytes;
  if (mip.rowPitch == desc.explicitRowPitch && mip.sliceSize2D == desc.explicitSize) return Status::Ok;

  const u32 elementBytes = desc.BitsPerElement() / 8;
  if (elementBytes == 0 || desc.explicitRowPitch == 0) return Status::InvalidArgument;
  layout.flags |= LayoutFlag::ExplicitPitch;
  mip.rowPitch = desc.explicitRowPitch;
  mip.sliceSize = mip.sliceSize2D = desc.explicitSize;
  mip.pitch = desc.explicitRowPitch / elementBytes;
  mip.alignedHeight = u32(desc.explicitSize / desc.explicitRowPitch);
  return Status::Ok;
}

void ApplyStandardSwizzle(ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  MipLayout& mip = layout.mips[0];
  u32 elementBytes = desc.BitsPerElement() / 8;
  Extent elements{u32(mip.width), mip.height, mip.depth};
  if (IsBlockCompressed(desc.formatClass)) {
    elements.width = DivRoundUp(elements.width, kCompressedBlockSize);
    elements.height = DivRoundUp(elements.height, kCompressedBlockSize);
  } else if (IsPixelPairClass(desc.formatClass)) {
    elementBytes *= 2;
    elements.width = DivRoundUp(elements.width, 2);
    layout.flags |= LayoutFlag::PixelPairElements;
  }
  const SwizzleTileExtent tile = StandardSwizzleTile(desc.dimension, elementBytes);
  layout.flags |= LayoutFlag::StandardSwizzle;
  mip.baseAlignment = kTilePageBytes;
  mip.pitch = AlignUp(elements.width, tile.width);
  mip.alignedHeight = AlignUp(elements.height, tile.height);
  mip.alignedDepth = AlignUp(elements.depth, tile.depth);
  mip.rowPitch = mip.pitch * elementBytes;
  mip.sliceSize2D = u64{mip.rowPitch} * mip.alignedHeight;
  mip.sliceSize = mip.sliceSize2D * mip.alignedDepth;
}

Extent ComputeTileShape(const ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  if (desc.dimension == LayoutDimension::Buffer) return {kTilePageBytes, 1};
  const u32 blockSize = IsBlockCompressed(desc.formatClass) ? kCompressedBlockSize : 1;
  const u32 log2Samples = Log2(desc.sampleCount);
  return {std::max(1u, layout.pitchAlignment) * blockSize << (log2Samples + 1) / 2,
          std::max(1u, layout.heightAlignment) * blockSize << log2Samples / 2};
}

// A tile that an application maps is one page of memory, so the base level's macro tile must be one page as well: a
// larger one would spread the texels of one mapped tile over pages that it does not map.
bool MacroTileIsOnePage(const ResourceLayout& layout, Extent tile) {
  if (layout.desc.dimension == LayoutDimension::Buffer) return true;
  const MipLayout& base = layout.mips[0];
  const u32 blockSize = IsBlockCompressed(layout.desc.formatClass) ? kCompressedBlockSize : 1;
  const u32 pitchInElements = base.pitch / blockSize;
  if (pitchInElements == 0) return false;
  const u64 elementBytes = base.rowPitch / pitchInElements;
  return u64{tile.width / blockSize} * (tile.height / blockSize) * elementBytes == kTilePageBytes;
}

// A depth surface whose macro tile is larger than a page scatters each page's bytes over the macro tile, so that no
// tile of it could be a page: all its levels are packed, and its tail is mapped as a whole. Any other surface, and a
// depth surface with a stencil plane beside it, needs tiles of one page.
Status ComputeTilingInfo(ResourceLayout& layout) {
  const Extent tile = ComputeTileShape(layout);
  const bool pagedTiles = MacroTileIsOnePage(layout, tile);
  const LayoutDesc& desc = layout.desc;
  if (!pagedTiles && (!desc.Has(LayoutDescFlag::DepthStencil) || desc.Has(LayoutDescFlag::StencilPlane))) {
    return Status::Unsupported;
  }
  ReservedTiling& tiling = layout.tiling = {.tileWidth = tile.width, .tileHeight = tile.height};
  u64 packedBytes = 0;
  bool packed = !pagedTiles;
  for (MipLayout& mip : layout.Mips()) {
    packed |= mip.pitch < tile.width || mip.alignedHeight < tile.height;
    if (packed) {
      packedBytes += mip.sliceSize;
      continue;
    }
    mip.tilesAcross = u32(DivRoundUp(mip.width, tile.width));
    mip.tilesDown = mip.alignedHeight / tile.height;
    tiling.tilesPerSlice += mip.tilesAcross * mip.tilesDown;
    ++tiling.standardMips;
  }
  tiling.packedTiles = u32(DivRoundUp(packedBytes, kTilePageBytes));
  tiling.tilesPerSlice += tiling.packedTiles;
  tiling.totalTiles = tiling.tilesPerSlice * layout.desc.arraySize;
  return Status::Ok;
}

void PlaceSubresources(ResourceLayout& layout) {
  const u32 arraySize = layout.desc.arraySize;
  const bool interleavePlanes = layout.desc.Has(LayoutDescFlag::SinglePlane);
  u64 offset = 0;
  layout.mainAlignment = 1;
  for (MipLayout& mip : layout.Mips()) {
    layout.mainAlignment = std::max(layout.mainAlignment, mip.baseAlignment);
    mip.offset = offset;
    offset += mip.sliceSize * arraySize + mip.tailBytes;
    if (interleavePlanes) {
      mip.secondPlaneOffset = mip.offset + mip.sliceSize;
      offset += mip.secondPlaneSliceSize * arraySize;
    }
  }
  if (!interleavePlanes) {
    for (MipLayout& mip : layout.Mips()) {
      mip.secondPlaneOffset = offset;
      offset += mip.secondPlaneSliceSize * arraySize;
    }
  }
  layout.mainSize = AlignUp(offset, layout.mainAlignment);
}

}  // namespace

void LayoutDesc::SetFormat(DxgiFormat format) {
  const FormatClassification classification = ClassifyFormat(format);
  formatClass = classification.formatClass;
  numberType = classification.numberType;
  if (Has(LayoutDescFlag::DepthStencil) && classification.hasDepth && classification.hasStencil) {
    flags.Set(LayoutDescFlag::StencilPlane);
    flags.Clear(LayoutDescFlag::SinglePlane);
  }
}

SwizzleTileExtent StandardSwizzleTile(LayoutDimension dimension, u32 elementBytes) {
  constexpr SwizzleTileExtent kFlatTiles[] = {{256, 256}, {256, 128}, {128, 128}, {128, 64}, {64, 64}};
  constexpr SwizzleTileExtent kVolumeTiles[] = {{64, 32, 32}, {32, 32, 32}, {32, 32, 16}, {32, 16, 16}, {16, 16, 16}};
  if (!std::has_single_bit(elementBytes)) return {};
  return (dimension == LayoutDimension::Texture2D ? kFlatTiles : kVolumeTiles)[Log2(elementBytes)];
}

Status ValidateResourceDesc(const LayoutDesc& desc) {
  const auto within = [](u64 value, u64 limit) { return value >= 1 && value <= limit; };
  const u32 maxWidth = desc.dimension == LayoutDimension::Buffer ? std::numeric_limits<u32>::max() : kMaxTextureExtent;
  const u32 fullChain = 1 + Log2Ceil(std::max<u64>({desc.width, desc.height, desc.depth}));
  const bool valid = within(desc.width, maxWidth) && within(desc.height, kMaxTextureExtent) &&
                     within(desc.depth, kMaxTextureExtent) && desc.arraySize != 0 &&
                     (desc.depth == 1 || desc.arraySize == 1) && desc.mipCount <= std::min(kMaxMipLevels, fullChain) &&
                     IsValidSampleCount(desc.sampleCount) && ToUnderlying(desc.formatClass) < kFormatClassCount;
  return valid ? Status::Ok : Status::InvalidArgument;
}

Status ComputeResourceLayout(const GpuAddressingContext& context, ResourceLayout& layout) {
  const LayoutDesc& desc = layout.desc;
  QOR_TRY(ValidateResourceDesc(desc));
  layout.context = &context;
  layout.flags = {};
  ComputeExtents(layout);
  QOR_TRY(ChooseBaseTiling(layout));
  QOR_TRY(ComputeMipLayouts(layout));
  if (desc.Has(LayoutDescFlag::ExplicitPitch)) QOR_TRY(ApplyExplicitPitch(layout));
  if (desc.Has(LayoutDescFlag::StandardSwizzle)) ApplyStandardSwizzle(layout);
  QOR_TRY(ComputeMetadataLayouts(layout));
  if (desc.Has(LayoutDescFlag::Reserved)) QOR_TRY(ComputeTilingInfo(layout));
  PlaceSubresources(layout);
  PlaceMetadata(layout);

  layout.allocationAlignment = std::max(layout.mainAlignment, layout.metadataAlignment);
  layout.mainSize = AlignUp(layout.mainSize, layout.allocationAlignment);
  layout.totalSize = layout.mainSize + layout.metadataSize;
  return Status::Ok;
}

}  // namespace qor
