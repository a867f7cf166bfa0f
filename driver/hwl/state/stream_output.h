// The four buffers that geometry can be streamed out to. Each keeps how far it is filled eight bytes before its end.
#pragma once

#include <optional>

#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/tables/resource_table.h"

namespace qor {

class Subresource;

// A buffer that stream output writes: where it starts, the bytes that the output may fill, and the counter of how far
// it is filled, which lies in its last eight bytes.
struct StreamOutBufferPlace {
  static StreamOutBufferPlace Of(const Subresource& buffer, u32 size);

  GpuLocation start;
  u32 size = 0;
  GpuLocation filledSize;
};

class HwlStreamOutput {
 public:
  static constexpr u32 kTargets = HwlResourceTable::kStreamOutSlots;
  static constexpr StreamRoom kReferenceRoom{.entries = kTargets};
  static constexpr StreamRoom kLoadRoom{{6 * kTargets}, 2 * kTargets};
  // The offset that appends to what the buffer holds already.
  static constexpr u32 kAppend = ~0u;

  explicit HwlStreamOutput(HwlDevice& device) : device_(device) {}

  void Init();
  // Without an offset, output goes on where the buffer's last ended.
  void SetTarget(u32 index, const StreamOutBufferPlace& buffer, std::optional<u32> offset);
  // Keeps how far the target's buffer was filled, and unbinds it.
  void ClearTarget(u32 index);
  // `strideWord` is the geometry program's, for this target; without a buffer the descriptor becomes the null one.
  void SetDescriptor(u32 index, u32 strideWord, GpuAllocation* buffer);
  void Write(u32 index);
  void WriteNull(u32 index);
  void WriteAll();
  // Before the geometry program changes.
  void Flush();
  // A draw whose vertex count is what vertex buffer 0 was filled with: its counter, and the binding's offset and
  // stride in bytes.
  void SetupDrawAuto(GpuLocation filledSize, u32 offset, u32 stride);

  bool IsBound(u32 index) const { return Buffer(index) != nullptr; }
  GpuAllocation* Buffer(u32 index) const { return targets_[index].place.start.allocation; }
  const std::array<u32, 4>& Descriptor(u32 index) const { return targets_[index].descriptor; }
  void AddReferences();
  void SaveFilledSizes();
  void LoadFilledSizes();

 private:
  struct Target {
    bool IsBound() const { return place.start.allocation != nullptr; }
    GpuLocation FilledSize() const { return place.filledSize; }

    StreamOutBufferPlace place;
    u32 offset = 0;  // in dwords
    u32 dwords = 0;
    std::array<u32, 4> descriptor{};
  };

  void WriteBase(u32 index);
  void Reference(u32 index);

  HwlDevice& device_;
  std::array<Target, kTargets> targets_;
};

}  // namespace qor
