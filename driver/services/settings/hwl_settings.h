// An adapter's settings, and the application profile that has a say in them.
#pragma once

#include "common/flags.h"
#include "driver/services/heap.h"
#include "driver/services/settings/settings_block.h"
#include "interface/result.h"

namespace qor {

class Adapter;
class AppProfile;
class DdiDevice;
class SettingsSource;

// What the settings object keeps beside the block once the adapter's settings are read.
enum class SettingsModeFlag : u32 { LocalDynamicBuffers = 1 << 1 };
enum class SettingsFormatFlag : u32 { LocalDynamicBuffers = 1 << 1, SettingsRead = 1 << 3 };
// What the settings object itself says of the settings once they are read.
enum class SettingsObjectFlag : u32 {
  Setting159 = 1 << 0,            // the value of that setting
  LocalDynamicBuffers = 1 << 1,   // where their setting is 1, dynamic buffers may be local
  OverrideLocalBudget = 1 << 3,   // the object's own local-memory budget replaces the setting's
  OverrideFrameLatency = 1 << 4,  // the object's own frame latency replaces a latency that is not 0
};
QOR_FLAGS(SettingsObjectFlag)

namespace test {
struct SettingsObjectAccess;
}

// The block is written while the adapter is opened and when a new device finds a profile blob; otherwise only read.
class HwlSettings {
 public:
  explicit HwlSettings(const Adapter& adapter);
  ~HwlSettings();

  // Fills the block. From weakest to strongest: defaults, the chip, the application's profile, the registry, and the
  // rules that tie settings to each other. The first call detects the application.
  HResult ReadAdapterSettings(const SettingsSource& source);
  // Applies the application's profile that the kernel-mode driver holds, if it holds one.
  void ReadAppProfileBlob(const DdiDevice& device, const SettingsSource& source);
  // Stops at the first record that is corrupt or cannot be applied.
  void ApplyProfileBlob(std::span<const u8> blob, bool withKeyRecords, const SettingsSource& source);

  const SettingsBlock& Block() const { return block_; }
  Flags<SettingsModeFlag> ModeFlags() const { return modeFlags_; }
  Flags<SettingsFormatFlag> FormatFlags() const { return formatFlags_; }
  Flags<SettingsObjectFlag> ObjectFlags() const { return objectFlags_; }
  AppProfile& Profile() const { return *appProfile_; }

 private:
  // Tests reach the object's flags and its own values, which nothing of the driver sets.
  friend struct test::SettingsObjectAccess;

  HResult DetectApplication(bool enableProfiles);
  void ApplyObjectOverrides(SettingsBlock& block) const;

  const Adapter& adapter_;
  // Kept across reads: a read whose registry lacks the value keeps the level of the last that had it.
  u32 vantorAILevel_ = 1;
  Flags<SettingsModeFlag> modeFlags_;
  Flags<SettingsFormatFlag> formatFlags_;
  Owned<AppProfile> appProfile_;
  Flags<SettingsObjectFlag> objectFlags_ = SettingsObjectFlag::LocalDynamicBuffers;
  u32 overrideLocalBudget_ = 0;
  u32 overrideFrameLatency_ = 0;
  SettingsBlock block_;
};

}  // namespace qor
