// Opens an adapter.
#include "driver/services/adapter.h"

#include "driver/profiler/profiler.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/system/text.h"
#include "interface/sibling.h"

namespace qor {

Adapter::Adapter(RuntimeHandle runtimeAdapter, const AdapterCallbacks& callbacks)
    : runtimeAdapter_(runtimeAdapter), callbacks_(callbacks) {}

Adapter::~Adapter() = default;

HResult Adapter::Init() {
  QOR_TRY(info_.Query(runtimeAdapter_, callbacks_));
  // A registry that cannot be read leaves every setting at its default.
  static_cast<void>(registry_.Open(FieldText(Caps().registryPath)));

  factory_ = CreateHwlFactory(Caps().gpuFamily, MakeHwlProfiler);
  if (!factory_) return HResult::Fail;
  settings_ = factory_->CreateSettings(*this);
  if (!settings_ || settings_->ReadAdapterSettings(registry_) != HResult::Ok) return HResult::Fail;

  extendedPipeline_ = Settings().extendedPipelineMode != 0;
  highestLevel_ =
      std::clamp(InterfaceLevel(Settings().maxInterfaceLevel), InterfaceLevel::D3d10, InterfaceLevel::D3d12);
  return HResult::Ok;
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
