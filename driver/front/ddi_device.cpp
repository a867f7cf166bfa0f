// Creates and destroys a device, and keeps its semaphores.
#include "driver/services/ddi_device.h"

#include "common/bits.h"
#include "driver/d3d12/entry_points.h"
#include "driver/formats/format_table.h"
#include "driver/services/adapter.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/hwl_settings.h"
#include "interface/kernel_callbacks.h"
#include "interface/kernel_sync.h"
#include "interface/query_escapes.h"

namespace qor {
namespace {

constexpr u32 kFirstFlag8Interface = 0xB000E;

RuntimeKind RuntimeKindOf(InterfaceLevel level, Flags<CreateDeviceFlag> createFlags) {
  switch (level) {
    case InterfaceLevel::D3d10: return RuntimeKind::Tier1;
    case InterfaceLevel::D3d10_1: return RuntimeKind::Tier2;
    case InterfaceLevel::D3d12: return RuntimeKind::Tier4;
    default: break;
  }
  const u32 featureLevel = Bits<6, 2>(createFlags.Bits()) << 3 | Bits<1, 3>(createFlags.Bits());
  return featureLevel <= 3 ? RuntimeKind(featureLevel + 1) : RuntimeKind::Tier1;
}

}  // namespace

DdiDevice::DdiDevice(Adapter& adapter, DdiDevice* companion)
    : adapter_(adapter), settings_(adapter.Settings()), companion_(companion) {}

DdiDevice::~DdiDevice() {
  if (ddi12Device_) DestroyDdi12Device(ddi12Device_);
  ddi12Device_ = nullptr;
  if (chain_) DestroyLayerChain();
  while (!syncObjects_.Empty()) DestroySyncObject(syncObjects_.Head()->value);
}

HResult DdiDevice::Init(const CreateDeviceArgs& args, bool share) {
  assert(companion_ || !share);
  // An interface that the driver does not speak counts as the lowest until the device is refused. The application's
  // profile is read all the same: it belongs to the adapter.
  const std::optional<InterfaceLevel> level = MapInterfaceLevel(args.interfaceNumber);
  level_ = level.value_or(InterfaceLevel::D3d10);

  runtimeDevice_ = args.runtimeDevice;
  kernelCallbacks_ = args.kernelCallbacks;
  coreLayerCallbacks_ = args.coreLayerCallbacks;
  stateReplayCallbacks_ = args.stateReplayCallbacks;
  dxgiCallbacks_ = args.dxgiCallbacks;
  interfaceNumber_ = args.interfaceNumber;
  interfaceVersion_ = args.interfaceVersion;
  createFlags_ = args.flags;
  runtimeKind_ = RuntimeKindOf(level_, createFlags_);

  DeriveFlags(share);
  if (!Has(DeviceFlag::Shared) && settings_.appProfilesEnable && settings_.appProfileBlobMode != 0) {
    adapter_.SettingsObject().ReadAppProfileBlob(*this, adapter_.Registry());
  }
  DeriveFlag3();
  if (!level) return HResult::NotImplemented;

  QOR_TRY(CreateFormatTable());
  capabilityAnswer_ = AnswerCapability();
  QOR_TRY(BuildLayerChain());
  if (level_ != InterfaceLevel::D3d12) return HResult::Ok;
  ddi12Device_ = CreateDdi12Device(Core());
  return ddi12Device_ ? HResult::Ok : HResult::OutOfMemory;
}

void DdiDevice::DeriveFlags(bool share) {
  flags_ = DeviceFlag::SynchronousCompile;
  flags_.Set(DeviceFlag::Flag7, settings_.setting121 == 2);
  if (level_ >= InterfaceLevel::D3d11) {
    flags_.Set(DeviceFlag::ThreadSafe,
               settings_.threadSafeEnable && !createFlags_.Has(CreateDeviceFlag::SingleThreaded));
    flags_.Set(DeviceFlag::Shared, share);
  }
  if (interfaceNumber_ >= kFirstFlag8Interface && settings_.setting045 && !Has(DeviceFlag::Shared)) {
    flags_.Set(DeviceFlag::Flag8);
    flags_.Set(DeviceFlag::Flag9,
               !createFlags_.Has(CreateDeviceFlag::Flag31) && (settings_.setting171 || Has(DeviceFlag::Flag7)));
  }
}

// Unlike the other flags, this one follows the application's profile blob.
void DdiDevice::DeriveFlag3() {
  constexpr InterfaceLevel kHighestLevels[] = {InterfaceLevel::D3d10_1, InterfaceLevel::D3d11_1,
                                               InterfaceLevel::D3d11_2};
  const u32 mode = settings_.setting212;
  const bool levelAllows = mode >= 1 && mode <= std::size(kHighestLevels) && level_ <= kHighestLevels[mode - 1];
  flags_.Set(DeviceFlag::Flag3, levelAllows && !Has(DeviceFlag::Flag7) && !createFlags_.Has(CreateDeviceFlag::Flag31) &&
                                    !settings_.setting213);
}

HResult DdiDevice::CreateFormatTable() {
  if (Has(DeviceFlag::Shared)) {
    formatTable_ = companion_->formatTable_;
  } else {
    ownFormatTable_ = adapter_.Factory().CreateFormatTable(*this);
    formatTable_ = ownFormatTable_.get();
  }
  return formatTable_ ? HResult::Ok : HResult::Fail;
}

bool DdiDevice::AnswerCapability() const {
  constexpr u32 kNeverAsk = 0;
  constexpr u32 kAskIfSupported = 1;
  if (Has(DeviceFlag::Shared)) return companion_->capabilityAnswer_;
  const u32 mode = settings_.capabilityQueryMode;
  if (mode == kNeverAsk || (mode == kAskIfSupported && !adapter_.Has(AdapterCap::DisplayEscapes))) return false;
  QueryCapabilityEscape query;
  return Succeeded(SendEscape(&query, EscapeFlag::HardwareAccess)) && query.answer == 1;
}

void DdiDevice::SetError(HResult error) const { coreLayerCallbacks_->setError(runtimeDevice_, error); }

SyncObject* DdiDevice::CreateSyncObject(u32 maximumCount) {
  Owned<SyncObject> object = MakeOwned<SyncObject>();
  CreateSemaphoreArgs args{.maximumCount = maximumCount};
  if (!object || Failed(Kernel().createSemaphore(runtimeDevice_, &args))) return nullptr;
  object->handle = args.syncObject;
  return object.release();
}

void DdiDevice::DestroySyncObject(SyncObject* object) {
  if (!object) return;
  syncObjects_.Remove(syncObjects_.Find(object));
  const DestroySyncObjectArgs args{object->handle};
  if (!object->borrowed) static_cast<void>(Kernel().destroySyncObject(runtimeDevice_, &args));
  Delete(object);
}

}  // namespace qor
