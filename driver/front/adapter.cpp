// Opens an adapter.
#include "driver/services/adapter.h"

#include <algorithm>

#include "driver/profiler/profiler.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/system/text.h"
#include "driver/services/trace/trace.h"
#include "interface/sibling.h"

namespace qor {

Adapter::Adapter(RuntimeHandle runtimeAdapter, const AdapterCallbacks& callbacks)
    : runtimeAdapter_(runtimeAdapter), callbacks_(callbacks) {}

// Whether or not the open succeeded, the trace provider forgets the adapter before anything of it goes.
Adapter::~Adapter() { TraceProviderReleaseAdapter(TraceAdapterKey(this)); }

HResult Adapter::Init() {
  QOR_TRY(info_.Query(runtimeAdapter_, callbacks_));
  // A registry that cannot be read leaves every setting at its default.
  static_cast<void>(registry_.Open(FieldText(Caps().registryPath)));

  QOR_TRY(CreateFactory());
  settings_ = factory_->CreateSettings(*this);
  if (!settings_ || settings_->ReadAdapterSettings(registry_) != HResult::Ok) return HResult::Fail;

  ApplyExtendedPipelineMode();
  BuildLevelList();
  return HResult::Ok;
}

HResult Adapter::CreateFactory() {
  constexpr HwlKind kServedKinds[] = {HwlKind::Kind1, HwlKind::Kind2, HwlKind::Kind3, HwlKind::Kind4};
  static_assert(std::size(kServedKinds) <= std::tuple_size_v<decltype(hardwareKinds_)>);
  hardwareKindCount_ = 0;
  flags_ = {};
  factory_ = CreateHwlFactory(Caps().gpuFamily, MakeHwlProfiler);
  if (!factory_) return HResult::Fail;
  std::ranges::copy(kServedKinds, hardwareKinds_.begin());
  hardwareKindCount_ = std::size(kServedKinds);
  flags_ |= AdapterFlag::Flag0 | AdapterFlag::ExtendedPipeline;
  return HResult::Ok;
}

// Values other than 0 and 1 leave the factory's choice.
void Adapter::ApplyExtendedPipelineMode() {
  const u32 mode = Settings().extendedPipelineMode;
  if (mode <= 1) flags_.Set(AdapterFlag::ExtendedPipeline, mode == 1);
}

// The lowest level is always offered; the second only with the hardware kind that serves it.
void Adapter::BuildLevelList() {
  const u32 highest = Settings().maxInterfaceLevel;
  levelCount_ = 0;
  levels_[levelCount_++] = InterfaceLevel::D3d10;
  if (std::ranges::find(HardwareKinds(), HwlKind::Kind2) != HardwareKinds().end() && highest >= 2) {
    levels_[levelCount_++] = InterfaceLevel::D3d10_1;
  }
  for (u32 level = ToUnderlying(InterfaceLevel::D3d11); level <= ToUnderlying(InterfaceLevel::D3d12); ++level) {
    if (highest >= level) levels_[levelCount_++] = InterfaceLevel(level);
  }
}

HResult Adapter::OpenDdiAdapter() {
  ddiAdapter_ = MakeOwned<DdiAdapter>(*this);
  return ddiAdapter_ ? ddiAdapter_->Open() : HResult::OutOfMemory;
}

const SettingsBlock& Adapter::Settings() const { return settings_->Block(); }

HResult Adapter::LoadSiblingDevice(const SiblingCreateRecord& record, SiblingFuncs* funcs) {
  if (!sibling_.Load(kSiblingLibrary)) return HResult::Fail;
  SiblingCreateDevice* createDevice = sibling_.Find<SiblingCreateDevice>(kSiblingCreateDeviceExport);
  if (!createDevice) return HResult::NoInterface;

  SiblingCreateRecord completed = record;
  completed.caps = &Caps();
  completed.chips = &Chip();
  return createDevice(&completed, funcs);
}

}  // namespace qor
