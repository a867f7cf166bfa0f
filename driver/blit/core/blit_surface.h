// A surface as the blit library sees it. The record owns nothing.
#pragma once

#include <array>
#include <span>

#include "common/bits.h"
#include "driver/blit/core/blit_format.h"
#include "driver/formats/addressing/tile_mode.h"

namespace qor {

// The blit library's numbering. It differs from TileMode in the paged modes.
enum class BlitTileMode : u32 {
  LinearGeneral = 0,
  LinearAligned = 1,
  Thin1D = 2,
  Thick1D = 3,
  Thin2D = 4,
  Thick2D = 7,
  Thin3D = 12,
  Thick3D = 13,
  ExtraThick2D = 16,
  ExtraThick3D = 17,
  PagedThick3D = 18,
  PagedThin = 19,
  PagedThin2D = 20,
  PagedThick = 21,
  PagedThick2D = 22,
  PagedThin3D = 23,
  OldMode15 = 24,  // the last array mode of family 110
  // The driver's modes 18 to 20, which the library carries without laying them out.
  Carried18 = 0x10000000,
  Carried19 = 0x10000001,
  Carried20 = 0x10000002,
};

inline constexpr u32 kSampleTables = 4;
// The planes that a copy may write one by one.
inline constexpr u32 kBlitPlanes = 4;

// Depth tiling counts as thin.
enum class MicroTileClass : u32 { Display, Thin, Rotated, Thick };

enum class BlitSurfaceFlag : u32 {
  // The compression state of a depth surface, as its metadata keeps it.
  DepthCompressed = 1 << 0,
  StencilCompressed = 1 << 1,
  HierDepth = 1 << 3,
  HierStencil = 1 << 4,
  FragmentsCompressed = 1 << 2,
  FastClearPending = 1 << 5,
  // Passed on in the references to its memory; a copy writes such a destination plane by plane, as its request's
  // plane mask names them.
  Secondary = 1 << 6,
  PerGpuSampleTables = 1 << 7,  // its sample tables are one for each linked GPU
  Marked = 1 << 8,              // the client's mark, which only the shader paths heed
  PerPixelSamples = 1 << 11,    // its sample locations differ between the pixels of a quad
  IntegerSlice = 1 << 12,       // the shaders take its first slice as an integer
  MipChain = 1 << 14,           // its levels follow it, for the descriptors
};
QOR_FLAGS(BlitSurfaceFlag)

enum class BlitMetadataFlag : u32 {
  Linear = 1 << 0,
  DepthAboveTenth = 1 << 1,  // hierarchical depth: the last clear of both planes was to a depth above 0.1
  NoBufferClear = 1 << 2,
  NoStencil = 1 << 3,  // hierarchical depth of a format without stencil
  ZonesKept = 1 << 4,  // hierarchical depth whose zones are tested: `preloadZone` holds them, with both block sizes
  LargeSurface = 1 << 5,
  Compressed = 1 << 6,  // holds compressed state that plain access must not ignore
  Present = 1 << 7,     // set by every client that describes the metadata
};
QOR_FLAGS(BlitMetadataFlag)

struct BlitMetadata {
  Flags<BlitMetadataFlag> flags;
  BlitMemory memory;
  u32 size = 0;
  u32 lastSliceBlock = 0;              // the blocks of 128 bytes in a slice, less one
  u32 addressBits = 0;                 // the swizzle of its memory
  std::array<u32, 2> blockSize{8, 8};  // of hierarchical depth
  // Hierarchical depth: what its last clear stored, and the code of the samples that the samplers read it with.
  static constexpr BitField kUncommonDepthClear{0}, kNonZeroStencilClear{1}, kSampleCode{2, 3};
  u32 clearState = 0;
};

// The tiles of hierarchical depth, of 64 x 64 pixels, that the GPU loads ahead of a draw: the first and the last,
// both inclusive. A rectangle whose last column or row is 0 is not set.
struct BlitPreloadZone {
  u32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static constexpr BlitPreloadZone OfWord(u32 word) {
    return {.x0 = word & 0xFF, .y0 = word >> 8 & 0xFF, .x1 = word >> 16 & 0xFF, .y1 = word >> 24};
  }
  bool IsSet() const { return x1 != 0 && y1 != 0; }
  u32 Word() const { return Bits<0, 8>(x0) | Bits<0, 8>(y0) << 8 | Bits<0, 8>(x1) << 16 | Bits<0, 8>(y1) << 24; }
};

struct BlitSurface {
  Flags<BlitSurfaceFlag> flags;
  BlitMemory memory;
  TrackedSubresource* subresource = nullptr;
  u32 endian = 0;
  u32 tileBits = 0;  // the swizzle, in units of 256 bytes
  // In elements.
  u32 width = 0;
  u32 height = 0;
  u32 pitch = 0;
  u32 alignedHeight = 0;
  u32 depth = 1;  // the slices of a volume
  u32 sliceOffset = 0;
  u32 sampleCount = 0;
  u32 fragmentCount = 0;  // 0: as many as samples
  BlitFormat format = BlitFormat::None;

  // Where its samples lie, as the client chose the tables by its sample count: one, or one for each linked GPU. An
  // empty location table means the device's own, an empty priority table the identity. The distance is the farthest
  // that a sample lies from the pixel's centre, in sixteenths.
  std::array<std::span<const BlitSamplePosition>, kSampleTables> sampleLocations{};
  std::array<std::span<const u32>, kSampleTables> centroidPriorities{};
  u32 maxSampleDistance = 0;

  std::array<u32, 2> clearWords{};  // the stored clear value: depth and stencil, or the colour's two words
  u32 compressionControl = 0;       // the stored control word of its compression metadata
  BlitPreloadZone preloadZone;      // the stored one, of its hierarchical depth
  BlitMetadata clearMetadata;       // hierarchical depth, or a colour surface's clear mask
  BlitMetadata compressionMetadata;
  BlitMetadata thirdMetadata;
  i32 fragmentMaskTileIndex = kNoTileIndex;  // the entry of the tile-mode table that lays out the fragment mask
  u32 fragmentMaskPitch = 0;                 // in elements of the fragment mask

  BlitMemory stencil;  // the separate plane
  u32 stencilTileBits = 0;
  i32 stencilTileIndex = 0;

  // The index names an entry of the tile-mode table. With kNoTileIndex the two fields after it stand in for that.
  i32 tileIndex = 0;
  BlitTileMode tileMode = BlitTileMode::LinearGeneral;
  MicroTileClass microClass = MicroTileClass::Display;
  TileInfoCodes tiling;

  u32 Fragments() const { return fragmentCount != 0 ? fragmentCount : sampleCount; }
  BlitRect Extent() const { return BlitRect::OfSize(width, height); }

  // Plain memory, as one linear row.
  static BlitSurface Row(BlitMemory memory, BlitFormat format, u32 elements,
                         TrackedSubresource* subresource = nullptr) {
    return {.memory = memory,
            .subresource = subresource,
            .width = elements,
            .height = 1,
            .pitch = elements,
            .alignedHeight = 1,
            .sampleCount = 1,
            .format = format,
            .tileIndex = kLinearTileIndex};
  }
};

}  // namespace qor
