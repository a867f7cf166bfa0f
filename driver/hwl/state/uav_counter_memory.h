// The hidden counters of unordered-access views live on the chip while their views are bound. A sequence word in memory
// orders the saving of a counter before its next restoring.
#pragma once

#include "driver/hwl/cmd_buffer.h"

namespace qor {

class HwlDevice;

class HwlUavCounterMemory {
 public:
  static constexpr StreamRoom kRestoreRoom{{7}, 4};

  explicit HwlUavCounterMemory(HwlDevice& device) : device_(device) {}

  // `bytes` is how much of the on-chip memory the device may use.
  HResult Init(u32 bytes);
  // Every command buffer counts its saves from 0. Does nothing on a device that needs no counters.
  void RestoreAll();

 private:
  HwlDevice& device_;
  AllocationPtr sequence_;
};

}  // namespace qor
