// A Direct3D 12 device, and the callbacks that the runtime itself answers.
#pragma once

#include <atomic>
#include <string_view>

#include "host/runtime/adapter.h"

namespace qor::host {

// The stand-ins have one GPU.
inline constexpr u32 kNodeMask = 1;

// The runtime's handle of a command list is the address of a `const ddi::CommandListFuncs*`, which receives the table
// that the driver chooses for it.
class Device : private KernelClient {
 public:
  explicit Device(Adapter& adapter, Flags<CreateDeviceFlag> flags = {});
  ~Device();

  ddi::HDevice Handle() const { return {memory_.get()}; }
  RuntimeHandle RuntimeQueueHandle() { return KernelClient::Handle(); }
  const ddi::DeviceFuncs& Funcs() const { return adapter_.Tables().device; }
  const ddi::CommandQueueFuncs& QueueFuncs() const { return adapter_.Tables().queue; }

  // Calls any entry of the device table: device.Call(&ddi::DeviceFuncs::mapHeap, heap, &data).
  template <typename Result, typename... Parameters>
  Result Call(Result (*ddi::DeviceFuncs::*entry)(ddi::HDevice, Parameters...),
              std::type_identity_t<Parameters>... arguments) const {
    return (Funcs().*entry)(Handle(), arguments...);
  }

  // Throws the first thing that the GPU, the kernel or the driver's set-error callback reported since the last check.
  void CheckReportedErrors(std::string_view call);

 private:
  static void SetError(RuntimeHandle device, HResult error);

  Adapter& adapter_;
  CoreLayerCallbacks coreCallbacks_;
  std::atomic<HResult> error_ = HResult::Ok;
  std::unique_ptr<std::byte[]> memory_;
};

}  // namespace qor::host
