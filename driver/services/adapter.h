// An opened adapter: what the kernel-mode driver tells about it, its settings, and its hardware layer's factory.
#pragma once

#include <array>
#include <span>

#include "common/flags.h"
#include "driver/services/adapter_info.h"
#include "driver/services/heap.h"
#include "driver/services/interface_level.h"
#include "driver/services/settings/settings_source.h"
#include "interface/adapter.h"
#include "platform/module.h"

namespace qor {

class DdiAdapter;
class HwlFactoryBase;
class HwlSettings;
struct SettingsBlock;
struct SiblingCreateRecord;
struct SiblingFuncs;

// The kinds of hardware-layer object set that the factory of the served family offers. Their meaning is the
// hardware layer's.
enum class HwlKind : u32 { Kind1 = 1, Kind2, Kind3, Kind4 };

enum class AdapterFlag : u32 {
  Flag0 = 1 << 0,
  // The hardware layer may use its newer pipeline features; the settings can take them away.
  ExtendedPipeline = 1 << 1,
};
QOR_FLAGS(AdapterFlag)

class Adapter {
 public:
  // The interface version and build that the adapter reports in the older runtime's form.
  static constexpr u32 kInterfaceVersion = 0xB0020;
  static constexpr u32 kBuildNumber = 8;

  Adapter(RuntimeHandle runtimeAdapter, const AdapterCallbacks& callbacks);
  ~Adapter();

  HResult Init();
  // Needs Init. The DDI adapter is what the runtime holds as its handle of the adapter.
  HResult OpenDdiAdapter();

  RuntimeHandle RuntimeAdapter() const { return runtimeAdapter_; }
  const AdapterCallbacks& Callbacks() const { return callbacks_; }
  u32 NodeCount() const { return info_.NodeCount(); }
  const AdapterCapsBlock& Caps(u32 node = 0) const { return info_.Caps(node); }
  const AdapterChipBlock& Chip(u32 node = 0) const { return info_.Chip(node); }
  bool Has(AdapterCap cap) const { return Caps().caps.Has(cap); }

  const HwlFactoryBase& Factory() const { return *factory_; }
  const SettingsSource& Registry() const { return registry_; }
  HwlSettings& SettingsObject() const { return *settings_; }
  const SettingsBlock& Settings() const;
  DdiAdapter& Ddi() const { return *ddiAdapter_; }

  Flags<AdapterFlag> AdapterFlags() const { return flags_; }
  bool HasExtendedPipeline() const { return flags_.Has(AdapterFlag::ExtendedPipeline); }
  u32 InterfaceVersion() const { return kInterfaceVersion; }
  u32 BuildNumber() const { return kBuildNumber; }
  // Empty until the factory exists.
  std::span<const HwlKind> HardwareKinds() const { return std::span(hardwareKinds_).first(hardwareKindCount_); }
  // The levels that the adapter offers, lowest first. Device creation does not insist on them.
  std::span<const InterfaceLevel> InterfaceLevels() const { return std::span(levels_).first(levelCount_); }

  // Loads the sibling library, which stays until the adapter is closed, and has it create its device.
  HResult LoadSiblingDevice(const SiblingCreateRecord& record, SiblingFuncs* funcs);

 private:
  const RuntimeHandle runtimeAdapter_;
  const AdapterCallbacks callbacks_;  // the runtime's table need not outlive the open
  AdapterInfo info_;
  Owned<HwlFactoryBase> factory_;
  Owned<HwlSettings> settings_;
  platform::Module sibling_;
  Owned<DdiAdapter> ddiAdapter_;
  SettingsSource registry_;
  Flags<AdapterFlag> flags_;
  std::array<HwlKind, 4> hardwareKinds_{};
  u32 hardwareKindCount_ = 0;
  std::array<InterfaceLevel, 6> levels_{};
  u32 levelCount_ = 0;

  HResult CreateFactory();
  void ApplyExtendedPipelineMode();
  void BuildLevelList();
};

}  // namespace qor
