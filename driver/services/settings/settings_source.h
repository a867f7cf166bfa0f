// The values of an adapter's registry key and of its settings subkey, read once when the adapter is opened.
#pragma once

#include <optional>
#include <string_view>

#include "driver/services/containers/vector.h"
#include "interface/result.h"

namespace qor {

enum class SettingScope {
  Subkey,   // the settings subkey only
  AnyKey,   // the settings subkey first, then the adapter key
  Derived,  // no registry value
};

// The text values of one key. Names are compared without regard to case; of two equal ones the first counts.
class SettingsStore {
 public:
  HResult Load(std::string_view keyPath, std::string_view subkey);
  // Null when there is no such value.
  const char* FindValue(std::string_view name) const;

 private:
  struct Record {
    char name[256];
    char value[256];
  };
  class Loader;

  Vector<Record> records_;
};

class SettingsSource {
 public:
  // `kernelPath` is the key's path as the kernel-mode driver names it. A missing key is no error. After a failure
  // the source has no values.
  HResult Open(std::string_view kernelPath);

  // Each converts the value's text into `field` and answers true, or leaves `field` and answers false. A text that
  // is no number counts as 0. Integers take the prefixes of C and saturate; truth values are decimal.
  bool Read(std::string_view name, bool& field, SettingScope scope = SettingScope::Subkey) const;
  bool Read(std::string_view name, i32& field, SettingScope scope = SettingScope::Subkey) const;
  bool Read(std::string_view name, u32& field, SettingScope scope = SettingScope::Subkey) const;
  bool Read(std::string_view name, float& field, SettingScope scope = SettingScope::Subkey) const;
  // The text itself, which lives as long as the source.
  bool Read(std::string_view name, std::string_view& field, SettingScope scope = SettingScope::Subkey) const;

 private:
  const char* Find(std::string_view name, SettingScope scope) const;

  SettingsStore adapterKey_;
  SettingsStore subkey_;
};

}  // namespace qor
