// The requests and results of the surface-addressing library that concern metadata surfaces: hierarchical depth
// (32 bits for 8 x 8 pixels), clear mask (4 bits for 8 x 8 pixels), fragment mask and colour compression.
#pragma once

#include "driver/formats/addressing/surface_records.h"

namespace qor {

struct FragmentMaskInfoRequest {
  u32 size = sizeof(FragmentMaskInfoRequest);
  TileMode tileMode = TileMode::LinearGeneral;  // Of the colour surface.
  u32 width = 0;
  u32 height = 0;
  u32 slices = 0;
  u32 samples = 0;
  u32 fragments = 0;                // 0 means as many as samples.
  bool oneElementPerPixel = false;  // Rather than one for each sample.
  TileInfo tileInfo{};
  i32 tileIndex = kNoTileIndex;
};

struct FragmentMaskInfoResult {
  u32 size = sizeof(FragmentMaskInfoResult);
  u32 pitch = 0;
  u32 height = 0;
  u32 slices = 0;
  u64 surfaceSize = 0;
  u32 baseAlignment = 0;
  u32 pitchAlignment = 0;
  u32 heightAlignment = 0;
  u32 bitsPerElement = 0;
  u32 samples = 0;
  TileInfo tileInfo{};
  i32 tileIndex = 0;
  i32 macroModeIndex = 0;
  u64 sliceSize = 0;
};

// The depth or colour surface that a hierarchical-depth or clear-mask surface goes with.
struct MetadataParent {
  u32 pitch = 0;  // Pixels.
  u32 height = 0;
  u32 slices = 0;
  bool fixedBlock = false;  // The chip's small block, in rows, in place of one that fills a cache line of each pipe.
  SurfaceTiling tiling{};
};

struct MetadataInfoRequest {
  u32 size = sizeof(MetadataInfoRequest);
  MetadataParent parent{};
  bool alignToBanks = false;
};

struct MetadataInfoResult {
  u32 size = sizeof(MetadataInfoResult);
  u32 pitch = 0;  // The pixels that are covered.
  u32 height = 0;
  u64 surfaceSize = 0;
  u32 baseAlignment = 0;
  u32 bitsPerElement = 0;
  u32 pitchAlignment = 0;
  u32 heightAlignment = 0;
  u64 sliceSize = 0;
  u32 blockMax = 0;  // Clear mask: the blocks of 128 x 128 pixels in a slice, less 1.
};

struct MetadataAddressRequest {
  u32 size = sizeof(MetadataAddressRequest);
  MetadataParent parent{};
  ElementCoord coord{};

  // Chip families 130 and 135 find the metadata of a texture-compatible surface by the parent's address instead.
  bool byParentOffset = false;
  u64 parentOffset = 0;
  u32 parentBitsPerElement = 0;
};

struct MetadataAddressResult {
  u32 size = sizeof(MetadataAddressResult);
  u64 address = 0;
  u32 bitPosition = 0;
};

struct HierDepthCoordRequest {
  u32 size = sizeof(HierDepthCoordRequest);
  MetadataParent parent{};
  u64 address = 0;
  u32 bitPosition = 0;
};

inline constexpr u32 kColorBytesPerCompressionByte = 256;

struct CompressedColorInfoRequest {
  u32 bitsPerElement = 0;
  u32 samples = 0;
  u64 surfaceSize = 0;  // Of the colour surface.
  SurfaceTiling tiling{};
};

struct CompressedColorInfoResult {
  u64 surfaceSize = 0;
  u64 fastClearSize = 0;  // The bytes that a fast clear has to write; 0 when there can be none.
  u32 baseAlignment = 0;
  bool sizeIsAligned = false;
};

}  // namespace qor
