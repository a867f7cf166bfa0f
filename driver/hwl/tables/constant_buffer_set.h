// The constant buffers of every stage: those of the application, and above them the driver's own.
#pragma once

#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/tables/resource_table.h"

namespace qor {

class Resource;

class HwlConstantBufferSet {
 public:
  explicit HwlConstantBufferSet(HwlDevice& device) : device_(device) {}

  // Empties every slot. The device has chosen its null buffer.
  void Init();
  // Without an allocation, empties the slot. Shaders see the change after Commit.
  void SetDescriptor(StageCode stage, u32 slot, GpuLocation start, u32 size);
  // The constants from `firstConstant` on, at most `constantCount` of them; a range past the buffer's end is empty.
  void SetBuffer(StageCode stage, u32 slot, const Resource* buffer, u32 firstConstant, u32 constantCount);
  void Commit(StageCode stage, u32 slot);
  bool Holds(StageCode stage, u32 slot, const GpuAllocation* allocation) const {
    return entries_[ToUnderlying(stage)][slot].start.allocation == allocation;
  }
  void CommitAll();

  // What AddReferences takes for all stages together.
  u32 ReferenceEntries() const;
  void AddReferences(CmdStream& stream, StageCode stage) const;

 private:
  struct Entry {
    GpuLocation start;  // no allocation in an empty slot: the preambles reference the null buffer anyway
    std::array<u32, 4> descriptor{};
  };

  HwlDevice& device_;
  std::array<std::array<Entry, HwlResourceTable::kConstantBufferSlots>, kStageCodeCount> entries_;
  u32 boundCount_ = 0;
};

}  // namespace qor
