/*
 * Builds the settings of one GPU in layers, each overwriting the one before: the field defaults,
 * the workarounds of the chip's family and revision, a limit from the active units, then the
 * registry if there is one. One .def list expands here into rows that tie fields to registry value
 * names, and in the header into the fields themselves, so a setting added there gets both.
 */
#include "driver/d3d12/device/gpu_settings.h"

#include "driver/formats/chip_config.h"
#include "driver/formats/gpu_info.h"
#include "driver/services/settings/setting_table.h"

namespace qor {
namespace {

constexpr SettingRow<HwlZuSettings> kRows[] = {
#define QOR_SETTING(type, field, initial, valueName) {&HwlZuSettings::field, SettingScope::Subkey, valueName},
#include "driver/services/settings/gpu_settings.def"
#undef QOR_SETTING
};

}  // namespace

HwlZuSettings HwlZuSettings::ForChip(ChipId chip) {
  HwlZuSettings settings;
  const auto revisionIn = [&](u32 first, u32 last) { return chip.revision >= first && chip.revision <= last; };
  // A family without a case keeps the defaults. Revision 65 of F130, for example, gets
  // syncAfterStreamOut and switchOnEndOfPacket, but neither fixedScalarRegisterCount nor
  // depthTargetWorkaround.
  switch (chip.family) {
    case ChipFamily::F110: settings.lateVertexAllocation = false; break;
    case ChipFamily::F120:
      settings.resendIndexType = true;
      settings.flushBetweenDraws = settings.switchOnEndOfPacket = revisionIn(40, 59);
      settings.storeCoalesceWorkaround = revisionIn(20, 39);
      break;
    case ChipFamily::F125:
      settings.resendIndexType = settings.storeCoalesceWorkaround = true;
      if (revisionIn(129, 254)) settings.lateVertexAllocation = false;
      break;
    case ChipFamily::F130:
      settings.resendIndexType = settings.scalarRangeCheckWorkaround = true;
      settings.fixedScalarRegisterCount = revisionIn(0, 39);
      settings.depthTargetWorkaround = revisionIn(0, 39);
      settings.syncAfterStreamOut = revisionIn(20, 39) || revisionIn(60, 79);
      settings.switchOnEndOfPacket = revisionIn(60, 79);
      break;
    case ChipFamily::F135:
      if (!revisionIn(1, 32)) break;
      settings.resendIndexType = settings.scalarRangeCheckWorkaround = true;
      settings.fixedScalarRegisterCount = settings.countSecondUnitMasks = true;
      break;
  }
  return settings;
}

HwlZuSettings HwlZuSettings::Read(const HwlZuGpuInfo& gpu, const ChipConfig& chip) {
  HwlZuSettings settings = ForChip(gpu.chip);
  // Has to follow ForChip, which may set the same field, and precede the registry, which has the
  // last word.
  if (chip.WidestArray(gpu.registers->activeUnitMasks) <= 2) settings.lateVertexAllocation = false;
  if (gpu.registry) ReadSettings(kRows, *gpu.registry, settings);
  return settings;
}

}  // namespace qor
