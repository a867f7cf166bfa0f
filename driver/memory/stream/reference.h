// How a command buffer tells the kernel-mode driver that it uses an allocation, and where.
#pragma once

#include "driver/memory/stream/stream_desc.h"

namespace qor {

// What a patch location holds. It also decides whether the use is a write. A kind named High is the second location of
// the kind before it.
enum class ReferenceKind : u32 {
  Presented = 1,
  ColorTarget = 1,  // what a present reads, too
  Kind3 = 3,
  DepthTarget = 3,
  Image = 5,
  IndexBuffer = 18,
  IndexBufferHigh = 96,
  MoveSource = 19,
  MoveSourceHigh = 110,
  MoveDestination = 20,
  MoveDestinationHigh = 111,
  BufferStart = 29,
  // The code that a stage's program registers point at, by the stage it runs in.
  ExportCode = 33,
  GeometryCode = 34,
  VertexCode = 35,
  PixelCode = 36,
  LocalCode = 124,
  HullCode = 125,
  ComputeCode = 126,
  StreamOutBuffer = 47,
  Descriptor = 48,
  DescriptorHigh = 98,
  HierDepth = 51,
  FragmentMask = 54,
  ClearMask = 55,  // and compressed colour
  SurfaceSync = 52,
  RegisterLoad = 60,
  RegisterLoadHigh = 100,
  EventResults = 62,
  EventResultsHigh = 102,
  EventValue = 63,
  EventValueHigh = 103,
  Wait = 66,
  WaitHigh = 106,
  StreamOutSize = 67,
  StreamOutSizeHigh = 107,
  Predicate = 68,
  PredicateHigh = 108,
  FenceValue = 78,
  ShiftedBase83 = 83,  // these two take addresses in units of 256 bytes
  ShiftedBase86 = 86,
  ThreadTraceBuffer = 140,
  IndirectBase = 141,
  IndirectBaseHigh = 142,
  Chunk = 143,
  InteropFence = 171,  // the frame's fence value, for the kernel; no allocation
  ChunkTable = 150,
  FenceChunk = 152,
  Table = 166,
  TableHigh = 167,
  ConstantRam = 168,
  ConstantRamHigh = 169,
  CopyData = 172,
  CopyDataHigh = 173,
  ForeignAddress = 179,
  InteropAllocation = 186,
  Touched = 180,
  StreamingRing = 190,
  None = 256,
};

bool IsAddresslessReferenceKind(ReferenceKind kind);
bool IsWritingReferenceKind(ReferenceKind kind);

struct AllocationReference {
  ReferenceKind kind;
  ReferenceKind secondKind = ReferenceKind::None;
  u64 address = 0;  // as the commands hold it; the second location takes the high half
  // Of the two locations, from `patchBase`.
  u32 dwordOffset = 0;
  u32 secondDwordOffset = 0;
  u32 subIndex = 0;
  u32 driverFlags = 0;
  SubStream subStream = SubStream::Main;
  const u32* patchBase = nullptr;  // null: the sub-stream's write pointer
};

}  // namespace qor
