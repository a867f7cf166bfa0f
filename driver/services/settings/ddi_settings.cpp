// Reads the DDI settings.
#include "driver/services/settings/ddi_settings.h"

#include "driver/formats/gpu_info.h"
#include "driver/services/settings/setting_rows.h"

namespace qor {

DdiSettings DdiSettings::Read(const SettingsSource& source, const GpuFeatures& features) {
  DdiSettings settings;
  u32 vantorAILevel = 1;
  ReadVantorAILevel(source, vantorAILevel);
  if (vantorAILevel == 0) settings.appProfilesEnable = false;
  if (features.minPrecision) settings.minPrecisionMode = 2;
  if (!features.pagedTiles) settings.pagedTilesByDefault = false;

  ReadSettings(kDdiSettingRows, source, settings);

  if (!settings.virtualAddressingEnable) settings.residencyCallsEnable = false;
  settings.tiledResourceTier = std::min(settings.tiledResourceTier, features.tiledResourceTier);
  return settings;
}

}  // namespace qor
