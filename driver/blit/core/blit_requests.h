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
  FastDepth = 1 << 1,  // the depth and the stencil may be cleared in their metadata
  FastStencil = 1 << 2,
  Color = 1 << 3,
  Depth = 1 << 4,
  Stencil = 1 << 5,
  Predicated = 1 << 6,
  SrgbWrite = 1 << 7,
};
QOR_FLAGS(BlitClearFlag)

struct BlitClearRequest {
  Flags<BlitClearFlag> flags;
  std::span<const BlitRect> rects;  // none: the whole colour target
  BlitSurface colorTarget;
  BlitColor color{};  // integer formats take integers, as floats
  BlitSurface depthTarget;
  float depth = 0;
  u32 stencil = 0;
  u32 writeMask = 0;  // 0: every channel
  std::span<const BlitRect> clipRects;
  u32 rotation = 0;  // quarter turns
  u32 rasterOp = 0;
  u32 firstSlice = 0;
  u32 endSlice = 0;  // 0: the colour target's own slice alone
  u32 undone = 0;    // the answer: the rectangles left
};

enum class BlitMipFlag : u32 { Predicated = 1 << 0, Bilinear = 1 << 1, SrgbWrite = 1 << 2, SrgbRead = 1 << 3 };
QOR_FLAGS(BlitMipFlag)

// Each level is made from the one before it.
struct BlitMipRequest {
  Flags<BlitMipFlag> flags;
  u32 slicesPerLevel = 0;  // 0 counts as 1
  u32 levelCount = 0;
  std::span<const BlitSurface> surfaces;  // level l of slice s at l + levelCount x s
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
