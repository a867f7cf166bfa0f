// The steps by which HwlSettings turns the defaults into an adapter's settings.
#pragma once

#include "driver/services/settings/settings_block.h"
#include "interface/adapter_info.h"

namespace qor {

class AppProfile;
struct ProcessorTopology;

// A range of revisions of one family.
struct ChipRange {
  bool Contains(const AdapterChipBlock& chip) const {
    return chip.family == family && chip.revision >= first && chip.revision <= last;
  }

  ChipFamily family;
  u32 first;
  u32 last;
};
inline constexpr ChipRange kLargeFamily120{ChipFamily::F120, 40, 59};
inline constexpr ChipRange kSmallFamily125{ChipFamily::F125, 129, 254};

// chip_settings.cpp: defaults that follow from the hardware.
void ComputeChipConfig(SettingsBlock& block, ChipId chip);
void ApplyAdapterConfig(SettingsBlock& block, const AdapterCapsBlock& caps, const AdapterChipBlock& chip);
void ApplyFeatureDefaults(SettingsBlock& block, const AdapterCapsBlock& caps, const AdapterChipBlock& chip);
void ApplyAdapterInfoDefaults(SettingsBlock& block, const AdapterCapsBlock& caps, const AdapterChipBlock& chip);

// profile_settings.cpp: the records of the application's profile, which the registry may overrule or may not.
void ApplyWeakProfileRecords(SettingsBlock& block, const AppProfile& profile, const ProcessorTopology& processors,
                             const AdapterCapsBlock& caps, const AdapterChipBlock& chip);
void ApplyStrongProfileRecords(SettingsBlock& block, const AppProfile& profile);

// derived_settings.cpp: the rules that tie settings to each other, and overrule all else.
void DeriveSettings(SettingsBlock& block, const ProcessorTopology& processors);
void DeriveHardwareSettings(SettingsBlock& block, const AdapterChipBlock& chip);

inline constexpr float kMaxTessellationFactor = 64.0f;

}  // namespace qor
