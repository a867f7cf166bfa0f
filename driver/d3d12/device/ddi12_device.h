// The root of the Direct3D 12 objects: one for each device, with a hardware-layer device for each GPU.
#pragma once

#include "driver/d3d12/device/engine_slots.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/graphics/built_in_pixel_shaders.h"
#include "driver/formats/format_table.h"
#include "driver/services/ddi_adapter.h"

namespace qor {

class DdiDevice;
class InternalPassContext;
class InternalQueue;
class ShaderStatesCache;

// Keeps the heaps that prefer invisible video memory to 70% of the GPU's memory.
class HeapBudget {
 public:
  explicit HeapBudget(u64 memorySize) : limit_(u64(0.7 * double(memorySize))) {}

  [[nodiscard]] bool Charge(u64 size);
  void Refund(u64 size);

 private:
  const u64 limit_;
  Lock lock_;
  u64 used_ = 0;
};

class Ddi12Device {
 public:
  Ddi12Device(DdiDevice& device, Owned<GpuMemoryHost> memoryHost);
  ~Ddi12Device();

  HResult Init();

  DdiDevice& Front() const { return device_; }
  const DdiAdapter& GetAdapter() const { return adapter_; }
  const DdiSettings& Settings() const { return adapter_.Settings(); }
  VidMemManager& MemoryManager() const { return memoryManager_; }
  GpuMemoryHost& MemoryHost() const { return *memoryHost_; }

  u32 GpuCount() const { return adapter_.GpuCount(); }
  HwlZuDevice& Gpu(u32 index) const { return *gpus_[index].device; }
  EngineSlots& Engines(u32 gpu) { return gpus_[gpu].engines; }
  InternalQueue& Internal(u32 gpu) const { return *gpus_[gpu].internalQueue; }
  InternalPassContext& Passes(u32 gpu) const { return *gpus_[gpu].passes; }

  const DdiFormatSupportTable& FormatSupport() const { return formatSupport_; }
  const BuiltInPixelShaders& PixelShaders() const { return pixelShaders_; }
  // Null when a setting switches it off.
  ShaderStatesCache* StatesCache() { return statesCache_.get(); }
  HeapBudget& Budget() { return budget_; }
  // Held while the internal queue initialises the metadata of new resources.
  Lock& ResidencyLock() { return residencyLock_; }
  // Held while a command allocator is destroyed.
  Lock& AllocatorLock() { return allocatorLock_; }

 private:
  struct PerGpu {
    Owned<HwlZuDevice> device;
    EngineSlots engines;
    Owned<InternalPassContext> passes;
    Owned<InternalQueue> internalQueue;
  };

  HResult CreateGpuDevice(u32 index);

  DdiDevice& device_;
  const DdiAdapter& adapter_;
  const Owned<GpuMemoryHost> memoryHost_;
  VidMemManager& memoryManager_;
  const DdiFormatSupportTable formatSupport_;
  HeapBudget budget_;
  Lock residencyLock_;
  Lock allocatorLock_;
  std::array<PerGpu, kMaxGpuNodes> gpus_;
  BuiltInPixelShaders pixelShaders_;
  Owned<ShaderStatesCache> statesCache_;
};

}  // namespace qor
