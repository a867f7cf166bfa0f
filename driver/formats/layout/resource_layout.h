// Where every part of a Direct3D 12 resource lies in memory: its mip levels, its stencil plane and its metadata.
#pragma once

#include <array>
#include <span>

#include "common/flags.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/layout/format_class.h"
#include "interface/status.h"

namespace qor {

struct GpuAddressingContext;

inline constexpr u32 kMaxMipLevels = 15;
inline constexpr u32 kMaxTextureExtent = 16384;

enum class LayoutDimension : u32 { Buffer, Texture1D, Texture2D, Texture3D, Cube };
enum class TilingKind : u32 { RowMajor, StandardSwizzle64K, UndefinedSwizzle64K, DriversChoice };

enum class LayoutDescFlag : u32 {
  RenderTarget = 1u << 0,
  DepthStencil = 1u << 1,
  ShaderResource = 1u << 2,
  Primary = 1u << 3,           // Displayed, and so never compressed.
  AlwaysMacroTiled = 1u << 4,  // However small; never compressed.
  StencilPlane = 1u << 5,
  SinglePlane = 1u << 6,  // If there is a stencil plane all the same, it lies inside each mip level.
  AllowHierDepth = 1u << 7,
  AllowColorMetadata = 1u << 8,
  ReadableMetadata = 1u << 9,  // Shaders may read the resource while it is compressed.
  AllowCompression = 1u << 10,
  FromPrivateData = 1u << 11,
  ExplicitPitch = 1u << 12,
  Reserved = 1u << 13,  // A tiled resource, whose tiles are mapped one by one.
  StandardSwizzle = 1u << 14,
};
QOR_FLAGS(LayoutDescFlag)

struct LayoutDesc {
  u64 width = 0;
  u32 height = 1;
  u32 depth = 1;
  u32 arraySize = 1;
  u32 mipCount = 1;
  u32 sampleCount = 1;
  u32 sampleQuality = 0;
  u32 explicitRowPitch = 0;
  u64 explicitSize = 0;
  LayoutDimension dimension = LayoutDimension::Buffer;
  TilingKind tiling = TilingKind::DriversChoice;
  FormatClass formatClass = FormatClass::NoFormat;
  NumberType numberType = NumberType::None;
  Flags<LayoutDescFlag> flags = LayoutDescFlag::SinglePlane;

  // Comes after the flags: a depth-stencil resource whose format has both aspects gets a stencil plane.
  void SetFormat(DxgiFormat format);

  bool Has(LayoutDescFlag flag) const { return flags.Has(flag); }
  bool IsMultisampled() const { return sampleCount > 1; }
  u32 BitsPerElement() const { return SurfaceClassOf(formatClass).bitsPerElement; }
};

// One mip level of one metadata surface.
struct MetadataRegion {
  u64 offset = 0;  // From the start of the resource's metadata.
  u32 alignment = 0;
  u64 size = 0;
  u64 sliceSize = 0;
};

struct ClearMaskLayout : MetadataRegion {
  u32 blockMax = 0;
};

struct FragmentMaskLayout : MetadataRegion {
  u32 sliceTileMax = 0;
  u32 log2BankHeight = 0;
  i32 tileIndex = 0;
  u32 bitsPerElement = 0;
  u32 pitch = 0;
  u32 height = 0;
  u32 samples = 0;  // Of the mask's elements: a pixel's mask takes bits per element times samples.

  u32 BitsPerPixel() const { return bitsPerElement * samples; }
};

struct CompressionLayout : MetadataRegion {
  u64 fastClearSize = 0;
  bool sizeIsAligned = false;
};

struct HierDepthLayout : MetadataRegion {
  bool fixedBlock = false;
};

// The equation index of a linear surface, whose addresses need none.
inline constexpr i32 kLinearEquation = -2;

struct MipLayout {
  u64 sliceSize = 0;  // Of one array slice; of the whole level for a volume.
  u64 secondPlaneSliceSize = 0;
  u64 tailBytes = 0;  // Padding slices.
  u64 offset = 0;     // Of the first slice, from the start of the resource.
  u64 secondPlaneOffset = 0;
  u64 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 pitch = 0;  // This and the aligned height are in pixels.
  u32 alignedHeight = 0;
  u32 alignedDepth = 0;
  u32 tilesAcross = 0;  // Of a reserved resource, unless the level is packed.
  u32 tilesDown = 0;
  u64 sliceSize2D = 0;
  u32 rowPitch = 0;  // Bytes.
  u32 baseAlignment = 0;
  i32 tileIndex = kNoTileIndex;
  u32 extraTileWord = 0;
  i32 secondPlaneTileIndex = kNoTileIndex;
  TileMode tileMode = TileMode::LinearGeneral;
  i32 macroModeIndex = kNoMacroMode;
  i32 equationIndex = 0;

  ClearMaskLayout clearMask{};
  FragmentMaskLayout fragmentMask{};
  CompressionLayout compression{};
  HierDepthLayout hierDepth{};
};

enum class LayoutFlag : u32 {
  ClearMask = 1u << 1,
  FragmentMask = 1u << 2,
  Compression = 1u << 3,
  HierDepth = 1u << 6,
  PlanesShareTileInfo = 1u << 7,
  ExplicitPitch = 1u << 8,
  StandardSwizzle = 1u << 9,
  PixelPairElements = 1u << 10,   // In the standard swizzle.
  TextureCompatible = 1u << 11,   // Samplers can read the compressed surface.
  ComputeDepthClears = 1u << 12,  // A compute program may store a clear into the depth and stencil planes.
};
QOR_FLAGS(LayoutFlag)

// The tiles of 64 KiB of a reserved resource.
struct ReservedTiling {
  u32 standardMips = 0;  // The smaller levels are packed together.
  u32 packedTiles = 0;
  u32 tilesPerSlice = 0;
  u32 totalTiles = 0;
  u32 tileWidth = 0;
  u32 tileHeight = 0;
};

// The tiling of the first mip level in the codes of the GPU's registers.
struct BankPipeCodes {
  TileInfoCodes tile;
  MicroTileType microType = MicroTileType::Display;
  u32 secondPlaneTileSplit = 0;  // That of the first plane when there is no other.

  bool operator==(const BankPipeCodes&) const = default;
};

struct ResourceLayout {
  LayoutDesc desc;

  const GpuAddressingContext* context = nullptr;
  u64 mainSize = 0;  // The metadata begins here.
  u64 metadataSize = 0;
  u64 totalSize = 0;
  u32 mainAlignment = 0;
  u32 metadataAlignment = 0;
  u32 allocationAlignment = 0;
  u32 pitchAlignment = 0;  // Of the first mip level, in elements.
  u32 heightAlignment = 0;
  u8 log2CoverageSamples = 0;
  u8 log2Fragments = 0;
  u32 subresourceCount = 0;
  ReservedTiling tiling;
  Flags<LayoutFlag> flags;
  TileMode baseTileMode = TileMode::LinearGeneral;
  TileInfo tileInfo;
  BankPipeCodes codes;
  i32 equationPair = 0;  // first | second << 7: the equations of the larger and of the smaller levels.
  std::array<MipLayout, kMaxMipLevels> mips;

  std::span<MipLayout> Mips() { return {mips.data(), desc.mipCount}; }
  std::span<const MipLayout> Mips() const { return {mips.data(), desc.mipCount}; }
};

Status ValidateResourceDesc(const LayoutDesc& desc);

// A 64 KiB tile of the standard swizzle in elements of `elementBytes`: one element when that is no power of two.
struct SwizzleTileExtent {
  u32 width = 1;
  u32 height = 1;
  u32 depth = 1;
};
SwizzleTileExtent StandardSwizzleTile(LayoutDimension dimension, u32 elementBytes);

// Fills `layout` from its description.
Status ComputeResourceLayout(const GpuAddressingContext& context, ResourceLayout& layout);

}  // namespace qor
