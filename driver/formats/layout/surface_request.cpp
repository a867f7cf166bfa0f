// Turns a resource's description into requests to the surface-addressing library.
#include "driver/formats/layout/surface_request.h"

#include "driver/formats/layout/gpu_addressing.h"
#include "driver/formats/layout/metadata_layout.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum LayoutDescFlag;

// Row-major tiling, one-dimensional textures, 96-bit elements and pixel pairs pass over every
// size, paging and volume rule further down. The name holds for colour only: ChooseTileMode gives
// a depth surface that lands here Thin1D.
bool MustBeLinear(const LayoutDesc& desc) {
  return desc.tiling == TilingKind::RowMajor || desc.dimension == LayoutDimension::Texture1D ||
         desc.BitsPerElement() == 96 || IsPixelPairClass(desc.formatClass);
}

// A layout that comes from private data does not follow the GPU's default for paged tiles, so the
// choice for it rests on the other rules.
bool PrefersPagedTiles(const LayoutDesc& desc, const SurfaceCaps& caps) {
  return caps.flags.Has(SurfaceCap::PagedTilesByDefault) && !desc.Has(FromPrivateData);
}

// The order decides. Multisampling is tested first, so even a tiny multisampled surface gets
// Thin2D. Both sides must be within the limits for Thin1D; a long strip that is only low does not
// count as small.
TileMode ChooseFlatMode(const LayoutDesc& desc, const SurfaceCaps& caps) {
  if (desc.IsMultisampled()) return TileMode::Thin2D;
  const bool small = desc.width <= caps.maxMicroTiledWidth && desc.height <= caps.maxMicroTiledHeight;
  if (small && !desc.Has(AlwaysMacroTiled)) return TileMode::Thin1D;
  return PrefersPagedTiles(desc, caps) ? TileMode::PagedThin : TileMode::Thin2D;
}

// Later steps overwrite earlier ones, so their order is part of the rule. A deep render target
// first gets a mode from its depth, then Thick2D with the Thin micro type, and the paged
// preference may still replace that mode while the micro type stays.
void ChooseVolumeMode(const LayoutDesc& desc, const SurfaceCaps& caps, SurfaceInfoRequest& request) {
  const bool thickAllowed = !caps.flags.Has(SurfaceCap::ThickVolumeRule) || !desc.Has(RenderTarget);
  const bool deep = desc.depth >= Thickness(TileMode::Thick2D);
  if (thickAllowed && desc.depth >= Thickness(TileMode::ExtraThick2D)) {
    request.tileMode = TileMode::ExtraThick2D;
  } else {
    request.tileMode = deep ? TileMode::Thick2D : TileMode::Thin2D;
  }
  // The colour back end cannot write the thick element order.
  if (deep && desc.Has(RenderTarget)) {
    request.tileMode = TileMode::Thick2D;
    request.microType = MicroTileType::Thin;
  }
  if (deep && !thickAllowed) request.microType = MicroTileType::Thin;
  if (PrefersPagedTiles(desc, caps)) {
    // The bytes of one slice of level 0: 64 by 64 elements of 32 bits come to 64 * 64 * 4 = 16384.
    // A slice smaller than a tile page gets Thick1D, and one that fills a page or more gets
    // PagedThin.
    const u64 sliceBytes = desc.width * desc.height * (desc.BitsPerElement() / 8);
    request.tileMode = sliceBytes < kTilePageBytes ? TileMode::Thick1D : TileMode::PagedThin;
  }
}

// The first branch that matches wins. Levels above 0 read `baseTileMode` and `codes.microType`, so
// level 0 must have been laid out and stored before they are asked for. On Unsupported the request
// is left half filled.
Status ChooseTileMode(const ResourceLayout& layout, SurfaceInfoRequest& request) {
  const LayoutDesc& desc = layout.desc;
  const SurfaceCaps& caps = layout.context->caps;
  request.microType = desc.Has(DepthStencil) ? MicroTileType::Depth : MicroTileType::Display;

  if (desc.dimension == LayoutDimension::Buffer) {
    if (desc.Has(DepthStencil)) return Status::Unsupported;
    request.tileMode = TileMode::LinearGeneral;
  } else if (MustBeLinear(desc)) {
    if (desc.IsMultisampled() || desc.tiling == TilingKind::UndefinedSwizzle64K) return Status::Unsupported;
    request.tileMode = desc.Has(DepthStencil) ? TileMode::Thin1D : TileMode::LinearAligned;
  } else if (desc.tiling == TilingKind::StandardSwizzle64K) {
    return Status::Unsupported;
  } else if (request.mipLevel > 0) {
    // A sampler derives the tiling of every level from that of the first.
    request.tileMode = layout.baseTileMode;
    // The micro type has to follow the mode: for level 0 the volume rules may have replaced the
    // default with Thin, and the default set at the top would then disagree with it.
    request.microType = layout.codes.microType;
  } else if (desc.tiling == TilingKind::UndefinedSwizzle64K || desc.Has(Reserved)) {
    if (desc.dimension != LayoutDimension::Texture2D) return Status::Unsupported;
    // Generation5 gets the unpaged mode here. A reserved resource still carries the Paged flag,
    // which FillSurfaceRequest sets whatever the mode.
    request.tileMode = caps.flags.Has(SurfaceCap::Generation5) ? TileMode::Thin2D : TileMode::PagedThin;
  } else if (desc.dimension == LayoutDimension::Texture2D || desc.dimension == LayoutDimension::Cube) {
    request.tileMode = ChooseFlatMode(desc, caps);
  } else if (desc.dimension == LayoutDimension::Texture3D) {
    ChooseVolumeMode(desc, caps, request);
  } else {
    request.tileMode = TileMode::LinearAligned;
  }
  return Status::Ok;
}

// Colour ignores `plane`. For depth, the two flags that describe the whole resource are set before
// the planes part, so the main and the stencil request agree on them.
void DescribeElements(const LayoutDesc& desc, Plane plane, SurfaceInfoRequest& request) {
  const SurfaceClassInfo& surfaceClass = SurfaceClassOf(desc.formatClass);
  request.bitsPerElement = surfaceClass.bitsPerElement;
  if (!desc.Has(DepthStencil)) {
    request.flags |= SurfaceFlag::Color;
    request.format = desc.numberType == NumberType::Float ? surfaceClass.floatFormat : surfaceClass.format;
    return;
  }
  request.flags.Set(SurfaceFlag::NoStencil, !desc.Has(StencilPlane));
  request.flags.Set(SurfaceFlag::CompressedDepth, desc.Has(AllowHierDepth));
  if (plane == Plane::Stencil) {
    request.flags |= SurfaceFlag::Stencil;
    request.format = AddrFormat::C8;
    request.bitsPerElement = 8;
    return;
  }
  request.flags |= SurfaceFlag::Depth;
  request.format = surfaceClass.depthFormat;
  // Stencil has a plane of its own, so the main plane counts depth bits alone: 24 for C24_8 and 32
  // for the other formats, in place of the width of the whole class.
  if (desc.Has(StencilPlane)) request.bitsPerElement = request.format == AddrFormat::C24_8 ? 24 : 32;
}

}  // namespace

// `mips[level]` must already hold its size. The assignment below resets the whole request, so
// nothing from an earlier level or plane lingers in it.
Status FillSurfaceRequest(const ResourceLayout& layout, u32 level, Plane plane, SurfaceInfoRequest& request) {
  const LayoutDesc& desc = layout.desc;
  const MipLayout& mip = layout.mips[level];
  const Flags<SurfaceCap> caps = layout.context->caps.flags;
  // Judged by the depth of the resource, not of the level: a volume 8 deep whose last level has
  // shrunk to one slice is still a volume there.
  const bool volume = desc.depth > 1;
  request = {.samples = 1u << layout.log2CoverageSamples,
             .width = u32(mip.width),
             .height = mip.height,
             .slices = volume ? mip.depth : desc.arraySize,
             .mipLevel = level,
             .fragments = 1u << layout.log2Fragments,
             .baseWidth = level > 0 ? layout.mips[0].pitch : 0};
  DescribeElements(desc, plane, request);
  // This reads `mipLevel` and so has to follow the assignment above; the flags below read the tile
  // mode and so have to follow this.
  QOR_TRY(ChooseTileMode(layout, request));

  request.flags.Set(SurfaceFlag::Volume, volume);
  request.flags.Set(SurfaceFlag::Cube, desc.dimension == LayoutDimension::Cube);
  request.flags.Set(SurfaceFlag::PowerOfTwo, desc.mipCount > 1);
  request.flags.Set(SurfaceFlag::Display, desc.Has(Primary));
  request.flags.Set(SurfaceFlag::Paged, RepeatsPerMacroTile(request.tileMode) || desc.Has(Reserved));
  request.flags.Set(SurfaceFlag::NeedEquation, caps.Has(SurfaceCap::AddressEquations));
  if (caps.Has(SurfaceCap::CompressedColor)) {
    // Level 0 of the main plane settles whether metadata is readable by textures. The other levels
    // and the stencil plane repeat the stored answer, so that answer must be in `layout.flags`
    // before they are requested.
    const bool decided = level > 0 || plane == Plane::Stencil;
    request.flags.Set(SurfaceFlag::TextureCompatible, decided ? layout.flags.Has(LayoutFlag::TextureCompatible)
                                                              : WantsReadableMetadata(layout, request.tileMode));
    request.flags.Set(SurfaceFlag::CompressedColor,
                      desc.IsMultisampled() && IsCompressionEligible(layout, request.tileMode));
  }
  return Status::Ok;
}

}  // namespace qor
