// The sequence word of the on-chip counters.
#include "driver/hwl/state/uav_counter_memory.h"

#include "driver/hwl/hwl_device.h"

namespace qor {
namespace {

// The compute and the pixel stage each have a dword for each of 64 slots.
constexpr u32 kCounterBytes = 2 * 64 * sizeof(u32);

// For the last save of a command buffer.
constexpr StreamRoom kWaitRoom{{7}, 2};

}  // namespace

HResult HwlUavCounterMemory::Init(u32 bytes) {
  if (bytes < kCounterBytes) return HResult::Fail;
  QOR_TRY(device_.CreateFenceWord(sequence_));
  device_.Commands().AddClosingRoom(StreamMode::Graphics, kWaitRoom);
  return HResult::Ok;
}

void HwlUavCounterMemory::RestoreAll() {
  if (!sequence_) return;
  device_.Commands().DmaData(
      {.destination = 0, .source = 0, .byteCount = sizeof(u32), .from = pm4::MoveRequest::Source::Data}, nullptr,
      sequence_.get());
}

}  // namespace qor
