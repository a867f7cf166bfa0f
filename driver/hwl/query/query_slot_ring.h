// The slots into which the GPU writes the results of one query. A slot that holds the fill value has no result, so it
// is reset before each use: by the CPU when the GPU has finished with it, otherwise by the GPU.
#pragma once

#include "driver/memory/gpu_allocation.h"
#include "driver/services/containers/vector.h"

namespace qor {

class HwlDevice;

class QuerySlotRing {
 public:
  struct Config {
    SegmentList segments;
    u32 alignment = 0;
    u32 fillValue = 0;
    u32 slotSize = 0;  // bytes
    bool isPredicate = false;
  };

  // Fences of the main stream.
  struct SlotState {
    u32 lastUse = 0;  // 0: never used
    u32 reset = 0;    // the slot holds the fill value once this is complete; 0: it does already
  };

  explicit QuerySlotRing(HwlDevice& device) : device_(device) {}
  ~QuerySlotRing();

  HResult Init(const Config& config);
  // The range may wrap. False when the GPU could not be asked.
  [[nodiscard]] bool ResetSlots(u32 first, u32 count);

  u32 SlotCount() const { return u32(states_.size()); }
  SlotState& State(u32 slot) { return states_[slot]; }
  GpuAllocation& Allocation() const { return *storage_; }
  u32 OffsetOf(u32 slot) const { return slot * config_.slotSize; }
  // Mapped for as long as the ring lives.
  std::span<u32> Words(u32 slot) const;

 private:
  HResult CreateStorage(u64 size);
  bool ResetRun(u32 first, u32 count, bool onGpu);

  HwlDevice& device_;
  Config config_;
  AllocationPtr storage_;
  u32* mapping_ = nullptr;
  Vector<SlotState> states_;
};

}  // namespace qor
