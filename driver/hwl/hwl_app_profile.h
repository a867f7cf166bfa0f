// The application profile of this GPU family.
#pragma once

#include "driver/services/profile/app_profile.h"

namespace qor {

// Of the ids that belong to hardware layers, it takes only this layer's.
class HwlAppProfile final : public AppProfile {
 public:
  bool QueryA() const override { return true; }
  bool QueryB() const override { return true; }

 private:
  static constexpr u32 kFirstHardwareId = 0x40000000;
  static constexpr u32 kFirstRecordId = 0x40000800;
  static constexpr u32 kFirstRuleId = 0x40000A00;
  static constexpr u32 kIdCount = 0x200;

  static bool Accepts(u32 id, u32 firstOwnId) { return id < kFirstHardwareId || id - firstOwnId < kIdCount; }

  bool AcceptSettingRecord(u32 id) const override { return Accepts(id, kFirstRecordId); }
  bool AcceptResourceRule(u32 id) const override { return Accepts(id, kFirstRuleId); }
};

}  // namespace qor
