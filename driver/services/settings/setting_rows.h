// The registry values of the adapter's settings and of the DDI settings.
#pragma once

#include "driver/services/settings/ddi_settings.h"
#include "driver/services/settings/known_settings.h"
#include "driver/services/settings/setting_table.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

inline constexpr SettingRow<SettingsBlock> kAdapterSettingRows[] = {
#define QOR_SETTING(type, field, initial, scope, valueName) {&SettingsBlock::field, SettingScope::scope, valueName},
#include "driver/services/settings/front_settings.def"
#include "driver/services/settings/hardware_settings.def"
#undef QOR_SETTING
};

inline constexpr SettingRow<DdiSettings> kDdiSettingRows[] = {
#define QOR_SETTING(type, field, initial, scope, valueName) {&DdiSettings::field, SettingScope::scope, valueName},
#include "driver/services/settings/ddi_settings.def"
#undef QOR_SETTING
};

// At level 0 the driver does nothing for particular applications, unless a value of its own asks for it. Without the
// value the level stays as it is.
inline void ReadVantorAILevel(const SettingsSource& source, u32& level) {
  source.Read(kProfileLevelSetting.name, level, SettingScope::AnyKey);
}

}  // namespace qor
