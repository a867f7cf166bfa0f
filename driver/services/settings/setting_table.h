// Tables that tie the fields of a block of settings to registry values.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "driver/services/settings/settings_source.h"

namespace qor {

template <typename Block>
using SettingField = std::variant<bool Block::*, i32 Block::*, u32 Block::*, float Block::*>;

template <typename Block>
struct SettingRow {
  SettingField<Block> field;
  SettingScope scope;
  std::string_view valueName;

  void Read(const SettingsSource& source, Block& block) const {
    std::visit([&](auto member) { source.Read(valueName, block.*member, scope); }, field);
  }
};

// Overwrites each field whose value `source` has.
template <typename Block>
void ReadSettings(std::type_identity_t<std::span<const SettingRow<Block>>> rows, const SettingsSource& source,
                  Block& block) {
  for (const SettingRow<Block>& row : rows) row.Read(source, block);
}

}  // namespace qor
