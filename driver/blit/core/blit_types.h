// The words that the blit library and its client share.
#pragma once

#include <array>

#include "common/flags.h"
#include "interface/handles.h"

namespace qor {

// The client's objects. The library only hands them back.
class CmdStream;
class GpuAllocation;
class TrackedSubresource;

enum class [[nodiscard]] BlitResult : u32{
    Ok = 0,
    Failed = 1,  // or not completed
    OutOfMemory = 2,
    Invalid = 3,
    NotSupported = 4,  // on this path: another may serve
    WindowTooSmall = 5,
    GpuMemoryNotAllowed = 6,
};

// What carries an operation out. A request names one of the first three; the library may turn a draw into a dispatch.
enum class BlitPath : u32 { Draw, MemoryMover, CopyEngine, Compute };

// The far edges are exclusive.
struct BlitRect {
  i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static constexpr BlitRect OfSize(u32 width, u32 height) { return {0, 0, i32(width), i32(height)}; }
  constexpr u32 Width() const { return u32(x1) - u32(x0); }
  constexpr u32 Height() const { return u32(y1) - u32(y0); }
  constexpr bool HasSizeOf(const BlitRect& other) const {
    return Width() == other.Width() && Height() == other.Height();
  }
  constexpr bool operator==(const BlitRect&) const = default;
};

// Of a request for GPU memory. The client reads only CpuVisible; the library sets the others as its callers name
// them.
enum class BlitMemoryFlag : u32 {
  LinkedGpus = 1 << 0,  // the memory serves each of the device's linked GPUs
  CpuVisible = 1 << 1,
  Bit2 = 1 << 2,
  Bit3 = 1 << 3,
};
QOR_FLAGS(BlitMemoryFlag)

struct BlitMemory {
  GpuAllocation* allocation = nullptr;
  GpuAddress address = 0;

  constexpr BlitMemory operator+(u64 bytes) const { return {allocation, address + bytes}; }
  constexpr bool operator==(const BlitMemory&) const = default;
};

enum class FillFlag : u32 {
  Predicated = 1 << 0,
  Dwords = 1 << 2,        // the pattern and the unit of the count are 32 bits, not 8
  OnPrefetcher = 1 << 3,  // the memory mover runs in the prefetcher, which can then read the result
  NoLeadingNop = 1 << 6,  // on the copy engine
};
QOR_FLAGS(FillFlag)

enum class MemoryCopyFlag : u32 {
  Predicated = 1 << 0,
  NoWait = 1 << 1,  // later packets do not wait for the memory mover
  OnPrefetcher = 1 << 2,
  MarkDestination = 1 << 4,  // see BlitSurfaceFlag::Marked
  NoLeadingNop = 1 << 7,
};
QOR_FLAGS(MemoryCopyFlag)

// In sixteenths of a pixel.
struct BlitSamplePosition {
  i32 x, y;
};

// The client's engine contexts. Each has one of its own, so that different threads can use them.
enum class BlitEngineSlot : u32 { Main, Upload, SyncCopy, ExtraCopy };
inline constexpr u32 kBlitEngineSlotCount = 4;

// Words that the library reports to its client at creation, for the client to keep.
inline constexpr u32 kBlitReportedWordCount = 6;
using BlitReportedWords = std::array<u32, kBlitReportedWordCount>;

}  // namespace qor
