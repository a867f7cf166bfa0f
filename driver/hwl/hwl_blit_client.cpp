#include "driver/hwl/hwl_blit_client.h"

#include "driver/blit/core/blit_library.h"
#include "driver/device/core_device.h"
#include "driver/front/adapter.h"
#include "driver/front/ddi_device.h"
#include "driver/hwl/cmd_buffer.h"

namespace qor {

void HwlBlitClient::FillConfig(BlitLibraryCreateInfo& info) const {
  const Adapter& adapter = Device().Device().GetAdapter();
  for (u32 node = 0; node < adapter.NodeCount(); ++node) {
    const AdapterChipBlock& chip = adapter.Chip(node);
    info.gpus[node] = {chip.family, chip.revision, chip.registers.addressConfig, chip.registers.activeUnitMasks};
  }
  info.tileModes = adapter.Chip().registers.tileModes;
  // The device stops and restarts its queries itself, when the stream changes its mode.
  info.options |= BlitOption::KeepCounters | BlitOption::KeepStatistics;
  info.callbacks.reserveSpace = [](CmdStream& stream, u32 dwords, u32 patchEntries) {
    HwlCmdBuffer::From(stream).ReserveWithPredication(dwords, patchEntries);
    return BlitResult::Ok;
  };
}

}  // namespace qor
