// A device of the statically linked driver that has a core device but no Direct3D 12 objects, for tests that call the
// driver's insides.
#pragma once

#include <memory>
#include <vector>

#include "driver/device/core_device.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"

namespace qor {
struct AdapterChipBlock;
struct SettingsBlock;
}  // namespace qor

namespace qor::test {

// Sets a device flag that no creation of a device sets, as a device that had it would be.
struct DeviceFlagsAccess {
  static void Set(DdiDevice& device, DeviceFlag flag, bool on = true) { device.flags_.Set(flag, on); }
};

// Remakes a device's compile pool as it would have been made for the device's flags as they are now, such as a device
// whose shaders may compile on workers, which no creation of a device makes.
struct CompilePoolAccess {
  static HResult Remake(CoreDevice& core) { return core.InitCompilePool(); }
};

// On destruction it fails the test if anything is left alive in the kernel or on the heap, or if the kernel complained.
class CoreDriver : private host::KernelClient {
 public:
  static constexpr u32 kD3d11_2Interface = 0xB0010;

  explicit CoreDriver(const host::ChipProfile& chip = host::DefaultChipProfile());
  ~CoreDriver();

  // A device reads what is changed here before it is created.
  SettingsBlock& Settings();
  // And what it reads of the adapter's chip.
  AdapterChipBlock& Chip();
  // At the highest feature level of the interface, which by default is the newest before Direct3D 12.
  HResult CreateDevice(u32 interfaceNumber = kD3d11_2Interface);
  void DestroyDevice();
  // What the next device is given of the runtime's core layer.
  CoreLayerCallbacks& CoreCallbacks() { return coreCallbacks_; }

  DdiAdapter& Adapter() { return *static_cast<DdiAdapter*>(adapter_.memory); }
  DdiDevice& Device() { return DdiDevice::From(DeviceHandle()); }
  CoreDevice& Core() { return Device().Core(); }
  ddi::HDevice DeviceHandle() { return {deviceMemory_.get()}; }

  host::Kernel kernel;
  std::vector<HResult> reportedErrors;                // through the set-error callback
  const StateReplayCallbacks* stateReplay = nullptr;  // what the runtime offers the next device

 private:
  const size_t heapBlocksBefore_;
  HAdapter adapter_;
  AdapterFuncs funcs_{};
  CoreLayerCallbacks coreCallbacks_;
  std::unique_ptr<std::byte[]> deviceMemory_;
};

}  // namespace qor::test
