#include "driver/services/settings/known_settings.h"

#include <cmath>
#include <cstdlib>

#include "compiler/api/entry.h"
#include "driver/services/settings/compiler_settings.h"
#include "driver/services/system/text.h"

namespace qor {
namespace {

template <typename T>
constexpr SettingForm kFormOf = SettingForm::Unsigned;
template <>
constexpr SettingForm kFormOf<bool> = SettingForm::Truth;
template <>
constexpr SettingForm kFormOf<i32> = SettingForm::Integer;
template <>
constexpr SettingForm kFormOf<float> = SettingForm::Real;

// A derived setting has no value name, and no registry value.
constexpr KnownSetting kBlockSettings[] = {
#define QOR_SETTING(type, field, initial, scope, valueName) {valueName, kFormOf<type>},
#include "driver/services/settings/ddi_settings.def"
#include "driver/services/settings/front_settings.def"
#include "driver/services/settings/hardware_settings.def"
#undef QOR_SETTING
#define QOR_SETTING(type, field, initial, valueName) {valueName, kFormOf<type>},
#include "driver/services/settings/gpu_settings.def"
#undef QOR_SETTING
};

constexpr const KnownSetting* kSingleSettings[] = {&kTraceGateSetting,
                                                   &kAllocationTraceGateSetting,
                                                   &kProfileLevelSetting,
                                                   &kProfileGpuIdSetting,
                                                   &compiler_setting::kLevel,
                                                   &compiler_setting::kVectorRegisters,
                                                   &compiler_setting::kScalarRegisters,
                                                   &compiler_setting::kLdsSpillDwords,
                                                   &compiler_setting::kInlineDepth,
                                                   &compiler_setting::kLogFailures,
                                                   &compiler_setting::kLogPasses,
                                                   &compiler_setting::kEnable,
                                                   &compiler_setting::kDisable};

// The longest value that the settings store keeps; it passes over longer ones.
constexpr size_t kMaxValueLength = 255;

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

std::string DescribeRange(const KnownSetting& setting) {
  if (!setting.choices.empty()) {
    std::string text;
    for (size_t index = 0; index < setting.choices.size(); ++index) {
      text += index == 0 ? "" : index + 1 == setting.choices.size() ? " or " : ", ";
      text += std::to_string(setting.choices[index]);
    }
    return text;
  }
  return "a whole number from " + std::to_string(setting.low) + " to " + std::to_string(setting.high);
}

std::optional<std::string> RefuseOptionNames(const KnownSetting& setting, std::string_view names) {
  constexpr size_t kMaxNames = compiler_setting::kMaxOptionNames;
  if (size_t(std::ranges::count(names, ',')) >= kMaxNames) {
    return std::string(setting.name) + " takes at most " + std::to_string(kMaxNames) + " names";
  }
  for (size_t start = 0; start <= names.size();) {
    const size_t end = std::min(names.find(',', start), names.size());
    const std::string_view name = names.substr(start, end - start);
    if (!sc::SCFindOption(name)) return std::string(setting.name) + ": no compiler option is called " + Quoted(name);
    start = end + 1;
  }
  return {};
}

}  // namespace

std::optional<KnownSetting> FindKnownSetting(std::string_view name) {
  if (name.empty()) return {};
  for (const KnownSetting& setting : kBlockSettings) {
    if (EqualsIgnoringCase(setting.name, name)) return setting;
  }
  for (const KnownSetting* setting : kSingleSettings) {
    if (EqualsIgnoringCase(setting->name, name)) return *setting;
  }
  return {};
}

std::optional<std::string> RefuseSettingValue(const KnownSetting& setting, std::string_view text) {
  const std::string name(setting.name);
  if (text.size() > kMaxValueLength) return name + " takes at most " + std::to_string(kMaxValueLength) + " characters";
  const std::string refusal = name + " takes ";
  const std::string given = ", not " + Quoted(text);
  switch (setting.form) {
    case SettingForm::Truth:
      if (text == "0" || text == "1") return {};
      return refusal + "0 or 1" + given;
    case SettingForm::Integer: {
      const std::optional<i64> value = ParseWholeInteger(text, true);
      if (value && *value >= INT32_MIN && *value <= INT32_MAX) return {};
      return refusal + "a whole number from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) + given;
    }
    case SettingForm::Unsigned: {
      const std::optional<i64> value = ParseWholeInteger(text, false);
      const bool taken =
          value && *value >= setting.low && *value <= setting.high &&
          (setting.choices.empty() || std::ranges::find(setting.choices, *value) != setting.choices.end());
      if (taken) return {};
      return refusal + DescribeRange(setting) + given;
    }
    case SettingForm::Real: {
      const std::string copy(text);
      char* end = nullptr;
      const double value = std::strtod(copy.c_str(), &end);
      if (!copy.empty() && !std::isspace(u8(copy[0])) && *end == 0 && std::isfinite(value)) return {};
      return refusal + "a number" + given;
    }
    case SettingForm::OptionNames: return RefuseOptionNames(setting, text);
  }
  return {};
}

std::optional<std::string> RefuseSettingAssignment(std::string_view assignment) {
  const size_t equals = assignment.find('=');
  if (equals == assignment.npos) return "expected NAME=VALUE";
  const std::string_view name = assignment.substr(0, equals), value = assignment.substr(equals + 1);
  if (name.empty()) return "a setting needs a name before its \"=\"";
  const std::optional<KnownSetting> setting = FindKnownSetting(name);
  if (!setting) return "no setting is called " + Quoted(name);
  return RefuseSettingValue(*setting, value);
}

}  // namespace qor
