// Reaches what the adapter's settings object keeps beside the block, which nothing of the driver sets.
#pragma once

#include "driver/services/settings/hwl_settings.h"

namespace qor::test {

struct SettingsObjectAccess {
  static void Set(HwlSettings& settings, Flags<SettingsObjectFlag> flags, u32 localBudget = 0, u32 frameLatency = 0) {
    settings.objectFlags_ = flags;
    settings.overrideLocalBudget_ = localBudget;
    settings.overrideFrameLatency_ = frameLatency;
  }
};

}  // namespace qor::test
