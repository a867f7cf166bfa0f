// The custom border colours of the core device's samplers, which descriptors name by index.
#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "driver/hwl/cmd_buffer.h"
#include "driver/services/lock.h"

namespace qor {

class HwlDevice;

class HwlBorderColorTable {
 public:
  using Color = std::array<u32, 4>;
  static constexpr u32 kCapacity = 4096;
  static constexpr StreamRoom kReferenceRoom{.entries = 1};

  HwlBorderColorTable(HwlDevice& device, bool threadSafe) : device_(device), lock_(threadSafe) {}

  // For any thread. The first colour makes the table. No value when it is full, or without memory.
  std::optional<u32> Add(const Color& color);
  // Before a draw: tells the GPU of a table that is new.
  void WritePending();
  void WriteBase();
  void AddReference();

 private:
  GpuAllocation* Table();

  HwlDevice& device_;
  CheckedLock lock_;
  AllocationPtr table_;
  u32 count_ = 0;
  std::atomic<bool> isNew_ = false;
};

}  // namespace qor
