// Barriers: which stages to wait for and which caches to flush, and the packets that do so. A copy list needs none.
#pragma once

#include "interface/d3d12/commands.h"

namespace qor {

class HwlZuCmdList;
class HwlZuResource;

// The states that the driver's own passes put a resource in.
namespace internal_state {
inline constexpr auto kFragmentExpand = ddi::ResourceState{0x4000};
inline constexpr auto kColorFastClear = ddi::ResourceState{0x8000};
inline constexpr auto kDepthFastClear = ddi::ResourceState{0x10000};
inline constexpr auto kColorDecompress = ddi::ResourceState{0x20000};
}  // namespace internal_state

enum class SyncFlag : u32 {
  HoldPrefetcher = 1 << 0,
  WaitPixel = 1 << 1,
  WaitVertex = 1 << 2,
  WaitCompute = 1 << 3,
  VectorCache = 1 << 4,
  SharedCache = 1 << 5,
  ScalarCache = 1 << 6,
  WaitColorWrites = 1 << 7,
  WaitDepthWrites = 1 << 8,
  ColorCache = 1 << 9,
  DepthCache = 1 << 10,
  DrainPipe = 1 << 11,  // and flush the targets' caches at its end
  ColorMetadata = 1 << 12,
  DepthMetadata = 1 << 13,
};
QOR_FLAGS(SyncFlag)

// A resource of one row needs nothing between two states that only read.
Flags<SyncFlag> ComputeSyncFlags(Flags<ddi::ResourceState> before, Flags<ddi::ResourceState> after, bool isOneRow);

// Covers the resource up to the end of `subresource`, which may be kAllSubresources.
void WriteTransition(HwlZuCmdList& list, const HwlZuResource& resource, u32 subresource,
                     Flags<ddi::ResourceState> before, Flags<ddi::ResourceState> after);
// For aliasing. Null stands for any resource.
void WriteResourceFlush(HwlZuCmdList& list, const HwlZuResource* resource);
void WriteFullFlush(HwlZuCmdList& list);

// The simple flush around the driver's own passes.
enum class FlushKind : u32 { WaitGraphics = 1 << 0, WaitCompute = 1 << 1, VectorCaches = 1 << 2, ScalarCache = 1 << 3 };
QOR_FLAGS(FlushKind)
void WriteFlushKind(HwlZuCmdList& list, Flags<FlushKind> kind);

// Nothing that follows starts before all earlier work has finished and reached memory.
void WaitForIdle(HwlZuCmdList& list);

}  // namespace qor
