/*
 * Creates the driver's device in memory the runtime owns and collects the errors reported against
 * it. The driver reports through SetError, which passes an error to the command list it names or
 * keeps it in error_; CheckReportedErrors later turns what was kept, or the kernel's first
 * message, into an exception.
 */
#include "host/runtime/device.h"

#include "host/runtime/commands.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

void SetCommandListTable(RuntimeHandle list, RuntimeHandle table) {
  *static_cast<const ddi::CommandListFuncs**>(list) = static_cast<const ddi::CommandListFuncs*>(table);
}

}  // namespace

Device::Device(Adapter& adapter, Flags<CreateDeviceFlag> flags)
    : KernelClient{&adapter.GetKernel()}, adapter_(adapter), coreCallbacks_(Kernel::CoreCallbacks()) {
  coreCallbacks_.setError = SetError;
  coreCallbacks_.setCommandListTable = SetCommandListTable;

  CreateDeviceArgs args{.runtimeDevice = KernelClient::Handle(),
                        .interfaceNumber = kD3d12Interface,
                        .interfaceVersion = kD3d12InterfaceVersion,
                        .kernelCallbacks = &Kernel::Callbacks(),
                        .coreLayerCallbacks = &coreCallbacks_,
                        .flags = flags};
  memory_ = std::make_unique<std::byte[]>(adapter.Funcs().calcPrivateDeviceSize(adapter.Handle(), &args));
  args.device = Handle();
  Check("CreateDevice", adapter.Funcs().createDevice(adapter.Handle(), &args));
}

Device::~Device() { adapter_.Funcs().destroyDevice(Handle()); }

void Device::CheckReportedErrors(std::string_view call) {
  // Both sources are emptied before either throws, so nothing old is blamed on a later call; a
  // kernel message wins over the code.
  const HResult error = error_.exchange(HResult::Ok);
  if (const std::vector<std::string> messages = kernel->TakeErrors(); !messages.empty()) throw Error(messages.front());
  Check(call, error);
}

void Device::SetError(RuntimeHandle device, HResult error) {
  if (CommandList::NoteReported(device, error)) return;
  HResult none = HResult::Ok;
  // The exchange succeeds from Ok alone, so the first error stays until a check takes it.
  static_cast<Device*>(static_cast<KernelClient*>(device))->error_.compare_exchange_strong(none, error);
}

}  // namespace qor::host
