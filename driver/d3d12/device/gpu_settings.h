// The tunables and hardware workarounds of one GPU.
#pragma once

#include "common/types.h"

namespace qor {

struct ChipConfig;
struct HwlZuGpuInfo;
struct ChipId;

// Where a hull shader's outputs wait for the domain shader: in shared memory, in a ring, or in either, by how finely
// the patches are tessellated.
enum class TessellationMode : u32 { OnChip, Offchip, Dynamic };

struct HwlZuSettings {
  // The defaults, overwritten by the chip's workarounds.
  static HwlZuSettings ForChip(ChipId chip);
  // Those, overwritten by the registry.
  static HwlZuSettings Read(const HwlZuGpuInfo& gpu, const ChipConfig& chip);

  TessellationMode Tessellation() const { return TessellationMode(tessellationMode); }

#define QOR_SETTING(type, field, initial, valueName) type field = initial;
#include "driver/services/settings/gpu_settings.def"
#undef QOR_SETTING
};

}  // namespace qor
