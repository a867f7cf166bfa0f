/*
 * Opens the driver's adapter against a simulated kernel, creates and destroys one device at a time
 * on it, and checks at the end that nothing is left over. The constructor points the driver's
 * callbacks at this object, and tests may then change settings before CreateDevice. Teardown runs
 * device first, then adapter, then the leak checks.
 */
#include "tests/support/core_fixture.h"

#include <gtest/gtest.h>

#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_adapter.h"
#include "platform/posix/testing.h"

namespace qor::test {
namespace {

constexpr auto kHighestFeatureLevel = Flags<CreateDeviceFlag>::FromBits(6);

constexpr AdapterCallbacks kAdapterCallbacks{[](RuntimeHandle adapter, const QueryAdapterInfoArgs* args) {
  return static_cast<host::KernelClient*>(adapter)->kernel->QueryAdapterInfo(
      {static_cast<std::byte*>(args->buffer), args->size});
}};

}  // namespace

CoreDriver::CoreDriver(const host::ChipProfile& chip)
    : kernel(chip),
      heapBlocksBefore_(platform::testing::LiveHeapBlocks()),
      coreCallbacks_(host::Kernel::CoreCallbacks()) {
  KernelClient::kernel = &kernel;
  // The handle points to the KernelClient base, so the cast goes through that type before reaching
  // CoreDriver.
  coreCallbacks_.setError = [](RuntimeHandle device, HResult error) {
    static_cast<CoreDriver*>(static_cast<KernelClient*>(device))->reportedErrors.push_back(error);
  };
  coreCallbacks_.notifySubmission = [](RuntimeHandle) {};

  OpenAdapterArgs args{Handle(), {}, &kAdapterCallbacks, &funcs_};
  // A throw here skips the destructor, so closeAdapter is not called for an adapter that never
  // opened.
  if (Failed(OpenAdapter12(&args))) throw std::runtime_error("the adapter does not open");
  adapter_ = args.adapter;
}

CoreDriver::~CoreDriver() {
  DestroyDevice();
  EXPECT_EQ(funcs_.closeAdapter(adapter_), HResult::Ok);
  EXPECT_EQ(kernel.LiveObjects(), std::vector<std::string>());
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  // The baseline was counted after the kernel member was built, and the kernel is still alive
  // here, so its initial blocks cancel out.
  EXPECT_EQ(platform::testing::LiveHeapBlocks(), heapBlocksBefore_);
}

SettingsBlock& CoreDriver::Settings() {
  return const_cast<SettingsBlock&>(static_cast<DdiAdapter*>(adapter_.memory)->Parent().Settings());
}

AdapterChipBlock& CoreDriver::Chip() {
  return const_cast<AdapterChipBlock&>(static_cast<DdiAdapter*>(adapter_.memory)->Parent().Chip());
}

HResult CoreDriver::CreateDevice(u32 interfaceNumber) {
  CreateDeviceArgs args{Handle(),        interfaceNumber,      0,          &host::Kernel::Callbacks(), {},
                        &coreCallbacks_, kHighestFeatureLevel, stateReplay};
  deviceMemory_ = std::make_unique<std::byte[]>(funcs_.calcPrivateDeviceSize(adapter_, &args));
  // The handle is the address of the memory just allocated, so it can't be filled in earlier.
  args.device = DeviceHandle();
  const HResult result = funcs_.createDevice(adapter_, &args);
  // Null memory means no device, which makes DestroyDevice do nothing after a failed creation.
  if (Failed(result)) deviceMemory_.reset();
  return result;
}

void CoreDriver::DestroyDevice() {
  if (!deviceMemory_) return;
  // Read before destruction, because the core device goes with the device.
  const bool hasAddresses = Core().Memory().Paging().IsEnabled();
  funcs_.destroyDevice(DeviceHandle());
  deviceMemory_.reset();
  // Outside residency mode the kernel is to patch addresses into the commands, and its stand-in does not.
  for (const std::string& error : hasAddresses ? std::vector<std::string>() : kernel.TakeErrors()) {
    EXPECT_TRUE(error.ends_with("is outside every live allocation")) << error;
  }
}

}  // namespace qor::test
