// The memory manager of a core device: the link between its allocations and the kernel-mode driver.
#pragma once

#include "driver/memory/manager/allocation_handles.h"
#include "driver/memory/manager/busy_list.h"
#include "driver/memory/manager/gpu_paging.h"
#include "driver/memory/manager/primary_allocations.h"
#include "driver/memory/manager/recycle_cache.h"
#include "driver/memory/manager/release_queue.h"
#include "driver/services/system/qpc_timeout.h"

namespace qor {

class DdiDevice;
class GpuAllocation;
class StreamSet;
struct TraceRecord;
struct SettingsBlock;

// A released allocation may pass three stations on its way to the kernel: the recycle cache, where it waits for a new
// owner; the busy list, where it waits for a flush; and the release queue, where its handle waits for company.
class VidMemManager {
 public:
  VidMemManager(DdiDevice& device, StreamSet& streams);
  ~VidMemManager() { Shutdown(); }

  // Enters residency mode if the adapter and the settings allow it.
  void InitResidency();
  // Opens the stations that the settings ask for. Before this and after Shutdown, releases take effect at once.
  void StartDeferredRelease();
  void Shutdown();

  DdiDevice& Device() const { return device_; }
  const SettingsBlock& Settings() const;
  const KernelDevice& Kernel() const { return kernel_; }
  StreamSet& Streams() const { return streams_; }
  GpuPaging& Paging() { return paging_; }
  RecycleCache& Recycler() { return recycler_; }
  BusyList& Deferred() { return deferred_; }
  ReleaseQueue& Releases() { return releases_; }
  PrimaryAllocations& Primaries() { return primaries_; }
  AllocationHandles& Handles() { return handles_; }
  // The allocation's place among its adapter's allocations that are traced; null when none are.
  [[nodiscard]] TraceRecord* AddTraceRecord(const GpuAllocation& allocation) const;
  void RemoveTraceRecord(TraceRecord* record, const GpuAllocation& allocation) const;
  u64 AdapterKey() const;
  // Whether the application's own calls decide when trimmable memory is resident.
  bool ApplicationManagesResidency() const;

  HResult QueueRelease(const DeallocateArgs& request);
  // Gives the kernel what it can have without a flush.
  void FlushPendingReleases();
  // Empties all three stations.
  void ReleaseAll();

  // Runs the maintenance when its period has passed.
  void MaintenanceCheck();
  // For after each present. `idlePresents` counts those in a row that had no rendering before them.
  void PeriodicMaintenance(u32 presents, u32 idlePresents);

 private:
  void KickReleases();

  DdiDevice& device_;
  StreamSet& streams_;
  const KernelDevice kernel_;
  GpuPaging paging_;
  // The busy list's and the release queue's: the one shared by everything that releases memory.
  Lock managerLock_;
  ReleaseQueue releases_;
  BusyList deferred_;
  RecycleCache recycler_;
  PrimaryAllocations primaries_;
  AllocationHandles handles_;
  Lock timerLock_;
  QpcTimeout maintenanceTimer_;
};

}  // namespace qor
