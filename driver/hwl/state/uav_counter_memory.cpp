// Saving and restoring the on-chip counters, in the order that the sequence word enforces.
#include "driver/hwl/state/uav_counter_memory.h"

#include "driver/device/resource.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_views.h"

namespace qor {
namespace {

using namespace pm4;

// The compute and the pixel stage each have a dword for each slot.
constexpr u32 kAreaBytes = HwlUavCounterMemory::kSlotsPerStage * sizeof(u32);
// The compute slots come first and the pixel slots after them; Init refuses a range too small for
// both.
constexpr u32 kCounterBytes = 2 * kAreaBytes;

// Gives null for a view that has no counter. The tests have to come before the cast, which holds
// only for an unordered-access view of a buffer.
BufferUnorderedAccessView* CounterView(ViewObject* view) {
  if (!view || !view->IsUnorderedAccess() || view->Desc().dimension != ViewDimension::Buffer) return nullptr;
  auto* uav = static_cast<BufferUnorderedAccessView*>(view);
  return uav->Counter() ? uav : nullptr;
}

}  // namespace

HResult HwlUavCounterMemory::Init(u32 base, u32 bytes) {
  // Fails before the sequence word is created, and without that word saving and restoring do
  // nothing.
  if (bytes < kCounterBytes) return HResult::Fail;
  base_ = base;
  QOR_TRY(device_.CreateFenceWord(sequenceWord_));
  device_.Commands().AddClosingRoom(StreamMode::Graphics, kWaitRoom);
  return HResult::Ok;
}

u32 HwlUavCounterMemory::AreaOf(StageCode stage) const {
  return base_ + (stage == StageCode::Compute ? 0 : kAreaBytes);
}

GpuLocation HwlUavCounterMemory::CounterOf(const BufferUnorderedAccessView& view) {
  const Subresource& counter = view.Counter()->SubresourceAt(0);
  return {counter.Allocation(), counter.Layout().offset};
}

void HwlUavCounterMemory::WaitIfPending() {
  if (!waitPending_) return;
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kWaitRoom.dwords[0], kWaitRoom.entries);
  // Waiting for the latest number covers the earlier saves as well, since one wait stands for
  // whatever has been saved since the last.
  stream.WaitForMemory({sequenceWord_.get()}, sequence_, ~0u);
  waitPending_ = false;
}

void HwlUavCounterMemory::Restore(BufferUnorderedAccessView& view, u32 slot, u32 initialCount, StageCode stage) {
  if (!sequenceWord_ || !view.Counter()) return;
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kWaitRoom.dwords[0] + kRestoreRoom.dwords[0], kWaitRoom.entries + kRestoreRoom.entries);
  // A pending save may still have to read this slot or write this counter, so the move must not
  // overtake it.
  WaitIfPending();
  const GpuLocation counter = CounterOf(view);
  const bool keeps = initialCount == kKeepCount;
  // kKeepCount goes on from the count in memory; another value, such as 5, is put on the chip as
  // it is.
  stream.DmaData({.destination = AreaOf(stage) + slot * sizeof(u32),
                  .source = keeps ? counter.offset : initialCount,
                  .byteCount = sizeof(u32),
                  .from = keeps ? MoveRequest::Source::Memory : MoveRequest::Source::Data,
                  .to = MoveRequest::Destination::GlobalShare},
                 counter.allocation, nullptr);
  view.OnChipSlot() = {stage, slot};
}

void HwlUavCounterMemory::Save(BufferUnorderedAccessView& view, u32 slot, StageCode stage) {
  if (!sequenceWord_ || !view.Counter()) return;
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kSaveRoom.dwords[0], kSaveRoom.entries);
  // The copy happens once the stage's work is done, not when the packet is read, hence the
  // sequence number and the wait.
  const Event event = stage == StageCode::Compute ? Event::ComputeDone : Event::PixelDone;
  // This packet addresses the on-chip memory in dwords: a compute area at byte 256 and slot 3 give
  // 64 + 3 = 67.
  stream.WriteEosGlobalShare(event, u16(AreaOf(stage) / sizeof(u32) + slot), 1, CounterOf(view));
  stream.WriteEosValue(event, ++sequence_, {sequenceWord_.get()});
  waitPending_ = true;
}

void HwlUavCounterMemory::SaveIfBound(BufferUnorderedAccessView& view, u32 slot, StageCode stage) {
  const BindingState& bindings = device_.Bindings();
  const auto& slots = stage == StageCode::Compute ? bindings.computeUavs : bindings.renderTargets;
  // Another view may have taken the slot since, and its count must not end up in this view's
  // counter.
  if (slot < slots.count && slots.slots[slot] == &view) Save(view, slot, stage);
  // Runs even when nothing was saved here, because an earlier save may still be pending.
  WaitIfPending();
}

template <typename Visit>
void HwlUavCounterMemory::ForEachBoundCounter(Visit visit) {
  const BindingState& bindings = device_.Bindings();
  for (u32 slot = 0; slot < bindings.renderTargets.count; ++slot) {
    if (BufferUnorderedAccessView* view = CounterView(bindings.renderTargets.slots[slot]))
      visit(*view, slot, StageCode::Pixel);
  }
  for (u32 slot = 0; slot < bindings.computeUavs.count; ++slot) {
    if (BufferUnorderedAccessView* view = CounterView(bindings.computeUavs.slots[slot]))
      visit(*view, slot, StageCode::Compute);
  }
}

void HwlUavCounterMemory::RestoreAll() {
  if (!sequenceWord_) return;
  // Goes before the word is zeroed: the first Restore may wait for the old number, which would not
  // appear again after the reset.
  ForEachBoundCounter(
      [&](BufferUnorderedAccessView& view, u32 slot, StageCode stage) { Restore(view, slot, kKeepCount, stage); });
  // The word restarts together with sequence_. Otherwise an old 1 left in memory could satisfy the
  // wait for the next save, which is numbered 1 again.
  device_.Commands().DmaData(
      {.destination = 0, .source = 0, .byteCount = sizeof(u32), .from = MoveRequest::Source::Data}, nullptr,
      sequenceWord_.get());
  sequence_ = 0;
  waitPending_ = false;
}

void HwlUavCounterMemory::CountBoundCounter(bool bound) {
  if (!sequenceWord_) return;
  // Stops at zero instead of wrapping round.
  boundCounters_ = bound ? boundCounters_ + 1 : boundCounters_ - std::min(boundCounters_, 1u);
  HwlCmdBuffer& stream = device_.Commands();
  if (bound) {
    stream.AddClosingRoom(StreamMode::Graphics, kSaveRoom);
  } else {
    stream.RemoveClosingRoom(StreamMode::Graphics, kSaveRoom);
  }
}

StreamRoom HwlUavCounterMemory::RestoreAllRoom() const {
  // The first share is for zeroing the word. Two bound counters add two waits and two moves, an
  // upper bound, since after the first wait none is pending.
  StreamRoom room = kRestoreRoom;
  for (u32 i = 0; i < boundCounters_; ++i) {
    room += kWaitRoom;
    room += kRestoreRoom;
  }
  return room;
}

void HwlUavCounterMemory::SaveAll() {
  if (!sequenceWord_ || !saving_) return;
  ForEachBoundCounter([&](BufferUnorderedAccessView& view, u32 slot, StageCode stage) { Save(view, slot, stage); });
  // One wait serves the whole batch: three saves counted from 0 leave it waiting for 3.
  WaitIfPending();
}

}  // namespace qor
