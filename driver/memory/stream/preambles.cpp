// Which modes a command stream's buffer has set up, and the room that it keeps for closing them.
#include "driver/memory/stream/cmd_stream.h"

namespace qor {

void CmdStream::SetRequiredModes(StreamModes modes) {
  // SwitchMode gets the old and the new modes while requiredModes_ still holds the old ones.
  if (modes != requiredModes_) SwitchMode(requiredModes_, modes);
  requiredModes_ = modes;
}

StreamRoom CmdStream::ClosingRoomOf(StreamModes modes) const {
  StreamRoom room;
  for (u32 index : SetBits(modes.Bits())) room += closingRoom_[index];
  return room;
}

// The constant engine's preamble is complete once it is written.
void CmdStream::UpdateHeldRoom() {
  held_ = ClosingRoomOf(emittedModes_);
  // The main sub-stream also keeps room for the fence and the fixed commands, whatever the modes:
  // 10 dwords of closing, 6 of fence and 4 fixed hold 20.
  held_.dwords[ToUnderlying(SubStream::Main)] += fenceDwords_ + fixedDwords_;
  held_.dwords[ToUnderlying(SubStream::ConstantPreamble)] = 0;
}

// The device answers false when it had to flush, which makes every required mode pending again.
void CmdStream::EmitPendingPreambles(u32 dwords, u32 entries, SubStream subStream) {
  for (;;) {
    // Worked out afresh on each pass, because a flush changes which modes are pending.
    const StreamModes pending = PendingModes();
    StreamRoom room = ClosingRoomOf(pending);
    room.dwords[ToUnderlying(subStream)] += dwords;
    room.entries += entries;

    // Remembered to tell, after a false answer, whether a new buffer was really opened.
    const u32 buffer = OpenFenceId();
    const ModeScope noMode(*this);
    inPreamble_ = true;
    const bool written = device_.PrepareSubStreams(*this, pending, room);
    inPreamble_ = false;
    if (written) {
      emittedModes_ |= pending;
      return UpdateHeldRoom();
    }
    // With the same buffer still open, another pass would fail in the same way, so the loop ends
    // here with an error.
    if (buffer == OpenFenceId() || !hasBuffer_) return ReportError(HResult::OutOfMemory);
  }
}

void CmdStream::InvalidatePreambles(StreamModes modes) {
  // Modes that were not emitted have nothing to close. The rest leave held_ before the device is
  // called.
  modes &= emittedModes_;
  if (modes.Empty()) return;
  emittedModes_.Clear(modes);
  UpdateHeldRoom();
  const ModeScope noMode(*this);
  device_.OnStreamPreamble(*this, modes);
}

const StreamRoom& CmdStream::ClosingRoom(StreamMode mode) const { return closingRoom_[Log2(ToUnderlying(mode))]; }

void CmdStream::AddClosingRoom(StreamMode mode, const StreamRoom& room) {
  const bool fits = room.dwords[0] <= FreeDwords() && room.dwords[1] <= FreeDwords(SubStream::Constant) &&
                    room.entries <= FreeEntries();
  // An emitted mode must still be closable in the open buffer, so growth that does not fit ends
  // that buffer first.
  if (emittedModes_.Has(mode) && !fits) Flush(FlushReason::PreambleGrew);
  closingRoom_[Log2(ToUnderlying(mode))] += room;
  UpdateHeldRoom();
}

void CmdStream::AddFixedRoom(u32 dwords) {
  fixedDwords_ += dwords;
  UpdateHeldRoom();
}

void CmdStream::RemoveClosingRoom(StreamMode mode, const StreamRoom& room) {
  StreamRoom& kept = closingRoom_[Log2(ToUnderlying(mode))];
  // Clamped at zero: taking 8 from 5 leaves 0 instead of wrapping round.
  for (u32 i = 0; i < kSubStreamCount; ++i) kept.dwords[i] -= std::min(kept.dwords[i], room.dwords[i]);
  kept.entries -= std::min(kept.entries, room.entries);
  UpdateHeldRoom();
}

}  // namespace qor
