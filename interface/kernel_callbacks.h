// The two callback tables that the runtime gives a device. They are the driver's only way to the kernel-mode driver.
#pragma once

#include <array>

#include "interface/handles.h"
#include "interface/result.h"

namespace qor {

// interface/kernel_memory.h
struct AllocateArgs;
struct DeallocateArgs;
struct SetPriorityArgs;
struct QueryResidencyArgs;
struct SetDisplayModeArgs;
struct LockArgs;
struct UnlockArgs;
struct MakeResidentArgs;
struct EvictArgs;
struct OfferAllocationsArgs;
struct ReclaimAllocationsArgs;
struct CreatePagingQueueArgs;
struct DestroyPagingQueueArgs;
struct ReserveGpuAddressArgs;
struct MapGpuAddressArgs;
struct FreeGpuAddressArgs;
struct UpdateGpuAddressArgs;

// interface/kernel_sync.h
struct CreateSemaphoreArgs;
struct CreateFenceArgs;
struct DestroySyncObjectArgs;
struct SemaphoreListArgs;
struct WaitFromCpuArgs;
struct WaitFromGpuArgs;
struct SignalFromGpuArgs;

// interface/kernel_submit.h
struct CreateContextArgs;
struct CreateVirtualContextArgs;
struct DestroyContextArgs;
struct RenderArgs;
struct SubmitCommandArgs;

// interface/kernel_escape.h
struct EscapeArgs;

template <typename Args>
using RuntimeCallback = HResult (*)(RuntimeHandle, Args*);

// A slot of the runtime's that this driver never calls.
using UnusedCallback = void (*)();

// The kernel-thunk callbacks. Each takes the runtime's device handle, except `escape`, which takes its adapter handle.
struct KernelCallbacks {
  RuntimeCallback<AllocateArgs> allocate;
  RuntimeCallback<const DeallocateArgs> deallocate;
  RuntimeCallback<const SetPriorityArgs> setPriority;
  RuntimeCallback<const QueryResidencyArgs> queryResidency;
  RuntimeCallback<const SetDisplayModeArgs> setDisplayMode;
  UnusedCallback unused5;
  RuntimeCallback<RenderArgs> render;
  UnusedCallback unused7[2];
  RuntimeCallback<const EscapeArgs> escape;
  UnusedCallback unused10[4];
  RuntimeCallback<CreateContextArgs> createContext;
  RuntimeCallback<const DestroyContextArgs> destroyContext;
  RuntimeCallback<CreateSemaphoreArgs> createSemaphore;
  RuntimeCallback<const DestroySyncObjectArgs> destroySyncObject;
  RuntimeCallback<const SemaphoreListArgs> waitSemaphores;
  RuntimeCallback<const SemaphoreListArgs> signalSemaphores;
  UnusedCallback unused20[2];
  RuntimeCallback<const OfferAllocationsArgs> offerAllocations;
  RuntimeCallback<ReclaimAllocationsArgs> reclaimAllocations;
  RuntimeCallback<CreateFenceArgs> createFence;
  UnusedCallback unused25[4];
  RuntimeCallback<MakeResidentArgs> makeResident;
  UnusedCallback unused30;
  RuntimeCallback<const WaitFromCpuArgs> waitFromCpu;
  UnusedCallback unused32;
  RuntimeCallback<const WaitFromGpuArgs> waitFromGpu;
  UnusedCallback unused34;
  RuntimeCallback<CreatePagingQueueArgs> createPagingQueue;
  RuntimeCallback<const DestroyPagingQueueArgs> destroyPagingQueue;
  RuntimeCallback<LockArgs> lock;
  RuntimeCallback<const UnlockArgs> unlock;
  UnusedCallback unused39;
  RuntimeCallback<ReserveGpuAddressArgs> reserveGpuAddress;
  RuntimeCallback<MapGpuAddressArgs> mapGpuAddress;
  RuntimeCallback<const FreeGpuAddressArgs> freeGpuAddress;
  RuntimeCallback<const UpdateGpuAddressArgs> updateGpuAddress;
  RuntimeCallback<CreateVirtualContextArgs> createVirtualContext;
  RuntimeCallback<const SubmitCommandArgs> submitCommand;
  UnusedCallback unused46;
  RuntimeCallback<const SignalFromGpuArgs> signalFromGpu;
};
static_assert(offsetof(KernelCallbacks, escape) == 9 * 8 && offsetof(KernelCallbacks, createFence) == 24 * 8);
static_assert(offsetof(KernelCallbacks, createPagingQueue) == 35 * 8 && sizeof(KernelCallbacks) == 48 * 8);

// The core-layer callbacks. Each takes the runtime's device handle unless it says otherwise.
// Each has the runtime send one group of its pipeline state down again. Those of slot ranges are given the range,
// the others no range.
struct StateReplayCallbacks {
  static constexpr u32 kSlotCount = 40;
  static constexpr u32 kAllSlots = 0xFFFFFFFF;

  using Replay = void (*)(RuntimeHandle device, u32 first, u32 count);
  std::array<Replay, kSlotCount> slots;
};

struct CoreLayerCallbacks {
  // Reports the failure of an entry that has no result of its own.
  void (*setError)(RuntimeHandle device, HResult error);
  UnusedCallback unused1;
  void (*setCommandListTable)(RuntimeHandle commandList, RuntimeHandle table);
  UnusedCallback unused3;
  // These two take the runtime's handle of the command queue.
  RuntimeCallback<CreateVirtualContextArgs> createQueueContext;
  RuntimeCallback<const DestroyContextArgs> destroyQueueContext;
  UnusedCallback unused6[2];
  RuntimeCallback<MakeResidentArgs> makeResident;
  RuntimeCallback<const EvictArgs> evict;
  RuntimeCallback<ReclaimAllocationsArgs> reclaimAllocations;
  RuntimeCallback<const OfferAllocationsArgs> offerAllocations;
  UnusedCallback unused12[22];
  // Exists only at interface levels 3 to 5.
  void (*notifySubmission)(RuntimeHandle device);
};
static_assert(offsetof(CoreLayerCallbacks, makeResident) == 8 * 8);
static_assert(offsetof(CoreLayerCallbacks, notifySubmission) == 34 * 8);

}  // namespace qor
