// One piece of work for the GPU, as the library's entries hand it to BlitDevice::Execute.
#pragma once

#include <span>

#include "driver/blit/core/blit_surface.h"

namespace qor {

class BlitEngineContext;
struct VideoLayoutRecord;

enum class BlitKind : u32 {
  Copy = 0,
  Fill = 1,
  ExpandFragmentMask = 3,
  Resolve = 4,
  Kind7 = 7,
  CopyAspects = 9,  // to the depth and the stencil of a surface, one after the other
  Present = 14,
  ExpandMetadata = 21,
  Kind35 = 35,  // only a dispatch can do it
  Decompress = 36,
};

enum class BlitFlag : u32 {
  FastClear = 1 << 0,
  FastDepthClear = 1 << 1,
  FastStencilClear = 1 << 2,
  ClearColor = 1 << 3,
  ClearDepth = 1 << 4,
  ClearStencil = 1 << 5,
  ReadsTarget = 1 << 6,
  TwoPlaneSource = 1 << 7,
  Dither = 1 << 8,
  NeedsCompute = 1 << 9,  // nor is it ever taken for work on plain memory
  Rotated = 1 << 10,
  SameSize = 1 << 11,
  PackedColor = 1 << 12,  // `packedColor` holds the value
  Folded = 1 << 13,       // a long row, as rectangles of a square surface
  Retyped = 1 << 14,      // a surface is seen in another form than its own, so the texture caches cannot be trusted
  AllowsDepthDraw = 1 << 15,

  // Framing.
  SkipStartSync = 1 << 16,
  SkipEndSync = 1 << 17,
  KeepState = 1 << 18,

  // The memory mover.
  NoWait = 1 << 19,
  OnPrefetcher = 1 << 20,

  // The copy engine.
  Conditional = 1 << 21,
  Windows = 1 << 22,  // each rectangle is a window of its own
  LeadingNop = 1 << 23,
};
QOR_FLAGS(BlitFlag)

enum class BlitEngineChoice : u32 { Any, GraphicsOnly, ComputeOnly };

// The write mask of a depth-stencil surface.
inline constexpr u32 kDepthAspect = 1, kStencilAspect = 2;

using PackedBlitColor = std::array<u32, 4>;

// What the presentation shaders read.
struct PresentConstants {
  static constexpr std::array<float, 3> kLumaWeights{0.2126f, 0.7152f, 0.0722f};  // BT.709

  const VideoLayoutRecord* layout = nullptr;
  std::array<float, 4> sourceCoords{};
  std::array<float, 4> targetCoords{};
};

// It lives in its builder's frame, as do the surfaces and rectangles. Executing it may change the surfaces.
struct BlitOperation {
  BlitEngineContext& engine;
  BlitKind kind;
  Flags<BlitFlag> flags;
  BlitPath path = BlitPath::Draw;
  BlitEngineChoice engineChoice = BlitEngineChoice::Any;
  u32 clearMask = kAllChannels;

  std::span<BlitSurface> sources;
  std::span<BlitSurface> targets;
  BlitSurface* depthTarget = nullptr;
  std::span<BlitRect> sourceRects;  // none, or one for each of the next
  std::span<BlitRect> destRects;
  std::span<const BlitRect> clipRects;
  u32 firstSlice = 0;
  u32 endSlice = 1;

  BlitColor clearColor{};
  PackedBlitColor packedColor{};
  u32 rasterOp = 0;
  u32 rotation = 0;  // quarter turns
  std::array<u32, 4> targetSwizzle{0, 1, 2, 3};
  const PresentConstants* present = nullptr;
  u32 cachePolicy = 0;
  BlitMemory condition;  // a conditional copy runs when this dword is 1

  // Progress.
  u32 rectsDone = 0;
  u32 remaining = 0;

  bool Has(BlitFlag flag) const { return flags.Has(flag); }
  BlitSurface& Source() const { return sources.front(); }
  BlitSurface& Target() const { return targets.front(); }
};

}  // namespace qor
