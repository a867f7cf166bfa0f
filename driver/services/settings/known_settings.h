// Every registry value of the settings subkey that the driver reads, with the values that each takes, so that a tool
// which puts values there can refuse one that the driver would misread or never read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/types.h"

namespace qor {

enum class SettingForm {
  Truth,        // 0 or 1
  Integer,      // a signed 32-bit integer, in decimal or with the prefixes of C
  Unsigned,     // an unsigned one, from `low` to `high`, or one of `choices` where those are given
  Real,         // a finite number
  OptionNames,  // NAME[,NAME...] of compiler options
};

struct KnownSetting {
  std::string_view name;
  SettingForm form;
  u32 low = 0;
  u32 high = ~0u;
  std::span<const u32> choices = {};
};

// The values that the driver reads one by one, outside its blocks of settings.
inline constexpr KnownSetting kTraceGateSetting{"LogEvent", SettingForm::Unsigned};
inline constexpr KnownSetting kAllocationTraceGateSetting{"VidMemLog", SettingForm::Unsigned};
inline constexpr KnownSetting kProfileLevelSetting{"VantorAI", SettingForm::Unsigned};
inline constexpr KnownSetting kProfileGpuIdSetting{"AppGpuId", SettingForm::Unsigned};

// Names compare without regard to case, as the driver compares them.
std::optional<KnownSetting> FindKnownSetting(std::string_view name);

// Why `text` is not a value that `setting` takes, or nothing when it is one.
std::optional<std::string> RefuseSettingValue(const KnownSetting& setting, std::string_view text);

// The same for NAME=VALUE, as the tools take a setting: the name must be known and the value one that it takes.
std::optional<std::string> RefuseSettingAssignment(std::string_view assignment);

}  // namespace qor
