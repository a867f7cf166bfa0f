// The records of the kernel callbacks for semaphores and monitored fences.
#pragma once

#include <atomic>

#include "interface/handles.h"

namespace qor {

enum class SyncObjectType : u32 { Semaphore = 2, MonitoredFence = 5 };

struct CreateSemaphoreArgs {
  SyncObjectType type = SyncObjectType::Semaphore;
  u32 maximumCount = 0;
  u32 initialCount = 0;
  u32 reserved[14] = {};
  KernelHandle syncObject = 0;  // out
};
static_assert(offsetof(CreateSemaphoreArgs, syncObject) == 68);

// A monitored fence is a 64-bit value that the GPU writes and the CPU can read.
struct CreateFenceArgs {
  SyncObjectType type = SyncObjectType::MonitoredFence;
  u32 flags = 0;
  u64 initialValue = 0;
  u64* cpuAddress = nullptr;  // out
  GpuAddress gpuAddress = 0;  // out
  u32 nodeMask = 0;
  u32 reserved[11] = {};
  KernelHandle syncObject = 0;  // out
};
static_assert(offsetof(CreateFenceArgs, nodeMask) == 32 && offsetof(CreateFenceArgs, syncObject) == 80);
static_assert(sizeof(CreateFenceArgs) == 88);

// Reads a word that the GPU or the kernel may be writing. What was written before it is visible afterwards.
inline u64 ReadFenceValue(const u64* fence) {
  return std::atomic_ref(*const_cast<u64*>(fence)).load(std::memory_order_acquire);
}

struct DestroySyncObjectArgs {
  KernelHandle syncObject;
};

// The semaphores that a context signals, or waits for, after what it has submitted so far.
struct SemaphoreListArgs {
  static constexpr u32 kMaxCount = 32;

  ContextHandle context;
  u32 count;
  KernelHandle semaphores[kMaxCount];
  u32 flags;
};
static_assert(sizeof(SemaphoreListArgs) == 144);

struct WaitFromCpuArgs {
  u32 fenceCount;
  const KernelHandle* fences;
  const u64* values;
  void* event;  // null: the call blocks
  u64 flags;
};
static_assert(sizeof(WaitFromCpuArgs) == 40);

struct WaitFromGpuArgs {
  ContextHandle context;
  u32 fenceCount;
  const KernelHandle* fences;
  const u64* values;
};
static_assert(offsetof(WaitFromGpuArgs, values) == 24);

struct SignalFromGpuArgs {
  u32 fenceCount;
  const KernelHandle* fences;
  u32 flags;
  u32 contextCount;
  const ContextHandle* contexts;
  const u64* values;
  u64 reserved[7];
};
static_assert(offsetof(SignalFromGpuArgs, values) == 32 && sizeof(SignalFromGpuArgs) == 96);

}  // namespace qor
