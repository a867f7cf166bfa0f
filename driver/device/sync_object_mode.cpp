#include "driver/device/sync_object_mode.h"

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/core_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

SyncObject* SyncObjectMode::CreateSemaphore() {
  DdiDevice& owner = device_.Device();
  SyncObject* semaphore = owner.CreateSyncObject(INT32_MAX);
  if (owner.SyncObjects().PushBack(semaphore)) return semaphore;
  owner.DestroySyncObject(semaphore);
  return nullptr;
}

void SyncObjectMode::Enable() {
  const LockGuard guard(lock_);
  BlitClient* blits = device_.Blits();
  if (IsOn() || !device_.Settings().syncObjectModeAllowed) return;
  if (Failed(device_.CreateStream(EngineType::SyncCopy, StreamKind::Copy))) return;
  if (Succeeded(blits->CreateEngineContext(BlitEngineSlot::SyncCopy, nullptr, device_.Stream(EngineType::SyncCopy)))) {
    semaphore_ = CreateSemaphore();
    if (IsOn()) return;
    blits->DestroyEngineContext(BlitEngineSlot::SyncCopy);
  }
  device_.DestroyStream(EngineType::SyncCopy);
}

bool SyncObjectMode::EnsureResourceSyncObject(const Resource& destination, SyncObject*& sourceSemaphore) {
  if (!IsOn() || !destination.Traits().miscFlags.Has(ResourceMiscFlag::LinearSystemMemory)) return false;
  if (!sourceSemaphore) sourceSemaphore = CreateSemaphore();
  return sourceSemaphore != nullptr;
}

HResult SyncObjectMode::SyncCopyAfterMain() {
  device_.MainStream().Flush(FlushReason::SyncCopy);
  QOR_TRY(device_.MainStream().Context().Signal({&semaphore_, 1}));
  return device_.Stream(EngineType::SyncCopy)->Context().Wait({&semaphore_, 1});
}

void SyncObjectMode::SignalCopied(SyncObject& semaphore) {
  CmdStream& copies = *device_.Stream(EngineType::SyncCopy);
  copies.Flush(FlushReason::SyncCopy);
  SyncObject* const previous = std::exchange(lastSignalled_, &semaphore);
  if (Failed(copies.Context().Signal({&lastSignalled_, 1}))) lastSignalled_ = nullptr;
  if (previous) (void)device_.MainStream().Context().Wait({&previous, 1});
}

}  // namespace qor
