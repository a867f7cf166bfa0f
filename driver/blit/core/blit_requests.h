// What the client asks of the blit library's entries.
#pragma once

#include "driver/blit/core/blit_operation.h"

namespace qor {

// One side of a fill or a copy of plain memory.
struct BlitLocation {
  BlitMemory memory;
  TrackedSubresource* subresource = nullptr;
  void* cpuPointer = nullptr;  // in place of the memory; only the CPU entries take it
};

struct BlitFillRequest {
  Flags<FillFlag> flags;
  BlitPath path = BlitPath::Draw;
  BlitEngineChoice engineChoice = BlitEngineChoice::Any;
  BlitLocation destination;
  u32 count = 0;  // of bytes or dwords
  u32 value = 0;
  u32 regionCount = 0;  // only the memory mover allows any
  u32 remaining = 0;    // the answer: what was not filled
};

struct BlitMemoryCopyRequest {
  Flags<MemoryCopyFlag> flags;
  BlitPath path = BlitPath::Draw;
  BlitEngineChoice engineChoice = BlitEngineChoice::Any;
  BlitLocation destination;
  BlitLocation source;
  u32 byteCount = 0;
  u32 regionCount = 0;  // only the memory mover allows any
  u32 remaining = 0;    // the answer: the bytes that were not copied
};

enum class BlitClearFlag : u32 {
  FastColor = 1 << 0,  // a whole colour target may be cleared in its clear mask, to the colour of its clear words
  FastDepth = 1 << 1,  // the depth and the stencil may be cleared in their metadata
  FastStencil = 1 << 2,
  Color = 1 << 3,
  Depth = 1 << 4,
  Stencil = 1 << 5,
  Predicated = 1 << 6,
  SrgbWrite = 1 << 7,
  NumbersPasses = 1 << 8,     // each pass hands its number, from 1, to its operation
  RotatesClipRects = 1 << 9,  // the clip rectangles are given unturned, and turn with the destination
  OnCpu = 1 << 10,            // the client's choice of entry
  PackedColor = 1 << 11,      // `color` holds the bits of the words to write, not values to convert
  // The caller synchronises the caches before, or after, the clear.
  SkipsStartSync = 1 << 12,
  SkipsEndSync = 1 << 13,
  RasterOverride = 1 << 14,  // the draws take the masked raster configuration, as draws without depth do
};
QOR_FLAGS(BlitClearFlag)

struct BlitClearRequest {
  Flags<BlitClearFlag> flags;
  std::span<const BlitRect> rects;  // none: the whole target, colour or else depth
  BlitSurface colorTarget;
  BlitColor color{};  // integer formats take integers, as floats
  BlitSurface depthTarget;
  float depth = 0;
  u32 stencil = 0;
  u32 writeMask = 0;  // 0: every channel
  std::span<const BlitRect> clipRects;
  u32 passCount = 0;  // with kRepeatedClearPasses: one more than the passes
  u32 passMode = 0;
  u32 rotation = 0;  // quarter turns
  u32 rasterOp = 0;
  u32 firstSlice = 0;
  u32 endSlice = 0;  // 0: the colour target's own slice alone
  u32 undone = 0;    // the answer: the rectangles left
};

// The pass mode in which a clear draws its rectangles `passCount` - 1 times; any other mode draws them once.
inline constexpr u32 kRepeatedClearPasses = 2;

enum class BlitMipFlag : u32 { Predicated = 1 << 0, Bilinear = 1 << 1, SrgbWrite = 1 << 2, SrgbRead = 1 << 3 };
QOR_FLAGS(BlitMipFlag)

// Each level is made from the one before it.
struct BlitMipRequest {
  Flags<BlitMipFlag> flags;
  u32 slicesPerLevel = 0;  // 0 counts as 1
  u32 levelCount = 0;
  std::span<const BlitSurface> surfaces;  // level l of slice s at l + levelCount x s
};

enum class BlitCopyFlag : u32 {
  Blended = 1 << 0,  // by the request's blend factors
  SrgbWrite = 1 << 1,
  ConvertsSource = 1 << 2,  // converted from the source's format
  TargetAsSource = 1 << 3,  // read back from the destination too, to be converted into its format
  OwnColorMatrix = 1 << 4,  // a copy from video converts through the request's `colorMatrix`
  Bilinear = 1 << 5,
  Predicated = 1 << 6,
  SrgbRead = 1 << 7,
  Dither = 1 << 8,             // through the engine's dither texture
  KeepLayouts = 1 << 9,        // a linear surface of several rows is copied as it is, and a row never as memory
  RotatesClipRects = 1 << 10,  // the clip rectangles are given unturned, and turn with the destination
  Rotated = 1 << 11,           // the destination's corners turn by `rotation`
  RotatedSource = 1 << 12,     // the source's corners turn by `rotation`
  Option13 = 1 << 13,          // passed on to the draw
  Option14 = 1 << 14,
  ConstantAlpha = 1 << 15,
  OnCpu = 1 << 16,  // the client's choice of entry
  MirrorX = 1 << 17,
  MirrorY = 1 << 18,
  PointSampledOnce = 1 << 19,  // one rectangle, sampled at the nearest texel
  RasterOverride = 1 << 20,    // the draws take the masked raster configuration, as draws without depth do
  // The caller synchronises the caches before, or after, the copy.
  SkipsStartSync = 1 << 21,
  SkipsEndSync = 1 << 22,
};
QOR_FLAGS(BlitCopyFlag)

// A copy between two surfaces that may scale, filter, mirror, convert and blend.
struct BlitCopyRequest {
  Flags<BlitCopyFlag> flags;
  BlitSurface source;
  BlitSurface destination;
  std::span<const BlitRect> sourceRects;  // none: as the destination's
  std::span<const BlitRect> destRects;    // none: the whole destination, from the whole source
  u64 sourceOffset = 0;                   // bytes added to the surfaces' addresses
  u64 destinationOffset = 0;
  u32 writeMask = 0;  // 0: every channel
  std::span<const BlitRect> clipRects;
  u32 rotation = 0;  // quarter turns
  std::array<u32, 2> blendFactors{};
  BlitColor blendConstant{};
  u32 planeMask = 0;                      // of a destination written plane by plane (BlitSurfaceFlag::Secondary)
  const YuvToRgb* colorMatrix = nullptr;  // with OwnColorMatrix
  u32 undone = 0;                         // the answer: the rectangles left
};

// A copy's source map is mirrored by one mirror and turned by the rotation when the source's corners turn; mirroring
// in x alone starts it half way round.
constexpr BlitIndexMap CopySourceIndexMap(Flags<BlitCopyFlag> flags, u32 rotation) {
  const u32 turn = flags.Has(BlitCopyFlag::RotatedSource) ? rotation % 4 : 0;
  const bool mirrorX = flags.Has(BlitCopyFlag::MirrorX), mirrorY = flags.Has(BlitCopyFlag::MirrorY);
  return TurnedIndexMap((mirrorX ? 2 : 0) + turn, mirrorX != mirrorY);
}

enum class BlitSurfaceCopyFlag : u32 {
  OnCpu = 1 << 0,
  Conditional = 1 << 1,   // on the copy engine, only while `condition` holds 1
  NoLeadingNop = 1 << 2,  // on the copy engine
  Predicated = 1 << 3,    // of a copy that draws; the copy engine reads no predicate
};
QOR_FLAGS(BlitSurfaceCopyFlag)

// A copy of a surface, or of regions of it, into another of its format, on the path that the request names.
struct BlitSurfaceCopyRequest {
  static constexpr u32 kMaxRegions = 6;

  Flags<BlitSurfaceCopyFlag> flags;
  BlitPath path = BlitPath::Draw;
  BlitSurface source;
  BlitSurface destination;
  BlitMemory condition;
  std::span<const BlitRect> sourceRegions;  // none: the whole source; only the copy engine takes any
  std::span<const BlitRect> destRegions;
  u32 planeMask = 0;  // of a destination written plane by plane (BlitSurfaceFlag::Secondary)
};

// Rows [0, rowCount) of the source into rows [firstRow, firstRow + rowCount) of the destination.
struct BlitRowCopyRequest {
  bool onCpu = false;
  BlitPath path = BlitPath::Draw;
  BlitSurface source;
  BlitSurface destination;
  u32 firstRow = 0;
  u32 rowCount = 0;
};

enum class BlitResolveMode : u32 {
  None,
  Hardware,      // by the colour hardware, while drawing
  Shader,        // by a pixel shader that reads the samples
  TwoStep,       // with a depth auxiliary surface
  FragmentMask,  // through the source's fragment mask
  DepthStencil,  // of a depth-stencil surface, with its hierarchical depth
};

// How the samples of a pixel combine. A draw takes the first sample in variants 1 and 2; Reconstruct rebuilds the
// coverage samples that have no colour of their own.
enum class BlitResolveVariant : u32 { Average, Variant1, Variant2, Reconstruct };

enum class BlitResolveFlag : u32 {
  Srgb = 1 << 0,  // decoded on read and encoded on write
  Predicated = 1 << 1,
  // Passed on to the resolve's own draw, not to the passes of a sequence.
  Option2 = 1 << 2,
  Option3 = 1 << 3,
  SkipHierDepthCopy = 1 << 4,  // of a depth-stencil resolve
};
QOR_FLAGS(BlitResolveFlag)

struct BlitResolveRequest {
  Flags<BlitResolveFlag> flags;
  BlitResolveMode mode = BlitResolveMode::None;
  BlitResolveVariant variant = BlitResolveVariant::Average;
  BlitSurface source;  // multisampled
  BlitSurface destination;
  u32 sampleCount = 0;  // 0: the source's
  u32 channelMask = 0;  // of a depth-stencil resolve; 0: every aspect
};

// What a decompression does. Automatic takes what the surface's metadata holds.
enum class BlitDecompressMode : u32 {
  Automatic,
  ExpandDepth,
  CopyDepth,
  ExpandMetadata,
  Decompress,
  EliminateFastClear
};

enum class BlitDecompressFlag : u32 {
  InPlace = 1 << 0,      // the surface is its own destination, not `second`
  SamplesOnce = 1 << 1,  // a multisampled surface is drawn once for each pixel, not for each sample
  UseRects = 1 << 2,     // in place of the whole surface
};
QOR_FLAGS(BlitDecompressFlag)

struct BlitDecompressRequest {
  Flags<BlitDecompressFlag> flags;
  BlitDecompressMode mode = BlitDecompressMode::Automatic;
  BlitSurface surface;
  BlitSurface second;
  std::span<const BlitRect> rects;
  u32 planeMask = 0;  // of the depth modes; 0: every aspect
};

// Between two multisampled surfaces of one layout: the samples of a colour surface into a depth surface, or a depth
// surface's own samples through its hierarchical depth.
enum class BlitSampleCopyMode : u32 { ToDepth, DepthSamples };

struct BlitSampleCopyRequest {
  BlitSampleCopyMode mode = BlitSampleCopyMode::ToDepth;
  BlitSurface first;
  BlitSurface second;  // the depth target
};

// A reduced depth pyramid keeps one 16-bit value per texel, or two.
enum class BlitDepthReductionMode : u32 { OneValue, Mode1, TwoValues };

// The first level from a depth surface, or a level from the one before it.
struct BlitDepthReductionRequest {
  BlitDepthReductionMode mode = BlitDepthReductionMode::OneValue;
  BlitSurface depth;
  BlitSurface target;
};

// An operation in five stages through temporary surfaces of the source's size.
struct BlitStagedRequest {
  BlitSurface source;
  BlitSurface destination;
};

// The last two exclude each other.
enum class RotatedBlitFlag : u32 { SameSize = 1 << 0, Flag3 = 1 << 3, Flag5 = 1 << 5 };
QOR_FLAGS(RotatedBlitFlag)

struct BlitRotatedBlitRequest {
  Flags<RotatedBlitFlag> flags;
  BlitSurface source;
  BlitSurface destination;
  bool mirrorX = false;
  bool mirrorY = false;
  u32 videoLayout = 0;
  u32 rotation = 0;  // quarter turns
};

// The texture coordinates of a rectangle: two offsets, then two scales.
std::array<float, 4> ComputeMirroredCoords(const BlitRect& rect, u32 width, u32 height, bool mirrorX, bool mirrorY);

}  // namespace qor
