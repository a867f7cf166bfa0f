// Every tunable of an adapter. A fresh block holds the defaults; HwlSettings makes the effective values from them.
#pragma once

#include "common/types.h"

namespace qor {

struct SettingsBlock {
#define QOR_SETTING(type, field, initial, scope, valueName) type field = initial;
#include "driver/services/settings/front_settings.def"
#include "driver/services/settings/hardware_settings.def"
#undef QOR_SETTING
};

}  // namespace qor
