/*
 * Builds the device from the bottom up: the memory host first, then for each GPU the hardware
 * device, its internal passes and its internal queue, and last what the GPUs share. A failure at
 * any step makes CreateDdi12Device return null, and the owning members release what was already
 * made.
 */
#include "driver/d3d12/device/ddi12_device.h"

#include <algorithm>

#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/passes/pass_context.h"
#include "driver/d3d12/pipeline/graphics/shader_states_cache.h"
#include "driver/d3d12/queue/hwl_queue.h"
#include "driver/device/core_device.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"

namespace qor {

bool HeapBudget::Charge(u64 size) {
  LockGuard guard(lock_);
  // used_ never passes limit_ here, so the subtraction cannot wrap, whereas used_ + size could for
  // a huge size.
  if (size > limit_ - used_) return false;
  used_ += size;
  return true;
}

void HeapBudget::Refund(u64 size) {
  LockGuard guard(lock_);
  used_ -= size;
}

// memoryManager_ refers into the host, so memoryHost_ has to be declared, and thus initialised,
// before it.
Ddi12Device::Ddi12Device(DdiDevice& device, Owned<GpuMemoryHost> memoryHost)
    : device_(device),
      adapter_(device.GetAdapter().Ddi()),
      memoryHost_(std::move(memoryHost)),
      memoryManager_(memoryHost_->MemoryManager()),
      formatSupport_(Settings().colorMetadataEnable),
      budget_(LocalMemorySize(device.GetAdapter().Caps(), device.GetAdapter().Chip())) {}

// Defined here because the header only forward-declares some of the owned types, and destroying
// them needs their full definitions.
Ddi12Device::~Ddi12Device() = default;

HResult Ddi12Device::Init() {
  for (u32 gpu = 0; gpu < GpuCount(); ++gpu) QOR_TRY(CreateGpuDevice(gpu));
  if (!pixelShaders_.Init()) return HResult::OutOfMemory;
  if (Settings().shaderStatesCacheEnable) {
    // The cache takes GPU 0's device, so it has to come after the loop above.
    statesCache_ = MakeOwned<ShaderStatesCache>(Gpu(0));
    if (!statesCache_ || !statesCache_->Init(Settings().shaderStatesCacheBuckets)) return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

HResult Ddi12Device::CreateGpuDevice(u32 index) {
  const HwlZuGpuInfo& gpu = adapter_.GpuInfo(index);
  const ChipConfig& chip = ChipConfigOf(gpu.chip);
  Owned<HwlZuDevice>& device = gpus_[index].device;
  device = MakeOwned<HwlZuDevice>(gpu, chip, memoryManager_);
  if (!device) return HResult::OutOfMemory;
  device->SetCallbacks(GpuMemoryCallbacksOf(*memoryHost_));
  if (device->Init() != Status::Ok) return HResult::OutOfMemory;
  Owned<InternalPassContext>& passes = gpus_[index].passes;
  passes = MakeOwned<InternalPassContext>(*this, *device);
  if (!passes || passes->Init() != Status::Ok) return HResult::Fail;
  Owned<InternalQueue>& queue = gpus_[index].internalQueue;
  queue = MakeOwned<InternalQueue>(*this, index);
  return queue ? queue->Init() : HResult::Fail;
}

// The caller owns the result and gives it back through DestroyDdi12Device.
Ddi12Device* CreateDdi12Device(CoreDevice& core) {
  Owned<GpuMemoryHost> memoryHost;
  if (CreateGpuMemoryHost(&core, memoryHost) != HResult::Ok) return nullptr;
  Owned<Ddi12Device> device = MakeOwned<Ddi12Device>(core.Device(), std::move(memoryHost));
  return device && device->Init() == HResult::Ok ? device.release() : nullptr;
}

void DestroyDdi12Device(Ddi12Device* device) { Delete(device); }

}  // namespace qor
