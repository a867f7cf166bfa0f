// How the driver hands compute work to the separate compute library, which it loads on first use.
#pragma once

#include "interface/kernel_callbacks.h"

namespace qor {

inline constexpr char kComputeLibrary[] = "ravlinor.dll";
inline constexpr char kComputeCreateInterfaceExport[] = "D3DHSAUMDCreateInterface";

// Driver memory as the library sees it.
struct ComputeMemory {
  class GpuAllocation* allocation;
  void* cpuAddress;
  u64 size;
};
static_assert(sizeof(ComputeMemory) == 24);

struct ComputeQueueSelection {
  u32 queueIndex;
  u32 queueCount;
  u64 reserved8;
  void* scratch;  // stays valid after the callback has returned
  u32 scratchSize;
  u32 reserved28;
};
static_assert(offsetof(ComputeQueueSelection, scratch) == 16 && offsetof(ComputeQueueSelection, scratchSize) == 24);

struct ComputeAllocation {
  KernelHandle kernelHandle;
  u32 apertureHigh;  // the upper half of the node's compute aperture
  ComputeMemory* memory;
};
static_assert(offsetof(ComputeAllocation, memory) == 8);

// The callbacks take the context of the creation record first and answer 0 when they did what was asked.
using ComputeSelectQueue = u32(void* context, ComputeQueueSelection* out);
using ComputeAllocate = u32(void* context, u64 argument, ComputeAllocation* out);
using ComputeFree = u32(void* context, ComputeAllocation* allocation);

struct ComputeCreateRecord {
  u64 version = 1;
  void* context;
  RuntimeHandle device;
  RuntimeHandle adapter;
  RuntimeCallback<CreateContextArgs> createContext;
  RuntimeCallback<const DestroyContextArgs> destroyContext;
  RuntimeCallback<RenderArgs> render;
  RuntimeCallback<const EscapeArgs> escape;
  ComputeSelectQueue* selectQueue;
  ComputeAllocate* allocate;
  ComputeFree* free;
};
static_assert(offsetof(ComputeCreateRecord, createContext) == 32 && sizeof(ComputeCreateRecord) == 88);

// One batch of work: lists of kernel allocation handles.
struct ComputeSubmitRecord {
  KernelHandle handle;
  u32 firstCount;
  const KernelHandle* first;
  u32 secondCount;
  const KernelHandle* second;
};
static_assert(offsetof(ComputeSubmitRecord, secondCount) == 16 && sizeof(ComputeSubmitRecord) == 32);

// Each answers 0 on success.
using ComputeSubmit = u32(void* interfaceHandle, const ComputeSubmitRecord* record);
using ComputeWait = u32(void* interfaceHandle);
using ComputeDestroy = void(void* interfaceHandle);

struct ComputeInterface {
  void* handle;
  ComputeSubmit* submit;
  ComputeWait* wait;
  ComputeDestroy* destroy;
};
static_assert(sizeof(ComputeInterface) == 32);

// Answers 0 and fills the interface.
using ComputeCreateInterface = u32(const ComputeCreateRecord* record, ComputeInterface* out);

}  // namespace qor
