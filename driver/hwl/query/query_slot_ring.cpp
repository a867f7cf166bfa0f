// Making a query's slots, and resetting them.
#include "driver/hwl/query/query_slot_ring.h"

#include "driver/hwl/hwl_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

QuerySlotRing::~QuerySlotRing() {
  if (mapping_) storage_->Unmap();
}

HResult QuerySlotRing::Init(const Config& config) {
  config_ = config;
  const u32 count = config.isPredicate ? device_.Settings().predicateSlotCount : device_.Settings().querySlotCount;
  QOR_TRY(CreateStorage(u64{count} * config.slotSize));
  if (!states_.Resize(count)) return HResult::Fail;
  mapping_ = static_cast<u32*>(storage_->Map(MapFlag::NoOverwrite | MapFlag::FlushOnly));
  return mapping_ && ResetSlots(0, count) ? HResult::Ok : HResult::Fail;
}

HResult QuerySlotRing::CreateStorage(u64 size) {
  if (size == 0 || size > UINT32_MAX) return HResult::Fail;
  storage_ = CreateAllocation(device_.Memory(), {.size = size,
                                                 .alignment = config_.alignment,
                                                 .flags = AllocationFlag::CpuVisible,
                                                 .segments = config_.segments});
  return storage_ ? HResult::Ok : HResult::OutOfMemory;
}

std::span<u32> QuerySlotRing::Words(u32 slot) const {
  return {mapping_ + OffsetOf(slot) / sizeof(u32), config_.slotSize / sizeof(u32)};
}

// Slots are used in order, so the last of the range is the last to become idle.
bool QuerySlotRing::ResetSlots(u32 first, u32 count) {
  assert(count <= SlotCount());
  if (count == 0) return true;
  first %= SlotCount();
  const u32 lastUse = states_[(first + count - 1) % SlotCount()].lastUse;
  const bool onGpu =
      device_.Settings().resetQuerySlotsOnGpu || (lastUse != 0 && !device_.Commands().IsFenceComplete(lastUse));
  const u32 beforeEnd = std::min(count, SlotCount() - first);
  return ResetRun(first, beforeEnd, onGpu) && (beforeEnd == count || ResetRun(0, count - beforeEnd, onGpu));
}

bool QuerySlotRing::ResetRun(u32 first, u32 count, bool onGpu) {
  const u32 dwords = count * config_.slotSize / sizeof(u32);
  if (onGpu && !device_.FillMemory(*storage_, OffsetOf(first), config_.fillValue, dwords)) return false;
  // Read after the fill, which may have begun a new command buffer.
  const u32 fence = onGpu ? device_.Commands().OpenFenceId() : 0;
  for (u32 slot = first; slot < first + count; ++slot) {
    if (!onGpu) std::ranges::fill(Words(slot), config_.fillValue);
    states_[slot].reset = fence;
  }
  return true;
}

}  // namespace qor
