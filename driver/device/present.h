// The argument records of the presentation and display operations of the layer interface.
#pragma once

#include "common/flags.h"
#include "interface/dxgi_format.h"
#include "interface/kernel_memory.h"

namespace qor {

class Resource;
class Subresource;

// The hardware layer's resolve of a multisampled surface into a single-sampled one.
inline constexpr u32 kResolvePredicated = 1 << 0;  // of its flags
struct SurfaceResolve {
  u32 flags = 0;
  Subresource* destination = nullptr;
  Subresource* source = nullptr;
  DxgiFormat format{};
  u32 reserved = 0;
};

// The hardware layer's conversion of a presented image for an output mode.
struct SurfaceConversion {
  Subresource* destination = nullptr;
  Subresource* source = nullptr;
  u32 outputKind = 0;
  u32 one = 1;
};

enum class PresentFlag : u32 {
  Blit = 1 << 0,
  Flip = 1 << 1,
  PreferRight = 1 << 2,  // of a stereo pair
  TemporaryMono = 1 << 3,
  // The driver's own.
  OnSyncStream = 1 << 28,
  ReferenceSource = 1 << 29,  // submits a use of the source after the present
  NoOverlay = 1 << 30,
  SkipRuntime = 1u << 31,  // all but the runtime's present
};
QOR_FLAGS(PresentFlag)

// A plane of a multi-plane present, in the runtime's layout.
struct OverlayPlane {
  u64 reserved0;
  Resource* resource;
  u32 word16;
  u8 reserved[108];
};
static_assert(sizeof(OverlayPlane) == 128 && offsetof(OverlayPlane, word16) == 16);

struct PresentArgs {
  Resource* source = nullptr;
  u32 sourceSubresource = 0;
  Resource* destination = nullptr;  // null: none
  u32 destinationSubresource = 0;
  void* dxgiContext = nullptr;  // the runtime's, handed back to it
  Flags<PresentFlag> flags;
  u32 flipInterval = 0;
  Resource* const* surfaces = nullptr;
  u32 surfaceCount = 0;
  u32 planeCount = 0;
  const OverlayPlane* planes = nullptr;
};

enum class BltFlag : u32 {
  Resolve = 1 << 0,
  Convert = 1 << 1,
  Stretch = 1 << 2,
  Present = 1 << 3,
  // The driver's own.
  Flag4 = 1 << 4,
  WholeSource = 1 << 5,
};
QOR_FLAGS(BltFlag)

struct BltRect {
  u32 left, top, right, bottom;
};

struct BltArgs {
  Resource* destination = nullptr;
  u32 destinationSubresource = 0;
  BltRect destinationRect{};
  Resource* source = nullptr;
  u32 sourceSubresource = 0;
  BltRect sourceRect{};
  Flags<BltFlag> flags;
  u32 rotation = 1;  // 1: identity
};

}  // namespace qor
