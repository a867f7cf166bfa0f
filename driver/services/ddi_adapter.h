// The object behind the runtime's adapter handle. It keeps what the Direct3D 12 objects need of each GPU.
#pragma once

#include <array>

#include "driver/formats/gpu_info.h"
#include "driver/services/adapter_info.h"
#include "driver/services/heap.h"
#include "driver/services/settings/ddi_settings.h"
#include "driver/services/settings/settings_source.h"
#include "interface/adapter.h"

namespace qor {

class Adapter;
struct GpuAddressingContext;

namespace ddi {
enum class CommandListType : u32;
}

class DdiAdapter {
 public:
  explicit DdiAdapter(Adapter& parent);
  ~DdiAdapter();

  HResult Open();

  Adapter& Parent() const { return parent_; }
  const AdapterInfo& Info() const { return info_; }
  u32 GpuCount() const { return info_.NodeCount(); }
  const HwlZuGpuInfo& GpuInfo(u32 gpu) const { return gpus_[gpu].info; }
  const GpuAddressingContext& Addressing(u32 gpu) const { return *gpus_[gpu].addressing; }
  const DdiSettings& Settings() const { return settings_; }
  GpuFeatures MergeGpuFeatures() const;

  HResult GetCaps(const GetCapsArgs& args) const;
  HResult FillDdiTable(DdiTableType type, void* table, size_t size, u32 listType, RuntimeHandle runtimeTable);
  // What the runtime calls the function table that it had filled for lists of this type.
  RuntimeHandle CommandListTable(ddi::CommandListType type) const { return commandListTables_[ToUnderlying(type)]; }

  // The device that the runtime asked for last: its handle and its callback tables. Each creation writes them over.
  struct DeviceCallbacks {
    RuntimeHandle runtimeDevice = nullptr;
    const KernelCallbacks* kernelCallbacks = nullptr;
    const CoreLayerCallbacks* coreLayerCallbacks = nullptr;
  };
  const DeviceCallbacks& LatestDevice() const { return latestDevice_; }
  void NoteDeviceCreation(const CreateDeviceArgs& args) {
    latestDevice_ = {args.runtimeDevice, args.kernelCallbacks, args.coreLayerCallbacks};
  }

 private:
  struct Gpu {
    SettingsSource registry;
    HwlZuGpuInfo info;
    Owned<GpuAddressingContext> addressing;
  };

  HResult CreateAddressing(Gpu& gpu) const;

  Adapter& parent_;
  AdapterInfo info_;
  std::array<Gpu, kMaxGpuNodes> gpus_;
  DdiSettings settings_;
  std::array<RuntimeHandle, 2> commandListTables_{};
  DeviceCallbacks latestDevice_;
};

}  // namespace qor
