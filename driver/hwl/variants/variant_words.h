// The faults of each chip that the hardware layer works around, as four words of flags that the settings can replace.
#pragma once

#include <span>

#include "common/flags.h"
#include "interface/adapter_info.h"

namespace qor {

struct SettingsBlock;

// Nothing reads the numbered flags.
enum class ShaderWorkaround : u32 {
  Flag0 = 1 << 0,
  EmptyWaves = 1 << 1,
  DepthExport = 1 << 2,
  Flag3 = 1 << 3,
  ResetPrimitiveId = 1 << 4,
  MinimumSharedMemory = 1 << 5,  // for every group of more than one wave
  StoreCoalescing = 1 << 6,
  RewriteLocalResources = 1 << 7,
  Flag8 = 1 << 8,
  IdleAroundLargeGroups = 1 << 9,
  BackedNullBuffers = 1 << 10,  // even an empty descriptor needs a valid address
};
QOR_FLAGS(ShaderWorkaround)

enum class MetadataWorkaround : u32 {
  SyncWhenMetadataEnds = 1 << 2,
  ClampInMode4 = 1 << 3,
};
QOR_FLAGS(MetadataWorkaround)

enum class SurfaceWorkaround : u32 {
  DepthRetest = 1 << 0,
  OverrasterizeAfterDepth = 1 << 1,
  Flag4 = 1 << 4,
  OneThickTileMode = 1 << 8,
};
QOR_FLAGS(SurfaceWorkaround)

enum class DrawWorkaround : u32 {
  PadMipTail = 1 << 0,
  NonZeroIndexBase = 1 << 1,
  OneWaveOfPatches = 1 << 2,
  PartialVertexWaves = 1 << 3,
  RewriteIndexType = 1 << 4,
  FlushSmallInstances = 1 << 5,
  CounterShift = 1 << 6,
  ResetSmallDraws = 1 << 7,
};
QOR_FLAGS(DrawWorkaround)

struct VariantWords {
  void ApplyOverrides(const SettingsBlock& settings);

  Flags<ShaderWorkaround> shader;      // word 0
  Flags<MetadataWorkaround> metadata;  // word 1
  Flags<SurfaceWorkaround> surface;    // word 2
  Flags<DrawWorkaround> draw;          // word 3
};

VariantWords ComputeVariantAWords(ChipId chip);
VariantWords ComputeVariantBWords(ChipId chip);
VariantWords ComputeVariantCWords(ChipId chip);

// Adds the compiler's share of the workarounds to its option words.
void ApplyVariantCompileFlags(ChipId chip, std::span<u32> options);

}  // namespace qor
