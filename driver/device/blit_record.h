// The one request of every copy between subresources of the core device.
#pragma once

#include "common/flags.h"
#include "interface/d3d12/handles.h"

namespace qor {

class Subresource;

enum class BlitRecordFlag : u32 {
  Dxgi = 1 << 0,
  Copy = 1 << 1,
  Predicated = 1 << 2,
  Filtered = 1 << 3,
  ToFloat = 1 << 4,          // the destination format is a float format and the source's is not
  FromFloat = 1 << 5,        // the source format is a float format and the destination's is not
  RawSource = 1 << 6,        // the source box is in the destination's format; for the CPU copy, raw memory
  MirrorX = 1 << 7,          // the source is read right to left
  MirrorY = 1 << 8,          // the source is read bottom to top
  WholeSurfaces = 1 << 9,    // a copy between a resource and its companion
  OverlapInPlace = 1 << 10,  // the boxes overlap within one subresource
  TileInBuffer = 1 << 11,    // one side is a tile's rows in a buffer (`bufferTile`); the boxes are the tile's
  BufferIsSource = 1 << 12,  // of a tile copy: the buffer is read, the tiled resource written
};
QOR_FLAGS(BlitRecordFlag)

inline constexpr Flags<BlitRecordFlag> kConvertingBlit =
    BlitRecordFlag::Filtered | BlitRecordFlag::ToFloat | BlitRecordFlag::FromFloat;

// A chunk of the staging buffer, or any CPU memory that a raw-source blit reads.
struct SourceMemory {
  u64 cpuAddress = 0;
  u32 offset = 0;  // in the staging buffer
  u32 width = 0;   // elements
  u32 rowPitch = 0;
  u32 height = 0;  // rows
};

// Where a tile lies in the buffer of a tile copy: its rows, one after the other, each the tile's full width.
struct BufferTile {
  u64 offset = 0;
  u32 rowPitch = 0;
  u32 slicePitch = 0;  // of a volume's tile, whose slices follow each other
};

struct BlitRecord {
  Subresource* destination = nullptr;
  ddi::Box destinationBox{};
  Subresource* source = nullptr;
  ddi::Box sourceBox{};
  Flags<BlitRecordFlag> flags;
  u32 rotation = 1;  // the runtime's turn of the destination: 1 upright, 2, 3 and 4 by quarter turns clockwise
  const SourceMemory* sourceMemory = nullptr;
  const BufferTile* bufferTile = nullptr;
};

}  // namespace qor
