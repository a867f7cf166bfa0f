// The requests and results of the surface-addressing library that concern surfaces and their elements.
//
// Each record begins with its own size, which a library created with CheckRecordSizes verifies. A record that holds its
// tile info inline, where callers of the library's interface pass a pointer, states the size of that form as kSize.
#pragma once

#include "common/flags.h"
#include "driver/formats/addressing/addr_format.h"
#include "driver/formats/addressing/address_equation.h"
#include "driver/formats/addressing/tile_mode.h"

namespace qor {

enum class [[nodiscard]] AddrResult : u32{
    Ok = 0, NotCreated = 1, InvalidParameter = 3, NotSupported = 4, SizeMismatch = 6, InvalidConfiguration = 7,
};

enum class SurfaceFlag : u32 {
  Color = 1u << 0,
  Depth = 1u << 1,
  Stencil = 1u << 2,
  Flag3 = 1u << 3,  // The blit library's scratch surfaces carry it; no layout rule reads it.
  Cube = 1u << 4,
  Volume = 1u << 5,  // The slice size is that of the whole surface.
  FragmentMask = 1u << 6,
  PadCubeSlices = 1u << 7,    // Overrides NoCubeSlicePadding.
  CompressedDepth = 1u << 8,  // The tile index follows the sample count.
  Overlay = 1u << 9,          // The pitch is a multiple of 32 elements.
  NoStencil = 1u << 10,       // A depth surface whose pitch need not also suit a stencil plane.
  Display = 1u << 11,         // As Overlay, and aligned to at least the library's minimum pitch alignment.
  SaveSpace = 1u << 12,       // A small surface may get a simpler tile mode.
  Paged = 1u << 13,           // Tiles of 64 KiB.
  SecondImage = 1u << 14,     // A second image is stacked below the first.
  PowerOfTwo = 1u << 15,
  InterleavedPitch = 1u << 16,   // A linear pitch is aligned to the pipe interleave.
  TextureCompatible = 1u << 17,  // Samplers can read the surface while it is compressed: no tile is split.
  CompressedColor = 1u << 19,    // A multisampled pitch is padded for the compression surface.
  Align4KiB = 1u << 20,          // For mip 0 of a micro-tiled surface.
  UnsplitDepth = 1u << 21,
  KeepTiled = 1u << 22,  // SaveSpace does not make a single row linear.
  NeedEquation = 1u << 23,
  SkipTileIndexLookup = 1u << 24,
};
QOR_FLAGS(SurfaceFlag)

// Asks for the layout of one mip level.
struct SurfaceInfoRequest {
  u32 size = sizeof(SurfaceInfoRequest);
  TileMode tileMode = TileMode::LinearGeneral;
  AddrFormat format = AddrFormat::None;
  u32 bitsPerElement = 0;  // Used when there is no format.
  u32 samples = 0;         // 0 means 1.
  u32 width = 0;           // Pixels.
  u32 height = 0;
  u32 slices = 0;
  u32 slice = 0;  // The slice whose size is asked for: the last one owns the padding slices.
  u32 mipLevel = 0;
  Flags<SurfaceFlag> flags{};
  u32 fragments = 0;  // 0 means as many as samples.
  TileInfo tileInfo{};
  MicroTileType microType = MicroTileType::Display;  // A preference.
  i32 tileIndex = kNoTileIndex;
  u32 baseWidth = 0;  // If given, the width of a level above 0 is derived from it.
};

struct SecondImageInfo {
  u32 imageHeight = 0;
  u32 offset = 0;
  u32 swizzle = 0;
};

struct SurfaceInfoResult {
  u32 size = sizeof(SurfaceInfoResult);
  u32 pitch = 0;  // Elements.
  u32 height = 0;
  u32 slices = 0;
  u64 surfaceSize = 0;
  TileMode tileMode = TileMode::LinearGeneral;
  u32 baseAlignment = 0;
  u32 pitchAlignment = 0;
  u32 heightAlignment = 0;
  u32 sliceAlignment = 0;
  u32 bitsPerElement = 0;
  u32 pixelPitch = 0;
  u32 pixelHeight = 0;
  u32 bitsPerPixel = 0;  // As requested.
  u64 sliceSize = 0;
  u32 pitchTileMax = 0;
  u32 heightTileMax = 0;
  u32 sliceTileMax = 0;
  u32 samples = 0;
  TileInfo tileInfo{};
  MicroTileType microType = MicroTileType::Display;
  i32 tileIndex = kNoTileIndex;
  i32 macroModeIndex = kNoMacroMode;
  bool lastMacroTiledMip = false;  // Only with ExtendedSurfaceInfo.
  bool textureCompatible = false;  // The request's flag could be honoured.
  i32 equationIndex = kNoEquation;
  u32 blockWidth = 0;
  u32 blockHeight = 0;
  u32 blockSlices = 0;
  SecondImageInfo secondImage{};  // Only with SurfaceFlag::SecondImage.
};

struct BankPipeSwizzle {
  u32 bank = 0;
  u32 pipe = 0;

  bool operator==(const BankPipeSwizzle&) const = default;
};

// A surface that has been laid out. A tile index replaces the mode, the micro type and the tile info.
struct AddressedSurface {
  u32 bitsPerElement = 0;
  u32 pitch = 0;  // Elements.
  u32 height = 0;
  u32 slices = 1;
  u32 samples = 1;
  u32 fragments = 0;
  TileMode tileMode = TileMode::LinearGeneral;
  MicroTileType microType = MicroTileType::Display;
  bool interleaveSamples = false;  // The samples of an element are adjacent; the depth type implies it.
  TileInfo tileInfo{};
  i32 tileIndex = kNoTileIndex;
  BankPipeSwizzle swizzle{};
  // The swizzle that a base address carries. Used in place of `swizzle` where it is not 0, and always by a library
  // created with CombinedSwizzle.
  u32 combinedSwizzle = 0;
};

struct ElementCoord {
  u32 x = 0;
  u32 y = 0;
  u32 slice = 0;
  u32 sample = 0;

  bool operator==(const ElementCoord&) const = default;
};

// One part of a packed depth-stencil element, in bits. Zero means the whole element.
struct ElementComponent {
  u32 offset = 0;
  u32 bits = 0;
};

struct AddressFromCoordRequest {
  static constexpr u32 kSize = 96;
  u32 size = kSize;
  AddressedSurface surface{};
  ElementCoord coord{};
};

struct AddressFromCoordResult {
  u32 size = sizeof(AddressFromCoordResult);
  u64 address = 0;
  u32 bitPosition = 0;
  u32 pageIndex = 0;  // Of 64 KiB.
};

struct CoordFromAddressRequest {
  static constexpr u32 kSize = 96;
  u32 size = kSize;
  AddressedSurface surface{};
  u64 address = 0;
  u32 bitPosition = 0;
  ElementComponent component{};
};

struct CoordFromAddressResult {
  u32 size = sizeof(CoordFromAddressResult);
  ElementCoord coord{};
};

// The tiling of a surface that has been laid out: by its indices if it has a tile index, else by mode and tile info.
struct SurfaceTiling {
  TileMode tileMode = TileMode::LinearGeneral;
  TileInfo tileInfo{};
  i32 tileIndex = kNoTileIndex;
  i32 macroModeIndex = kNoMacroMode;
};

// Asks for a swizzle that makes the n-th surface start in another bank than its neighbours.
struct BaseSwizzleRequest {
  static constexpr u32 kSize = 32;
  u32 size = kSize;
  u32 surfaceIndex = 0;
  SurfaceTiling tiling{};
  bool sequentialBanks = false;
  bool halfTheBanks = false;
};

struct BaseSwizzleResult {
  u32 size = sizeof(BaseSwizzleResult);
  u32 combinedSwizzle = 0;
};

// Asks for the swizzle with which one slice can be addressed as a surface of its own.
struct SliceSwizzleRequest {
  SurfaceTiling tiling{};
  u32 baseSwizzle = 0;
  u32 slice = 0;
  u64 baseAddress = 0;
};

}  // namespace qor
