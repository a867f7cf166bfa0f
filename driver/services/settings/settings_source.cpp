// Loads registry values as text, and converts them when they are asked for.
#include "driver/services/settings/settings_source.h"

#include <cstdlib>

#include "driver/services/system/text.h"
#include "platform/registry.h"

namespace qor {
namespace {

constexpr std::string_view kSettingsSubkey = "KLV";
constexpr size_t kMaxBinaryBytes = 254;

// These values describe a setting to the control panel; they are not settings themselves.
bool IsSkippedValueName(std::string_view name) {
  constexpr std::string_view kSuffixes[] = {"_DEF", "_SET", "_TBL", "_NA"};
  return std::ranges::any_of(kSuffixes, [&](auto suffix) { return name != suffix && name.ends_with(suffix); });
}

// False for a value of a type or size that no setting has. `text` starts zero-filled and ends terminated.
bool CopyAsText(const platform::RegistryValue& value, std::span<char> text) {
  switch (value.type) {
    case platform::RegistryType::Text:
      if (value.data.size() > text.size()) return false;
      std::ranges::copy(value.data, text.begin());
      text.back() = 0;
      return true;
    case platform::RegistryType::Binary: return value.data.size() <= kMaxBinaryBytes && NarrowUtf16(value.data, text);
    default: return false;
  }
}

}  // namespace

class SettingsStore::Loader final : public platform::RegistryVisitor {
 public:
  explicit Loader(Vector<Record>& records) : records_(records) {}

  bool Visit(const platform::RegistryValue& value) override {
    Record record{};
    if (value.name.size() >= sizeof(record.name) || IsSkippedValueName(value.name)) return true;
    if (!CopyAsText(value, record.value)) return true;
    std::ranges::copy(value.name, record.name);
    if (!records_.PushBack(record)) result_ = HResult::OutOfMemory;
    return result_ == HResult::Ok;
  }

  HResult Result() const { return result_; }

 private:
  Vector<Record>& records_;
  HResult result_ = HResult::Ok;
};

HResult SettingsStore::Load(std::string_view keyPath, std::string_view subkey) {
  Loader loader(records_);
  platform::VisitRegistryValues(keyPath, subkey, loader);
  return loader.Result();
}

const char* SettingsStore::FindValue(std::string_view name) const {
  for (const Record& record : records_) {
    if (EqualsIgnoringCase(record.name, name)) return record.value;
  }
  return nullptr;
}

HResult SettingsSource::Open(std::string_view kernelPath) {
  *this = {};
  const size_t start = kernelPath.find("SYSTEM");
  if (start == kernelPath.npos) return HResult::Ok;

  SettingsSource loaded;
  QOR_TRY(loaded.adapterKey_.Load(kernelPath.substr(start), {}));
  QOR_TRY(loaded.subkey_.Load(kernelPath.substr(start), kSettingsSubkey));
  *this = std::move(loaded);
  return HResult::Ok;
}

const char* SettingsSource::Find(std::string_view name, SettingScope scope) const {
  if (scope == SettingScope::Derived) return nullptr;
  const char* text = subkey_.FindValue(name);
  return text || scope == SettingScope::Subkey ? text : adapterKey_.FindValue(name);
}

bool SettingsSource::Read(std::string_view name, bool& field, SettingScope scope) const {
  const char* text = Find(name, scope);
  if (text) field = ParseInt(text, 10) != 0;
  return text != nullptr;
}

bool SettingsSource::Read(std::string_view name, i32& field, SettingScope scope) const {
  const char* text = Find(name, scope);
  if (text) field = ParseInt(text, 0);
  return text != nullptr;
}

bool SettingsSource::Read(std::string_view name, u32& field, SettingScope scope) const {
  const char* text = Find(name, scope);
  if (text) field = ParseUInt(text, 0);
  return text != nullptr;
}

bool SettingsSource::Read(std::string_view name, std::string_view& field, SettingScope scope) const {
  const char* text = Find(name, scope);
  if (text) field = text;
  return text != nullptr;
}

bool SettingsSource::Read(std::string_view name, float& field, SettingScope scope) const {
  const char* text = Find(name, scope);
  if (text) field = float(std::strtod(text, nullptr));
  return text != nullptr;
}

}  // namespace qor
