// Creates a GPU's surface-addressing library from what the kernel-mode driver reports.
#include "driver/formats/layout/gpu_addressing.h"

#include "common/bits.h"

namespace qor {

void FillTilingConfig(const ChipRegisters& registers, SurfaceAddressingCreateInput& input) {
  input.flags.Clear(AddressingFlag::NoCubeSlicePadding);
  input.flags |= AddressingFlag::UseTileIndex | AddressingFlag::ExtendedSurfaceInfo;
  input.config = {.memoryConfig = registers.addressConfig,
                  .bankCountCode = Bits<0, 2>(registers.memoryBankConfig),
                  .bankMultiplierCode = Bits<2, 1>(registers.memoryBankConfig),
                  .tileModes = registers.tileModes,
                  .macroModes = registers.macroTileModes};
}

Status CreateGpuAddressing(GpuAddressingContext& context, const HwlZuGpuInfo& gpu, const SurfaceCaps& caps,
                           const SurfaceAddressingCallbacks& callbacks) {
  SurfaceAddressingCreateInput input{.gpuFamily = gpu.gpuFamily,
                                     .chipFamily = ToUnderlying(gpu.chip.family),
                                     .chipRevision = gpu.chip.revision,
                                     .callbacks = callbacks,
                                     .minPitchAlignment = gpu.minPitchAlignment};
  FillTilingConfig(*gpu.registers, input);
  context.caps = caps;
  return SurfaceAddressing::Create(input, context.library) == AddrResult::Ok ? Status::Ok : Status::Failed;
}

}  // namespace qor
