// The tunables of the Direct3D 12 objects, which the DDI adapter keeps.
#pragma once

#include "common/types.h"

namespace qor {

class SettingsSource;
struct GpuFeatures;

struct DdiSettings {
  // The defaults, adjusted to `features`, overwritten by the registry, and lowered to what `features` allow.
  static DdiSettings Read(const SettingsSource& source, const GpuFeatures& features);

#define QOR_SETTING(type, field, initial, scope, valueName) type field = initial;
#include "driver/services/settings/ddi_settings.def"
#undef QOR_SETTING
};

}  // namespace qor
