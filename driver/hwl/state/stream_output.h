// The four buffers that geometry can be streamed out to. Each keeps how far it is filled eight bytes before its end.
#pragma once

#include <optional>

#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/tables/resource_table.h"

namespace qor {

class HwlStreamOutput {
 public:
  static constexpr u32 kTargets = HwlResourceTable::kStreamOutSlots;
  static constexpr StreamRoom kReferenceRoom{.entries = kTargets};
  static constexpr StreamRoom kLoadRoom{{6 * kTargets}, 2 * kTargets};

  explicit HwlStreamOutput(HwlDevice& device) : device_(device) {}

  void Init();
  // Null unbinds. Without an offset, output goes on where the buffer's last ended.
  void SetTarget(u32 index, GpuAllocation* buffer, u32 size, std::optional<u32> offset);
  void WriteAll();

  void AddReferences();
  void SaveFilledSizes();
  void LoadFilledSizes();

 private:
  struct Target {
    GpuLocation FilledSize() const { return {buffer, buffer->GetSize() - sizeof(u64)}; }

    GpuAllocation* buffer = nullptr;
    u32 dwords = 0;
    std::array<u32, 4> descriptor{};
  };

  void Write(u32 index);
  void Reference(u32 index);

  HwlDevice& device_;
  std::array<Target, kTargets> targets_;
};

}  // namespace qor
