// One piece of work for the GPU, as the library's entries hand it to BlitDevice::Execute.
#pragma once

#include <algorithm>
#include <span>

#include "driver/blit/core/blit_surface.h"
#include "driver/blit/core/resolve_geometry.h"

namespace qor {

class BlitEngineContext;
struct VideoLayoutRecord;
struct YuvToRgb;

enum class BlitKind : u32 {
  Copy = 0,
  Fill = 1,
  EliminateFastClear = 2,
  ExpandFragmentMask = 3,
  Resolve = 4,
  DrawVertices = 5,
  CopyBlended = 6,
  Kind7 = 7,
  DecompressDepth = 8,
  CopyAspects = 9,  // to the depth and the stencil of a surface, one after the other
  CopyToDepth = 10,
  ConvertPacked = 11,
  CopyFromVideo = 12,
  CombineMetadata = 13,  // of a surface's clear mask and its hierarchical depth
  Present = 14,
  // The passes of the reconstructing resolve.
  Kind15 = 15,
  Kind16 = 16,
  Kind17 = 17,
  Kind18 = 18,
  Kind19 = 19,
  Kind20 = 20,  // never drawn
  ExpandMetadata = 21,
  Kind22 = 22,  // Kind16 and Kind23, with the fragment mask
  Kind23 = 23,
  ResolveFragments = 24,
  Kind25 = 25,
  CopyDepthSamples = 26,
  // The stages of a staged operation, in the order in which they run.
  Kind27 = 27,
  Kind29 = 29,
  Kind28 = 28,
  Kind31 = 31,
  Kind30 = 30,
  Kind32 = 32,
  ReduceDepth = 33,
  ReduceDepthMip = 34,
  Kind35 = 35,  // only a dispatch can do it
  Decompress = 36,
  DrawVerticesWithDepth = 37,
};
inline constexpr u32 kLastBlitKind = 37;

// How the draw path samples and writes.
enum class BlitDrawOption : u32 {
  Bilinear = 1 << 0,
  SrgbWrite = 1 << 1,
  SrgbRead = 1 << 2,
  OwnDimensions = 1 << 3,  // the source is sampled by coordinates of its own dimensionality (mip levels)
  ConstantAlpha = 1 << 4,  // of a blended copy
  MirrorX = 1 << 5,
  MirrorY = 1 << 6,
  SamplesOnce = 1 << 7,           // a multisampled draw shades each pixel once, not each sample
  BufferImageCopy = 1 << 11,      // a dispatch between a linear surface and another, with pitches of their own
  PerGpuSampleTables = 1 << 12,   // four sample-location and centroid tables, one for each linked GPU
  PerPixelSampleTable = 1 << 13,  // the operation's location tables hold a pattern for each pixel of a quad
  RasterOverride = 1 << 14,       // the draw takes the masked raster configuration, whatever its targets
  // Passed on from an image copy's request (BlitCopyFlag::Option13 and Option14).
  CopyOption13 = 1 << 15,
  CopyOption14 = 1 << 16,
  AlphaSource = 1 << 17,  // a copy's or mip's source has a format with alpha (IsBlitAlphaFormat)
  GivenRects = 1 << 18,   // a decompression draws the caller's rectangles, not the whole surface
  // Passed on from a resolve's request (BlitResolveFlag::Option2 and Option3).
  ResolveOption2 = 1 << 19,
  ResolveOption3 = 1 << 20,
};
QOR_FLAGS(BlitDrawOption)

// What a draw of explicit vertices with depth (DrawVerticesWithDepth) tests and writes, as its caller chose.
enum class BlitDepthStencilFlag : u32 {
  DepthTest = 1 << 0,
  StencilTest = 1 << 1,
  DepthWrite = 1 << 2,
};
QOR_FLAGS(BlitDepthStencilFlag)

// One of the two compares of the stencil result that hierarchical stencil keeps.
struct BlitStencilCompare {
  bool enable = false;
  u32 function = 0;  // 0 to 7
  u8 value = 0;
  u8 mask = 0;
};

struct BlitDepthStencilState {
  Flags<BlitDepthStencilFlag> flags;
  u32 depthFunc = 0;  // compare functions 0 to 7
  u32 stencilFunc = 0;
  // The hardware's stencil operations.
  u32 stencilFailOp = 0;
  u32 depthFailOp = 0;
  u32 passOp = 0;
  u8 stencilRef = 0;
  u8 stencilReadMask = 0;
  u8 stencilWriteMask = 0;
  std::array<BlitStencilCompare, 2> compares{};
};

// The explicit geometry of operations 5 and 37.
enum class BlitGeometry : u32 { Rectangles, Triangles };

enum class BlitFlag : u32 {
  FastClear = 1 << 0,
  FastDepthClear = 1 << 1,
  FastStencilClear = 1 << 2,
  ClearColor = 1 << 3,
  ClearDepth = 1 << 4,
  ClearStencil = 1 << 5,
  DerivedPass = 1 << 6,  // of a resolve or decompression sequence: its stencil test passes where the first failed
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

  // The draw path.
  Spans = 1 << 24,             // each rectangle is x1 by y1 elements, from where the previous one ended
  AlternateReserve = 1 << 25,  // reserves through the client's alternate callback
  RotatesClipRects = 1 << 26,  // the clip rectangles are given unturned, and turn with the destination
  TargetAsSource = 1 << 27,    // a copy that reads its first target as a second source, to convert into its format
  ConvertsSource = 1 << 29,    // a copy that converts from its source's format
  Kind7Option = 1 << 28,       // of a kind-7 operation of two planes, which chooses its program by it
  ColorMatrix = 1u << 30,      // a copy from video converts through `colorMatrix`
  RotatedSource = 1u << 31,    // the source's corners turn by `rotation`, as a rotated destination's do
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

// A rectangle of one plane of a multi-plane conversion, and the extent of that plane.
struct BlitPlaneRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width = 1, height = 1;
};

// What the multi-plane conversion (Present) gives its programs beyond its surfaces. Its builder fills it.
struct BlitPlaneConversion {
  // Word 0 the plane count (1 to 3), word 1 a value, word 2 a flag, then the words of the planes; a word beyond the
  // block reads as 0.
  std::span<const u32> block;
  std::array<float, 12> colorMatrix{};
  std::array<BlitPlaneRect, 2> planeRects{};
  std::array<float, 4> corners{};  // the source's texture coordinates s0, t0, s1, t1
  std::array<float, 2> size{};     // of the offsets that the second plane's transform takes
  bool normalized = false;         // the plane rectangles are given in normalised coordinates
  bool firstTransformOnly = false;
  bool offsetsBySize = false;
  bool turnsCorners = false;  // the corners turn by `rotation`, and the second plane's transform does not
};

// One of an operation's two index maps: 0, 1, 2, 3, or 3, 2, 1, 0 descending, from entry `start` on, round the four
// entries. The identity is the map of start 0.
using BlitIndexMap = std::array<u32, 4>;
constexpr BlitIndexMap TurnedIndexMap(u32 start, bool descending = false) {
  BlitIndexMap map{};
  for (u32 k = 0; k < 4; ++k) map[(start + k) % 4] = descending ? 3 - k : k;
  return map;
}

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
  // The index maps of the source's corners and of the target's, which turn and mirror with the operation.
  BlitIndexMap sourceSwizzle = TurnedIndexMap(0);
  BlitIndexMap targetSwizzle = TurnedIndexMap(0);
  const PresentConstants* present = nullptr;
  u32 cachePolicy = 0;
  u32 plane = 0;  // that the pass writes, of a destination written plane by plane

  // The draw and compute paths.
  Flags<BlitDrawOption> drawOptions;
  BlitSurface* depthSource = nullptr;  // of a depth decompression, when it is not the target
  u32 sampleCount = 1;
  u32 subMode = 0;
  u32 resolveMode = 0;  // 0 averages
  u32 resolveSamples = 0;
  u32 maxSampleDistance = 0;
  float depthClearValue = 0;
  u32 stencilClearValue = 0;
  std::array<u32, 2> blendFactors{};
  BlitColor blendConstant{};
  BlitGeometry geometry = BlitGeometry::Rectangles;
  std::span<const float> vertices;              // 12 floats: three positions
  std::span<const float> extraVertexData;       // the floats that follow each vertex
  const u32* constants = nullptr;               // the words that some operations give their shaders
  u32 level = 0;                                // of operation 7: 0 to 15, which its program reads as a fraction
  const YuvToRgb* colorMatrix = nullptr;        // of a copy from video: the conversion to RGB
  const BlitPlaneConversion* planes = nullptr;  // of Present
  const BlitDepthStencilState* depthStencil = nullptr;  // of DrawVerticesWithDepth
  BlitMemory condition;                                 // a conditional copy runs when this dword is 1

  // Of multisampled draws: the tables that the client chose by sample count, one, or one for each linked GPU. An empty
  // location table means the device's own, an empty priority table the identity.
  std::array<std::span<const BlitSamplePosition>, kSampleTables> sampleLocations{};
  std::array<std::span<const u32>, kSampleTables> centroidPriorities{};
  std::array<SampleFitRecord, kSampleTables> sampleFits{};

  // Progress.
  u32 rectsDone = 0;
  u32 clipRectsDone = 0;
  u32 remaining = 0;
  u32 passToken = 0;  // the draws of the current pass
  u32 passIndex = 0;  // of a clear that numbers its passes: the pass, from 1

  bool Has(BlitFlag flag) const { return flags.Has(flag); }
  // The samples of a multisampled surface: how many, where they lie, and whether their tables differ between the
  // pixels of a quad and, where the entry lets the surface say so, between linked GPUs.
  void TakeSamplesOf(const BlitSurface& surface, bool perGpuTables) {
    sampleCount = std::max(surface.sampleCount, 1u);
    sampleLocations = surface.sampleLocations;
    centroidPriorities = surface.centroidPriorities;
    maxSampleDistance = surface.maxSampleDistance;
    drawOptions.Set(BlitDrawOption::PerPixelSampleTable, surface.flags.Has(BlitSurfaceFlag::PerPixelSamples));
    drawOptions.Set(BlitDrawOption::PerGpuSampleTables,
                    perGpuTables && surface.flags.Has(BlitSurfaceFlag::PerGpuSampleTables));
  }
  // One sample-location and centroid table, or, with a table for each linked GPU, one each.
  u32 SampleTableCount() const { return drawOptions.Has(BlitDrawOption::PerGpuSampleTables) ? kSampleTables : 1; }
  // Another run of the operation draws every rectangle again, through every clip rectangle.
  void RestartProgress() { rectsDone = clipRectsDone = 0; }
  // An operation run as another (a plane, a retyped surface) reports that one's progress.
  void TakeProgress(const BlitOperation& pass) {
    rectsDone = pass.rectsDone;
    clipRectsDone = pass.clipRectsDone;
  }
  // What is left once it has run: a single rectangle drawn through clip rectangles counts them.
  u32 Undone() const {
    const bool throughClips = destRects.size() == 1 && !clipRects.empty();
    const u32 total = u32(throughClips ? clipRects.size() : destRects.size());
    return total - std::min(total, throughClips ? clipRectsDone : rectsDone);
  }
  // Many clip rectangles of one rectangle are drawn as rectangles, clipped by it: the draws then take as many
  // rectangles as a pass holds, where clip rectangles go four to a draw. Where the destination's corners turn, the
  // source's or both, the roles stay: each small rectangle would turn about its own corners, not the one rectangle's.
  // `clip` holds the one rectangle.
  void DrawClipRectsAsRects(std::array<BlitRect, 1>& clip) {
    constexpr size_t kMaxClipSwaps = 1024;
    if (destRects.size() != 1 || clipRects.empty() || clipRects.size() > kMaxClipSwaps) return;
    if (flags.HasAny(BlitFlag::Rotated | BlitFlag::RotatedSource)) return;
    if (!sourceRects.empty() && sourceRects[0] != destRects[0]) return;
    clip[0] = destRects[0];
    const std::span<BlitRect> rects{const_cast<BlitRect*>(clipRects.data()), clipRects.size()};
    if (!sourceRects.empty()) sourceRects = rects;
    destRects = rects;
    clipRects = clip;
  }
  BlitSurface& Source() const { return sources.front(); }
  BlitSurface& Target() const { return targets.front(); }
};

}  // namespace qor
