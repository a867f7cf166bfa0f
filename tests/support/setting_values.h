// Puts a setting's value in the stand-in registry, for the adapters that are opened afterwards.
#pragma once

#include "driver/d3d12/device/gpu_settings.h"
#include "driver/services/settings/setting_rows.h"
#include "platform/posix/testing.h"

namespace qor {

template <typename T>
void SetSetting(T SettingsBlock::*field, std::string_view text) {
  const auto* row =
      std::ranges::find(kAdapterSettingRows, SettingField<SettingsBlock>(field), &SettingRow<SettingsBlock>::field);
  platform::testing::SetRegistryText("KLV", row->valueName, text);
}

template <typename T>
void SetSetting(T DdiSettings::*field, std::string_view text) {
  const auto* row =
      std::ranges::find(kDdiSettingRows, SettingField<DdiSettings>(field), &SettingRow<DdiSettings>::field);
  platform::testing::SetRegistryText("KLV", row->valueName, text);
}

template <typename T>
void SetSetting(T HwlZuSettings::*field, std::string_view text) {
  static constexpr SettingRow<HwlZuSettings> kRows[] = {
#define QOR_SETTING(type, name, initial, valueName) {&HwlZuSettings::name, SettingScope::Subkey, valueName},
#include "driver/services/settings/gpu_settings.def"
#undef QOR_SETTING
  };
  const auto* row = std::ranges::find(kRows, SettingField<HwlZuSettings>(field), &SettingRow<HwlZuSettings>::field);
  platform::testing::SetRegistryText("KLV", row->valueName, text);
}

// A layered device compiles its shaders only when asked to. Made before the adapter reads its settings, this asks it
// to, and forgets every setting when it goes.
struct LayeredShadersCompiled {
  LayeredShadersCompiled() { SetSetting(&SettingsBlock::compileLayeredShaders, "1"); }
  ~LayeredShadersCompiled() { platform::testing::ClearRegistry(); }
};

// Made before the adapter reads its settings: command buffers of 4 KiB, too small for a drawing pass of the blit
// library.
struct TinyCommandBuffers {
  TinyCommandBuffers() {
    SetSetting(&SettingsBlock::graphicsMinCommandBytes0, "4096");
    SetSetting(&SettingsBlock::graphicsMaxCommandBytes0, "4096");
  }
};

}  // namespace qor
