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
