// Starting, maintaining and stopping the memory manager.
#include "driver/memory/vid_mem_manager.h"

#include "driver/memory/stream_set.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/trace/trace.h"

namespace qor {

// The release queue and the deferred list share the manager's lock, while the recycler works under
// the stream lock.
VidMemManager::VidMemManager(DdiDevice& device, StreamSet& streams)
    : device_(device),
      streams_(streams),
      kernel_{device.RuntimeDevice(), &device.Kernel()},
      paging_(kernel_, device.GetAdapter().NodeCount()),
      releases_(kernel_, managerLock_),
      deferred_(managerLock_),
      recycler_(streams.StreamLock(), device.IsThreadSafe() || device.Has(DeviceFlag::Flag3)),
      primaries_(device.GetAdapter().Chip().word500 >= AdapterChipBlock::kLowestWord500ThatListsPrimaries) {
  (void)maintenanceTimer_.Start(Settings().maintenancePeriodMs);
}

const SettingsBlock& VidMemManager::Settings() const { return device_.Settings(); }

u64 VidMemManager::AdapterKey() const { return TraceAdapterKey(&device_.GetAdapter()); }

TraceRecord* VidMemManager::AddTraceRecord(const GpuAllocation& allocation) const {
  return qor::AddTraceRecord(AdapterKey(), &allocation);
}

void VidMemManager::RemoveTraceRecord(TraceRecord* record, const GpuAllocation& allocation) const {
  qor::RemoveTraceRecord(AdapterKey(), record, &allocation);
}

bool VidMemManager::ApplicationManagesResidency() const {
  return device_.GetAdapter().Ddi().Settings().residencyCallsEnable;
}

// Paging is enabled only if the chip's model, its paging level and the setting all agree.
void VidMemManager::InitResidency() {
  const AdapterChipBlock& chip = device_.GetAdapter().Chip();
  if (chip.residencyModel == 1 && chip.pagingLevel >= 1 && Settings().residencyMode == 1) paging_.Enable();
}

void VidMemManager::StartDeferredRelease() {
  const SettingsBlock& settings = Settings();
  if (settings.busyListEnable) deferred_.Start(settings.busyListDrainLength);
  if (settings.releaseQueueEnable && !device_.Has(DeviceFlag::Flag7)) releases_.Start(settings.releaseThreadEnable);
  if (settings.recycleCacheEnable) recycler_.Start();
}

// Stops the three in the order in which ReleaseAll first empties them, the release queue last.
void VidMemManager::Shutdown() {
  recycler_.Stop();
  deferred_.Stop();
  releases_.Stop();
}

// The check runs before the request is added, so a kick that falls due here is for earlier
// requests.
HResult VidMemManager::QueueRelease(const DeallocateArgs& request) {
  MaintenanceCheck();
  return releases_.Add(request);
}

// Drains the deferred list before the queue, so that what the drain queues is released in the same
// call. KickReleases keeps that order but merely kicks the queue.
void VidMemManager::FlushPendingReleases() {
  deferred_.Drain();
  releases_.ReleaseEverything();
}

void VidMemManager::KickReleases() {
  deferred_.Drain();
  releases_.Kick();
}

void VidMemManager::ReleaseAll() {
  recycler_.Empty();
  deferred_.DestroyEverything();
  releases_.ReleaseEverything();
  // What the first pass released may have queued batches of its own.
  recycler_.Empty();
  releases_.ReleaseEverything();
}

// A period of 0 turns this check off. The timer is tested and restarted under one lock, so when
// several threads arrive together, one does the work and the rest return. The lock is dropped
// before the trim and the kick.
void VidMemManager::MaintenanceCheck() {
  if (Settings().maintenancePeriodMs == 0) return;
  {
    const LockGuard guard(timerLock_);
    if (!maintenanceTimer_.Expired()) return;
    maintenanceTimer_.Restart();
  }
  recycler_.Trim(RecycleCache::kCapacity);
  KickReleases();
}

// Trims on every call, but kicks on every 20th present or when the idle count reaches a multiple
// of the interval. With an interval of 50, present 47 kicks if 100 presents were idle. An interval
// of 0 turns the idle rule off, and is tested before the division.
void VidMemManager::PeriodicMaintenance(u32 presents, u32 idlePresents) {
  constexpr u32 kPresentsPerKick = 20;
  recycler_.Trim(RecycleCache::kCapacity);
  const u32 idleInterval = Settings().maintenanceInterval;
  const bool longIdle = idlePresents != 0 && idleInterval != 0 && idlePresents % idleInterval == 0;
  if (presents % kPresentsPerKick != 0 && !longIdle) return;

  KickReleases();
  const LockGuard guard(timerLock_);
  // The kick just made counts for MaintenanceCheck too, which now waits a full period before its
  // next.
  maintenanceTimer_.Restart();
}

}  // namespace qor
