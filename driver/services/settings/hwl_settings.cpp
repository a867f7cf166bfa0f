// The order in which an adapter's settings are made.
#include "driver/services/settings/hwl_settings.h"

#include "driver/services/adapter.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/settings/setting_rows.h"
#include "driver/services/settings/setting_rules.h"
#include "driver/services/system/processors.h"
#include "driver/services/trace/trace.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace qor {
namespace {

// Reads one setting before its turn.
template <auto Field>
void ReadAhead(const SettingsSource& source, SettingsBlock& block) {
  constexpr SettingRow<SettingsBlock> kRow =
      *std::ranges::find(kAdapterSettingRows, SettingField<SettingsBlock>(Field), &SettingRow<SettingsBlock>::field);
  kRow.Read(source, block);
}

// The setting counts the priority classes from 1; a value past them asks for the normal class.
void ApplyPriorities(const SettingsBlock& block) {
  constexpr u32 kClassCount = 6;
  constexpr u32 kNormalIndex = 2;
  if (block.threadPriority != 0) platform::SetCurrentThreadPriority(block.threadPriority);
  if (const u32 number = block.processPriorityClass) {
    SetProcessPriority(number <= kClassCount ? number - 1 : kNormalIndex);
  }
}

}  // namespace

HwlSettings::HwlSettings(const Adapter& adapter) : adapter_(adapter) {}
HwlSettings::~HwlSettings() = default;

HResult HwlSettings::ReadAdapterSettings(const SettingsSource& source) {
  const AdapterCapsBlock& caps = adapter_.Caps();
  const AdapterChipBlock& chip = adapter_.Chip();
  const ProcessorTopology processors = ProcessorTopology::OfThisProcess();
  ReadTraceGate(source);

  // Built aside, so that the adapter's other devices never see a setting pass through its default.
  SettingsBlock block;
  ReadVantorAILevel(source, vantorAILevel_);
  if (vantorAILevel_ == 0) {
    block.appProfilesEnable = false;
    block.tfq = 0;
    block.surfaceFormatReplacements = 0;
  }
  ComputeChipConfig(block, chip.Id());
  ApplyAdapterConfig(block, caps, chip);
  ApplyFeatureDefaults(block, caps, chip);
  ApplyAdapterInfoDefaults(block, caps, chip);

  ReadAhead<&SettingsBlock::appProfilesEnable>(source, block);
  ReadAhead<&SettingsBlock::coreCountKind>(source, block);
  if (!appProfile_) QOR_TRY(DetectApplication(block.appProfilesEnable));
  ApplyWeakProfileRecords(block, *appProfile_, processors, caps, chip);
  ReadSettings(kAdapterSettingRows, source, block);
  ApplyStrongProfileRecords(block, *appProfile_);

  DeriveSettings(block, processors);
  DeriveHardwareSettings(block, chip);
  ApplyPriorities(block);
  const bool localDynamicBuffers = block.localDynamicBuffers == 1;
  modeFlags_.Set(SettingsModeFlag::LocalDynamicBuffers, localDynamicBuffers);
  formatFlags_.Set(SettingsFormatFlag::SettingsRead);
  formatFlags_.Set(SettingsFormatFlag::LocalDynamicBuffers, localDynamicBuffers);
  ApplyObjectOverrides(block);
  block_ = block;
  return HResult::Ok;
}

// After every rule: the object's own values are not clamped.
void HwlSettings::ApplyObjectOverrides(SettingsBlock& block) const {
  block.setting159 = objectFlags_.Has(SettingsObjectFlag::Setting159);
  if (objectFlags_.Has(SettingsObjectFlag::OverrideLocalBudget)) block.localBudgetPercent = overrideLocalBudget_;
  if (objectFlags_.Has(SettingsObjectFlag::OverrideFrameLatency) && block.frameLatency != 0) {
    block.frameLatency = overrideFrameLatency_;
  }
}

HResult HwlSettings::DetectApplication(bool enableProfiles) {
  Owned<AppProfile> profile = adapter_.Factory().CreateAppProfile();
  if (!profile || profile->DetectApplication(enableProfiles) != HResult::Ok) return HResult::Fail;
  appProfile_ = std::move(profile);
  return HResult::Ok;
}

}  // namespace qor
