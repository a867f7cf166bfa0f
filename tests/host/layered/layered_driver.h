// The statically linked driver, a kernel stand-in on one chip, its adapter and one layered device, made in that
// order and destroyed in the reverse.
#pragma once

#include "driver/device/core_device.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "host/runtime/adapter.h"

namespace qor::host {

struct LayeredDriver {
  explicit LayeredDriver(const ChipProfile& chip = DefaultChipProfile()) : kernel(chip) {}

  CoreDevice& Core() const { return device.Device().Core(); }

  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel;
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
};

}  // namespace qor::host
