// The hidden counters of unordered-access views live on the chip while their views are bound. A view's counter is
// restored from its own small buffer when it is bound, and saved there when it is unbound or a command buffer ends; a
// sequence word in memory orders each save before the next restore.
#pragma once

#include "driver/hwl/cmd_buffer.h"
#include "driver/shader/stage_code.h"

namespace qor {

class HwlDevice;
class BufferUnorderedAccessView;

class HwlUavCounterMemory {
 public:
  static constexpr StreamRoom kRestoreRoom{{7}, 4};
  static constexpr StreamRoom kSaveRoom{{10}, 4};
  // The wait on the sequence word before a restore, or after the last save of a command buffer.
  static constexpr StreamRoom kWaitRoom{{7}, 2};
  // An initial count that keeps the one in the view's buffer.
  static constexpr u32 kKeepCount = ~0u;
  static constexpr u32 kSlotsPerStage = 64;

  explicit HwlUavCounterMemory(HwlDevice& device) : device_(device) {}

  // The device may use `bytes` of the on-chip memory from `base`; below two stages' slots, it has no counters.
  HResult Init(u32 base, u32 bytes);

  // The stages that have counters: the output merger (the pixel stage's slots) and compute.
  void Restore(BufferUnorderedAccessView& view, u32 slot, u32 initialCount, StageCode stage);
  void Save(BufferUnorderedAccessView& view, u32 slot, StageCode stage);
  // Saves the count of a view that is still bound where it was restored.
  void SaveIfBound(BufferUnorderedAccessView& view, u32 slot, StageCode stage);
  // Every command buffer begins by restoring the bound counters, and counts its saves from 0. Nothing on a device
  // that needs no counters.
  void RestoreAll();
  void SaveAll();
  // The device's last command buffers: no buffer follows that would restore a count, so none is saved, and the
  // objects that its bindings name may already be gone.
  void StopSaving() { saving_ = false; }
  // A counted view bound to a slot that held none, or taken off one: each bound counter is saved when a command
  // buffer ends and restored when the next begins, so the end of every buffer keeps room for its save.
  void CountBoundCounter(bool bound);
  // What RestoreAll writes.
  StreamRoom RestoreAllRoom() const;

  u32 Sequence() const { return sequence_; }
  // Where the stage's counters begin in the on-chip memory, in bytes.
  u32 AreaOf(StageCode stage) const;

 private:
  static GpuLocation CounterOf(const BufferUnorderedAccessView& view);
  template <typename Visit>
  void ForEachBoundCounter(Visit visit);
  void WaitIfPending();

  HwlDevice& device_;
  u32 base_ = 0;
  AllocationPtr sequenceWord_;
  u32 sequence_ = 0;
  bool waitPending_ = false;
  u32 boundCounters_ = 0;
  bool saving_ = true;
};

}  // namespace qor
