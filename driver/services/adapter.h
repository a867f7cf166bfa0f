// An opened adapter: what the kernel-mode driver tells about it, its settings, and its hardware layer's factory.
#pragma once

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

class Adapter {
 public:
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

  // Whether the hardware layer may use its newer pipeline features; the settings can take them away.
  bool HasExtendedPipeline() const { return extendedPipeline_; }
  // The adapter offers every level up to this one. Device creation does not insist on it.
  InterfaceLevel HighestLevel() const { return highestLevel_; }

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
  bool extendedPipeline_ = true;
  InterfaceLevel highestLevel_ = InterfaceLevel::D3d10;
};

}  // namespace qor
