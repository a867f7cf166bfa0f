// One GPU's surface-addressing library, with the rules by which Direct3D 12 resources are laid out on it.
#pragma once

#include "driver/formats/addressing/surface_addressing.h"
#include "driver/formats/gpu_info.h"
#include "interface/status.h"

namespace qor {

struct GpuAddressingContext {
  SurfaceCaps caps;
  SurfaceAddressing::Handle library;
};

// The adapter adds the flags that come from its settings to `caps`.
Status CreateGpuAddressing(GpuAddressingContext& context, const HwlZuGpuInfo& gpu, const SurfaceCaps& caps,
                           const SurfaceAddressingCallbacks& callbacks);

// Gives a library the chip's tiling registers, and the conventions in which the driver makes its requests.
void FillTilingConfig(const ChipRegisters& registers, SurfaceAddressingCreateInput& input);

}  // namespace qor
