// The command stream's writers of events, waits, copies, draws and constant-engine packets.
#include "driver/hwl/cmd_buffer.h"

namespace qor {
namespace {

using namespace pm4;
using Kind = ReferenceKind;
using StreamOutOffset = StreamPacketWriter::StreamOutOffset;

// Joined to predicate_ with |, so the empty set of a false answer leaves the predicate flag as it
// was.
constexpr Flags<PacketFlag> ComputeIf(bool compute) { return compute ? PacketFlag::Compute : Flags<PacketFlag>(); }

}  // namespace

void HwlCmdBuffer::WriteEventWrite(Event event) { Packets(kEventDwords).EventWrite(event); }

// The noMode scope lasts to the closing brace, so the packet and the reference to its address are
// both written outside any mode. The writers below that open one rely on the same span.
void HwlCmdBuffer::WriteEventWriteAddr(Event event, GpuLocation results) {
  const ModeScope noMode(*this);
  auto out = Packets(4, kReferenceEntries);
  out.EventWrite(event, results.Address());
  // The 2 is the place in the packet, counted from its header, of the dword with the address's low
  // half; the high half follows it. A packet whose layout changes needs this number changed too.
  Reference(results, Kind::EventResults, Kind::EventResultsHigh, 2);
}

void HwlCmdBuffer::WriteCounterEvent(u16 counter) {
  constexpr u32 kCounterStride = 2048, kFirstCounter = 1024;
  // Counter 3 lies at 1024 + 3 * 2048 = 7168 bytes, which is sent as 896 where the hook counts in
  // qwords. The largest u16 counter still fits in 32 bits.
  const u32 offset = kFirstCounter + counter * kCounterStride;
  const ModeScope noMode(*this);
  Packets(4).EventWrite(Event::SelectSampleCounter, hooks_.CounterOffsetsCountQwords() ? offset / sizeof(u64) : offset);
}

void HwlCmdBuffer::WriteEopEvent(Event event, DataSelect data, u32 interrupt, u32 value, GpuLocation destination) {
  const ModeScope noMode(*this);
  auto out = Packets(kEndOfPipeDwords, kReferenceEntries);
  out.EndOfPipeEvent(event, data, interrupt, destination.Address(), value);
  Reference(destination, Kind::EventValue, Kind::EventValueHigh, 2);
}

void HwlCmdBuffer::WriteEosEvent(Event event, ShaderDataSelect data, u32 payload, GpuLocation destination) {
  const ModeScope noMode(*this);
  auto out = Packets(5, kReferenceEntries);
  out.EndOfShaderEvent(event, data, destination.Address(), payload);
  Reference(destination, Kind::EventValue, Kind::EventValueHigh, 2);
}

void HwlCmdBuffer::WriteEosValue(Event event, u32 value, GpuLocation destination) {
  WriteEosEvent(event, ShaderDataSelect::Value, value, destination);
}

void HwlCmdBuffer::WriteEosGlobalShare(Event event, u16 firstDword, u16 dwords, GpuLocation destination) {
  // The payload holds the first dword in its low half and the count in its high half: 4 dwords
  // from 0x10 give 0x00040010. Without the widening to u32, a count of 0x8000 or more would be
  // shifted into the sign bit of an int.
  WriteEosEvent(event, ShaderDataSelect::GlobalShare, firstDword | u32{dwords} << 16, destination);
}

// Without an allocation the size is ignored and the packet carries the default range, which is how
// SyncCaches and SyncCachesAfterFlushEvents call it. No mode is opened here, so the packet goes
// out in the caller's.
void HwlCmdBuffer::SurfaceSync(Flags<CacheAction> actions, Stage stage, GpuLocation start, u64 size) {
  // One entry is enough, as no reference is recorded for a high half.
  auto out = Packets(kSurfaceSyncDwords, start.allocation ? 1 : 0);
  out.SurfaceSync(actions, start.allocation ? MemoryRange{start.Address(), size} : MemoryRange{}, stage);
  Reference(start, Kind::SurfaceSync, Kind::None, 3);
}

// The idle event comes before the sync, so that the caches are dealt with after the dispatches
// have finished writing. A sync that is not full only waits for outstanding colour, depth and
// other writes.
void HwlCmdBuffer::SyncCaches(Stage stage, bool full) {
  using enum CacheAction;
  WriteEventWrite(Event::ComputeIdle);
  SurfaceSync(full ? kAllCacheActions : WaitOtherWrites | WaitColorWrites | WaitDepthWrites, stage);
}

// All three shader stages are drained first, since work still running could fill the vector and
// shared caches again after the sync.
void HwlCmdBuffer::SyncCachesAfterFlushEvents(Stage stage) {
  for (Event event : {Event::VertexIdle, Event::PixelIdle, Event::ComputeIdle}) WriteEventWrite(event);
  SurfaceSync(CacheAction::Vector | CacheAction::Shared, stage);
}

void HwlCmdBuffer::WaitForRegister(u32 reg, u32 reference, u32 mask, Stage stage) {
  const ModeScope noMode(*this);
  Packets(kWaitDwords)
      .Wait({.address = reg, .reference = reference, .mask = mask, .isRegister = true}, stage, predicate_);
}

void HwlCmdBuffer::WaitForMemory(GpuLocation dword, u32 reference, u32 mask, Stage stage) {
  const ModeScope noMode(*this);
  auto out = Packets(kWaitDwords, kReferenceEntries);
  out.Wait({.address = dword.Address(), .reference = reference, .mask = mask}, stage, predicate_);
  Reference(dword, Kind::Wait, Kind::WaitHigh, 2);
}

// The wait is the stream's own, predicated as its other waits are and written outside any mode.
void HwlCmdBuffer::SyncStreamOut() {
  // Cleared before the flush event, which sets bit 0 again when it is done. A 1 left by an earlier
  // flush would let the wait below pass at once.
  SetConfigReg(config::kStreamOutControl, 0);
  WriteEventWrite(Event::FlushStreamOut);
  const ConfigReg control = config::kStreamOutControl;
  // The same register has a different number in each packet set, and the wait takes the raw
  // number.
  WaitForRegister(format_.oldPacketSet ? control.oldNumber : control.newNumber, 1, 1);
}

void HwlCmdBuffer::WriteSyncMarker() { Packets(2).SyncPrefetcher(); }

void HwlCmdBuffer::CopyData(DataCopy copy, GpuAllocation* source, GpuAllocation* destination) {
  const bool toMemory = copy.to == DataDestination::Memory || copy.to == DataDestination::SynchronousMemory;
  // An allocation passed for an end that is not memory is dropped here, so a register or immediate
  // is never recorded as a memory reference.
  const GpuLocation from{copy.from == DataSource::Memory ? source : nullptr, copy.source};
  const GpuLocation to{toMemory ? destination : nullptr, copy.destination};
  // The caller gives offsets within the allocations; they become addresses in this function's own
  // copy of the request.
  copy.source = from.Address();
  copy.destination = to.Address();
  auto out = Packets(6, 2 * kReferenceEntries);
  out.CopyData(copy);
  // Only the references are recorded in no mode; the packet goes out in the caller's.
  const ModeScope noMode(*this);
  Reference(from, Kind::CopyData, Kind::CopyDataHigh, 2);
  Reference(to, Kind::CopyData, Kind::CopyDataHigh, 4, true);
}

void HwlCmdBuffer::DmaData(MoveRequest move, GpuAllocation* source, GpuAllocation* destination, bool compute) {
  const bool longForm = UsesLongMoveForm();
  const GpuLocation from{move.from == MoveRequest::Source::Memory ? source : nullptr, move.source};
  const GpuLocation to{move.to == MoveRequest::Destination::Memory ? destination : nullptr, move.destination};
  move.source = from.Address();
  move.destination = to.Address();
  const ModeScope noMode(*this);
  // Room is taken for both ends' references, even when one end is not memory.
  auto out = Packets(StreamPacketWriter::MoveDwords(longForm), 2 * kReferenceEntries);
  out.MoveDataAndWait(move, longForm, predicate_ | ComputeIf(compute));
  // The long form has one more dword ahead of the addresses: the source is at dword 1 in the short
  // form and 2 in the long, the destination at 3 or 4.
  Reference(from, Kind::MoveSource, Kind::MoveSourceHigh, 1 + longForm);
  Reference(to, Kind::MoveDestination, Kind::MoveDestinationHigh, 3 + longForm, true);
}

// No reference to the destination is recorded, and no entries are reserved for one.
void HwlCmdBuffer::WriteData(GpuLocation destination, Dwords data, const DataWrite& write) {
  const ModeScope noMode(*this);
  auto out = Packets(WriteDataDwords(u32(data.size())));
  // The opened packet already states its length, so exactly data.size() dwords must follow before
  // anything else is written.
  out.OpenWriteData(write, destination.Address(), u32(data.size()));
  out.Append(data);
}

void HwlCmdBuffer::DrawIndexAuto(u32 vertexCount) { Packets(3).Draw(vertexCount, predicate_); }

void HwlCmdBuffer::DrawAuto() { Packets(3).DrawStreamedOut(predicate_); }

void HwlCmdBuffer::DrawIndexOffset(u32 start, u32 count, u32 limit) {
  // The first argument is how many indices remain after start: 200 for a start of 100 and a limit
  // of 300. A start of 400 gives 0 instead of wrapping to a huge count. The start and count
  // themselves go out unclamped.
  Packets(5).DrawIndexedAtOffset(limit - std::min(start, limit), start, count, predicate_);
}

// The offset counts from the base that SetBaseAddress last set for draws, so that packet must come
// first.
void HwlCmdBuffer::DrawIndirect(u32 argumentOffset, ShReg baseVertex, ShReg startInstance) {
  Packets(5).DrawIndirectOnce(false, argumentOffset, baseVertex, startInstance, predicate_);
}

void HwlCmdBuffer::DrawIndexIndirect(u32 argumentOffset, ShReg baseVertex, ShReg startInstance) {
  Packets(5).DrawIndirectOnce(true, argumentOffset, baseVertex, startInstance, predicate_);
}

void HwlCmdBuffer::Dispatch(u32 x, u32 y, u32 z) { Packets(kDispatchDwords).Dispatch(x, y, z, predicate_); }

// Reads its group counts relative to the base set with IndirectBase::Dispatch, not the one for
// draws.
void HwlCmdBuffer::DispatchIndirect(u32 argumentOffset) { Packets(3).DispatchIndirect(argumentOffset, predicate_); }

void HwlCmdBuffer::SetInstanceCount(u32 count) { Packets(2).SetInstanceCount(count); }

void HwlCmdBuffer::SetIndexType(IndexType type) { Packets(2).Packet(Opcode::IndexType, {ToUnderlying(type)}); }

void HwlCmdBuffer::SetIndexBase(GpuLocation indices) {
  GpuAddress address = indices.Address();
  // Only the local address is passed to the hook; the reference below is recorded from the
  // location as given.
  hooks_.AdjustPacketAddressMode(address, indices.allocation);
  auto out = Packets(3, kReferenceEntries);
  out.SetIndexBase(address);
  Reference(indices, Kind::IndexBuffer, Kind::IndexBufferHigh, 1);
}

void HwlCmdBuffer::SetIndexBufferSize(u32 indexCount) { Packets(2).Packet(Opcode::IndexBufferSize, {indexCount}); }

// The base is the start of the allocation, so later argument offsets count from there. The
// dispatch base is set with the compute flag, apart from the draws' base.
void HwlCmdBuffer::SetBaseAddress(GpuAllocation& arguments, IndirectBase base) {
  auto out = Packets(4, kReferenceEntries);
  out.SetIndirectBase(arguments.GetGpuAddress(), predicate_ | ComputeIf(base == IndirectBase::Dispatch), base);
  Reference({&arguments}, Kind::IndirectBase, Kind::IndirectBaseHigh, 2);
}

void HwlCmdBuffer::WritePrimitiveState(u32 primitiveType, u32 grouping, u32 hullConfig) {
  Packets(4).Packet(Opcode::PrimitiveState, {primitiveType, grouping, hullConfig});
}

// An empty predication with a null allocation turns skipping off, as HwlDevice::WritePredication
// does when no query is bound. This writes the packet alone and leaves predicate_ as it is.
void HwlCmdBuffer::SetPredication(Predication predication, GpuAllocation* allocation) {
  const GpuLocation results{allocation, predication.address};
  predication.address = results.Address();
  auto out = Packets(3, kReferenceEntries);
  out.SetPredication(predication);
  Reference(results, Kind::Predicate, Kind::PredicateHigh, 1);
}

void HwlCmdBuffer::SetStreamOutOffset(u32 buffer, u32 offset) {
  Packets(kStreamOutUpdateDwords).UpdateStreamOutBuffer(buffer, StreamOutOffset::FromPacket, offset);
}

void HwlCmdBuffer::LoadStreamOutOffset(u32 buffer, GpuLocation offset) {
  auto out = Packets(kStreamOutUpdateDwords, kReferenceEntries);
  out.UpdateStreamOutBuffer(buffer, StreamOutOffset::FromMemory, offset.Address());
  // In this packet the address to read from is at dword 4, and the one to write to, used by
  // SaveStreamOutFilledSize, at dword 2.
  Reference(offset, Kind::StreamOutSize, Kind::StreamOutSizeHigh, 4);
}

void HwlCmdBuffer::SaveStreamOutFilledSize(u32 buffer, GpuLocation filledSize) {
  // The flush must finish first, or the size stored could miss data of draws still in flight.
  SyncStreamOut();
  auto out = Packets(kStreamOutUpdateDwords, kReferenceEntries);
  out.UpdateStreamOutBuffer(buffer, StreamOutOffset::Unchanged, 0, filledSize.Address());
  Reference(filledSize, Kind::StreamOutSize, Kind::StreamOutSizeHigh, 2, true);
}

void HwlCmdBuffer::ResetStreamOutBuffer(u32 buffer) {
  Packets(kStreamOutUpdateDwords).UpdateStreamOutBuffer(buffer, StreamOutOffset::FromFilledSize, 0);
}

// Neither loads an offset nor stores a filled size: it differs from SaveStreamOutFilledSize in
// having no destination and no sync.
void HwlCmdBuffer::FlushStreamOutState(u32 buffer) {
  Packets(kStreamOutUpdateDwords).UpdateStreamOutBuffer(buffer, StreamOutOffset::Unchanged, 0);
}

void HwlCmdBuffer::WriteConstRam(u32 byteOffset, Dwords data) {
  // The 2 dwords beside the data are the header and the offset. Without a constant engine the
  // write is dropped silently.
  if (HasConstantEngine()) Packets(u32(2 + data.size()), 0, SubStream::Constant).WriteConstRam(byteOffset, data);
}

void HwlCmdBuffer::LoadConstRam(SubStream subStream, GpuAllocation* source, u32 dwords) {
  // The main stream is refused because this load belongs to the constant engine's sub-streams.
  if (subStream == SubStream::Main || !HasSubStream(subStream)) return;
  const GpuLocation from{source};
  auto out = Packets(5, kReferenceEntries, subStream);
  out.LoadConstRam(from.Address(), dwords);
  // The reference names the same sub-stream as the packet, since its dword position is counted
  // there.
  Reference(from, Kind::ConstantRam, Kind::ConstantRamHigh, 1, false, subStream);
}

// A dump is written in any mode; but the constant engine's sub-stream is there only in its mode, and without it there
// is no RAM to dump and nowhere to write the packet.
void HwlCmdBuffer::DumpConstRam(GpuLocation destination, u32 byteOffset, u32 dwords) {
  if (HasConstantEngine()) Packets(5, 0, SubStream::Constant).DumpConstRam(byteOffset, dwords, destination.Address());
}

// The first step of a handshake between the two engines: the constant engine raises its counter
// once its dumps for a draw are written, the main stream waits for that, draws, then raises its
// own. This packet goes to the constant sub-stream, the other two to the main one.
void HwlCmdBuffer::WriteConstEngineCounter() {
  if (HasConstantEngine()) Packets(2, 0, SubStream::Constant).IncrementConstCounter();
}

// Belongs after the draw. Left out, the draw counter would lag behind, and the next wait would
// pass before that draw's tables were dumped.
void HwlCmdBuffer::IncrementConstEngineCounter() {
  if (HasConstantEngine()) Packets(2).IncrementDrawCounter();
}

// Holds the main stream until the constant engine's counter is ahead of the draw counter. With
// both at 1, it blocks until the constant engine reaches 2.
void HwlCmdBuffer::WaitConstEngineCounter() {
  if (HasConstantEngine()) Packets(2).WaitOnConstCounter();
}

}  // namespace qor
