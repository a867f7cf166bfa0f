// The tunables and hardware workarounds of one GPU.
#pragma once

#include "common/types.h"

namespace qor {

struct ChipConfig;
struct HwlZuGpuInfo;

struct HwlZuSettings {
  // The defaults, overwritten by the chip's workarounds and then by the registry.
  static HwlZuSettings Read(const HwlZuGpuInfo& gpu, const ChipConfig& chip);

#define QOR_SETTING(type, field, initial, valueName) type field = initial;
#include "driver/d3d12/device/gpu_settings.def"
#undef QOR_SETTING
};

}  // namespace qor
