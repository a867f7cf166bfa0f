/*
 * Encodes the command processor's packets for drawing, dispatching, synchronising and moving data.
 * Each method fills in one packet's fields, or a few packets in a fixed order, and hands them to
 * Packet, which appends them to the caller's space. The chip's format is consulted wherever
 * generations differ, so callers mostly need not know the chip, though the length of a packet may
 * vary with it. Some methods only prepare state for later ones: the indirect base and the index
 * buffer must be set before the indirect draws that read them.
 */
#include "driver/pm4/packet_writer.h"

#include "driver/pm4/packets.h"
#include "driver/pm4/register_fields.h"

namespace qor::pm4 {
namespace {

// The whole blocks of 256 bytes that cover a range.
constexpr u64 BlocksOf(MemoryRange range) {
  constexpr u64 kBlockBytes = 1 << kBaseAddressShift;
  // The offset within the first block counts too: 0x20 bytes at 0x1F0 give 0xF0 + 0x20 = 0x110,
  // which touches two blocks although the size is less than one.
  return DivRoundUp(range.base % kBlockBytes + range.size, kBlockBytes);
}

// The part of the control dword that Wait and WriteIf have in common. Each adds its own bits to
// it.
constexpr u32 PollControl(const Poll& poll) {
  using namespace poll_control;
  return kCompare(poll.compare) | kReadsMemory(!poll.isRegister);
}

}  // namespace

void PacketWriter::Nop(u32 dwords) {
  // Every filler is a whole packet of one dword, so no length has to be encoded.
  if (format_.lacksNewPacketSet) return Fill(dwords, kOldFiller);
  // The largest count stands for a packet of one dword.
  constexpr u32 kLongest = header::kCount.Max() + 1;
  // A count is the length less two, so a length of one wraps to the largest count. The longest
  // real packet therefore has the count below that, which makes it Max() + 1 dwords long. Longer
  // gaps take several packets, and a gap of 0 writes nothing.
  while (dwords > 0) {
    const u32 length = std::min(dwords, kLongest);
    Append({Header(Opcode::Nop, length)});
    // The body is skipped but still has to be filled, so that the next packet begins where the
    // header says.
    Fill(length - 1, 0);
    dwords -= length;
  }
}

u32 PacketWriter::IndexBits(u32 index) const {
  constexpr BitField kIndex{28, 4};
  // The index shares the dword with the register's number, in the top four bits. Chips without the
  // newer packets get none, and the argument is silently dropped.
  return format_.lacksNewPacketSet ? 0 : kIndex(index);
}

void PacketWriter::SetContextReg(ContextReg reg, u32 value, u32 index) {
  Packet(Opcode::SetContextReg, {ToUnderlying(reg) | IndexBits(index), value});
}

void PacketWriter::UpdateContextReg(ContextReg reg, u32 mask, u32 value) {
  Packet(Opcode::UpdateContextReg, {ToUnderlying(reg), mask, value});
}

void PacketWriter::SetConfigRegs(ConfigReg first, Dwords values, u32 index) {
  // A register has a different number in each packet set, and each packet counts from the start of
  // its own space. The older packet never carries the index.
  if (format_.oldPacketSet) return Packet(Opcode::SetConfigReg, {first.oldNumber - kConfigSpace}, values);
  Packet(Opcode::SetUserConfigReg, {(first.newNumber - kUserConfigSpace) | IndexBits(index)}, values);
}

void PacketWriter::LoadContextRegs(ContextReg first, u32 count, GpuAddress values) {
  // The packet finds a value by its register's number, counted from the start of an area. The area
  // is therefore placed so that the first value falls on `values`: for register 0x10 and values at
  // 0x1000 it starts at 0x1000 - 0x40 = 0xFC0.
  const GpuAddress area = values - sizeof(u32) * ToUnderlying(first);
  Packet(Opcode::LoadContextReg, {Low32(area), High16(area), ToUnderlying(first), count});
}

// Takes the start of the whole area, not the address of the first value as LoadContextRegs does.
void PacketWriter::LoadShRegs(GpuAddress area, ShReg first, u32 count) {
  Packet(Opcode::LoadShReg, {Low32(area), High16(area), ToUnderlying(first), count});
}

void PacketWriter::EnableShRegShadowing() {
  constexpr BitField kContextRegs{1}, kGraphicsShRegs{16}, kUpdate{31};
  // The first dword selects what is loaded and the second what is shadowed: context registers are
  // loaded only, graphics shader registers both.
  Packet(Opcode::ContextControl, {kUpdate(1) | kGraphicsShRegs(1) | kContextRegs(1), kUpdate(1) | kGraphicsShRegs(1)});
}

void PacketWriter::SaveShRegs(ShReg first, u32 count, GpuAddress values) {
  using namespace data_control;
  for (u32 i = 0; i < count; ++i, values += sizeof(u32)) {
    // Copies take a register's full number, hence the added kShaderSpace; the load packets above
    // count from the start of the space. Each register costs one packet of its own, so the room
    // needed grows with `count`.
    Packet(Opcode::CopyData, {kSource(DataSource::Register) | kDestination(DataDestination::Memory) | kConfirmed(1),
                              kShaderSpace + ToUnderlying(first + i), 0, Low32(values), High32(values)});
  }
}

void PacketWriter::RestoreShRegs(ShReg first, u32 count, GpuAddress values) {
  using namespace data_control;
  for (u32 i = 0; i < count; ++i, values += sizeof(u32)) {
    // The mirror of SaveShRegs: memory and register change places, and the values must lie in the
    // same order, one dword each.
    Packet(Opcode::CopyData, {kSource(DataSource::Memory) | kDestination(DataDestination::Register), Low32(values),
                              High32(values), kShaderSpace + ToUnderlying(first + i), 0});
  }
}

void PacketWriter::IndirectBuffer(GpuAddress address, u32 dwords, Transfer transfer, bool constantEngine) {
  using namespace indirect_buffer;
  // The valid bit is set only for chips with the newer packet set.
  Packet(constantEngine ? Opcode::IndirectBufferConst : Opcode::IndirectBuffer,
         {Low32(address), High16(address),
          kDwords(dwords) | kJump(transfer == Transfer::Jump) | kValid(!format_.oldPacketSet)});
}

void PacketWriter::ConditionalExecute(GpuAddress condition, u32 dwords) {
  if (format_.oldPacketSet) return Packet(Opcode::ConditionalExecute, {Low32(condition), High16(condition), dwords});
  // The newer form has an extra dword of 0 before the count, so it is one dword longer. `dwords`
  // covers what follows this packet, not the packet itself.
  Packet(Opcode::ConditionalExecute, {Low32(condition), High16(condition), 0, dwords});
}

void PacketWriter::SetPredication(const Predication& predication) {
  using namespace predication_control;
  // The upper part of the address shares its dword with all the controls.
  Packet(Opcode::SetPredication, {Low32(predication.address),
                                  kAddressHigh(High32(predication.address)) | kDrawsWhenSet(predication.drawsWhenSet) |
                                      kDrawsWhileUnknown(predication.drawsWhileUnknown) | kSource(predication.source) |
                                      kContinues(predication.continues)});
}

void PacketWriter::Rewind() {
  constexpr BitField kValid{31};
  Packet(Opcode::Rewind, {kValid(1)});
}

void PacketWriter::EventWrite(Event event, GpuAddress results) {
  Packet(Opcode::EventWrite, {EventWord(event), Low32(results), High16(results)});
}

void PacketWriter::WriteAtEndOfPipe(const EndOfPipeWrite& write, bool computeEngine) {
  using namespace event_control;
  constexpr u32 kAfterConfirmation = 3;
  // An interrupt is requested only for a confirmed write; otherwise the field is 0.
  const u32 selects = kData(write.data) | kInterrupt(write.confirmed ? kAfterConfirmation : 0);
  const u32 event = EventWord(write.event), low = Low32(write.value), high = High32(write.value);
  // On the compute engine of newer chips the selects have a dword to themselves and the address
  // keeps all 64 bits. The other packet puts them into the upper half of the address, which leaves
  // it 48.
  if (computeEngine && !format_.oldPacketSet) {
    return Packet(Opcode::ReleaseMemory, {event, selects, Low32(write.address), High32(write.address), low, high});
  }
  Packet(Opcode::EndOfPipeWrite, {event, Low32(write.address), High16(write.address) | selects, low, high});
}

void PacketWriter::WriteAtEndOfShader(Event event, GpuAddress address, u32 value) {
  using event_control::kData;
  // The end of a compute shader is a compute event, so the packet is marked to match. Other events
  // get no flag.
  Packet(Opcode::EndOfShaderWrite,
         {EventWord(event), Low32(address), High16(address) | kData(ShaderDataSelect::Value), value}, {},
         event == Event::ComputeDone ? PacketFlag::Compute : Flags<PacketFlag>());
}

void PacketWriter::Wait(const Poll& poll, Stage stage, Flags<PacketFlag> flags) {
  using poll_control::kStage;
  // For a register, the address fields hold its number, and PollControl leaves out the memory bit.
  Packet(Opcode::Wait,
         {PollControl(poll) | kStage(stage), Low32(poll.address), High32(poll.address), poll.reference, poll.mask,
          format_.pollInterval},
         {}, flags);
}

u32 PacketWriter::CacheControl(Flags<CacheAction> actions) const {
  // On a chip with a write-back cache, an action on the shared cache also asks for its write-back,
  // so callers pass the same actions for every chip.
  if (format_.writeBackCache && actions.Has(CacheAction::Shared)) actions |= CacheAction::WriteBackShared;
  return actions.Bits();
}

void PacketWriter::SurfaceSync(Flags<CacheAction> actions, MemoryRange range, Stage stage) {
  constexpr BitField kInExecutor{31};
  // A size of kEverything is sent as all ones and skips BlocksOf, whose sum would make no sense
  // for it.
  const u32 blocks = range.size == MemoryRange::kEverything ? ~0u : Low32(BlocksOf(range));
  Packet(Opcode::SurfaceSync, {kInExecutor(stage == Stage::Executor) | CacheControl(actions), blocks,
                               BaseOf(range.base), format_.pollInterval});
}

void PacketWriter::AcquireMemory(Flags<CacheAction> actions, MemoryRange range) {
  // This packet has room for 40 bits of blocks, so everything means the chip's own largest size
  // and not 32 ones as in SurfaceSync.
  const u64 blocks =
      range.size == MemoryRange::kEverything ? format_.maxCoherencySize >> kBaseAddressShift : BlocksOf(range);
  const u64 base = range.base >> kBaseAddressShift;
  Packet(Opcode::AcquireMemory,
         {CacheControl(actions), Low32(blocks), Bits<0, 8>(High32(blocks)), Low32(base), High32(base),
          Bits<0, 16>(format_.pollInterval)},
         {}, PacketFlag::Compute);
}

void PacketWriter::SyncCaches(bool computeEngine, Flags<CacheAction> actions, MemoryRange range) {
  // Only a compute engine with the newer packets gets the longer packet. No stage is passed on, so
  // SurfaceSync uses its default.
  computeEngine && !format_.oldPacketSet ? AcquireMemory(actions, range) : SurfaceSync(actions, range);
}

void PacketWriter::WriteData(GpuAddress address, Dwords data, Stage stage, Flags<PacketFlag> flags) {
  WriteDataTo(DataDestination::Memory, address, data, stage, flags);
}

void PacketWriter::WriteDataTo(DataDestination to, GpuAddress address, Dwords data, Stage stage,
                               Flags<PacketFlag> flags) {
  using namespace data_control;
  // Only the destinations in memory have an upper half of their address.
  constexpr u32 kDestinationsWithHighAddress = 1u << 1 | 1u << 2 | 1u << 5;
  // Each set bit stands for a destination code, here 1, 2 and 5: shifting 0x26 right by 2 leaves
  // an odd number, so code 2 is wide. Other destinations get 0 in the upper dword.
  const bool wide = kDestinationsWithHighAddress >> ToUnderlying(to) & 1;
  Packet(Opcode::WriteData,
         {kStage(stage) | kConfirmed(1) | kDestination(to), Low32(address), wide ? High32(address) : 0}, data, flags);
}

void PacketWriter::WriteIf(const Poll& condition, GpuAddress address, u32 value) {
  using poll_control::kWritesMemory;
  // The condition is encoded as in Wait, but the target and the value take the place of the poll
  // interval.
  Packet(Opcode::ConditionalWrite,
         {PollControl(condition) | kWritesMemory(1), Low32(condition.address), High32(condition.address),
          condition.reference, condition.mask, Low32(address), High32(address), value});
}

void PacketWriter::CopyDword(GpuAddress destination, GpuAddress source) {
  using namespace data_control;
  // Without kWide the copy is of 32 bits. The source comes first in the packet, the destination
  // first among the parameters.
  Packet(Opcode::CopyData, {kSource(DataSource::Memory) | kDestination(DataDestination::Memory) | kConfirmed(1),
                            Low32(source), High32(source), Low32(destination), High32(destination)});
}

void PacketWriter::MoveData(const MoveRequest& request) {
  using namespace move_control;
  using namespace move_command;
  // The count is merged into the command dword unmasked, so one that is too large would spill into
  // the flags above it.
  assert(request.byteCount <= MoveRequest::kMaxBytes);
  const u32 control = kWaits(request.waits) | kFrom(request.from) | kTo(request.to);
  const GpuAddress to = request.destination;
  if (!format_.oldPacketSet) {
    return Packet(Opcode::MoveData, {control | kStage(request.stage), Low32(request.source), High32(request.source),
                                     Low32(to), High32(to), request.byteCount});
  }
  // The old packet reaches the global data share as it would a register.
  const bool fromShare = request.from == MoveRequest::Source::GlobalShare;
  const bool toShare = request.to == MoveRequest::Destination::GlobalShare;
  // Each side in the share is flagged both as a register and as a fixed address. The control bits
  // sit beside the source's high half, so the source has 48 bits here and the destination 64.
  Packet(Opcode::OldMoveData,
         {Low32(request.source), control | kOldStage(request.stage) | High16(request.source), Low32(to), High32(to),
          request.byteCount | kSourceIsRegister(fromShare) | kFixedSource(fromShare) | kDestinationIsRegister(toShare) |
              kFixedDestination(toShare)});
}

void PacketWriter::SetIndexType(IndexType type) {
  constexpr BitField kType{0, 2}, kCachePolicy{11, 2};
  constexpr u32 kUncached = 3;
  // The cache policy is set only on chips with a write-back cache; the others get 0 in that field.
  Packet(Opcode::IndexType, {kType(type) | kCachePolicy(format_.writeBackCache ? kUncached : 0)});
}

// For DrawIndirect, whose packet has no field for an index address. DrawIndexed brings its own
// address and does not need this.
void PacketWriter::SetIndexBuffer(GpuAddress address, u32 indexCount) {
  Packet(Opcode::IndexBase, {Low32(address), High16(address)});
  Packet(Opcode::IndexBufferSize, {indexCount});
}

void PacketWriter::Draw(u32 vertexCount, Flags<PacketFlag> flags) {
  Packet(Opcode::DrawAuto, {vertexCount, kIndicesCounted}, {}, flags);
}

void PacketWriter::DrawIndexed(GpuAddress indices, u32 available, u32 indexCount, Flags<PacketFlag> flags) {
  // `available` is the number of indices in the buffer and `indexCount` the number to draw; they
  // are separate fields of the packet.
  Packet(Opcode::DrawIndexed, {available, Low32(indices), High32(indices), indexCount, kIndicesFromMemory}, {}, flags);
}

void PacketWriter::Dispatch(u32 x, u32 y, u32 z, Flags<PacketFlag> flags) {
  // The compute flag is added to whatever the caller passes, here and in DispatchIndirect.
  Packet(Opcode::DispatchDirect, {x, y, z, kEnableComputeShader}, {}, flags | PacketFlag::Compute);
}

void PacketWriter::SetIndirectBase(GpuAddress base, Flags<PacketFlag> flags, IndirectBase index) {
  // The argument offsets of the indirect packets count from this base, so it has to be written
  // before them.
  Packet(Opcode::SetBase, {ToUnderlying(index), Low32(base), High16(base)}, {}, flags);
}

void PacketWriter::DrawIndirect(const IndirectDraw& draw, ShReg baseVertex, ShReg startInstance) {
  using draw_indirect::kCountFromMemory;
  // A count address of 0 means that there is no count in memory, and `maxCount` alone sets the
  // number of draws. The two shader registers are named so that the chip can store each draw's
  // base vertex and start instance in them.
  Packet(draw.indexed ? Opcode::DrawIndexedIndirectMulti : Opcode::DrawIndirectMulti,
         {draw.argumentOffset, ToUnderlying(baseVertex), ToUnderlying(startInstance),
          kCountFromMemory(draw.countAddress != 0), draw.maxCount, Low32(draw.countAddress), High32(draw.countAddress),
          draw.stride, draw.indexed ? kIndicesFromMemory : kIndicesCounted},
         {}, PacketFlag::Predicated);
}

void PacketWriter::DispatchIndirect(u32 argumentOffset, Flags<PacketFlag> flags) {
  Packet(Opcode::DispatchIndirect, {argumentOffset, kEnableComputeShader}, {}, flags | PacketFlag::Compute);
}

void PacketWriter::SampleOcclusion(GpuAddress counters, u32 backendMask, u32 engineCount) {
  constexpr BitField kStride{9, 2}, kBackends{11, 21};
  constexpr u32 kSixteenBytes = 2;
  // The old packet set needs one event; the newer chips must first be told which counters to dump
  // and how far apart.
  if (format_.oldPacketSet) return EventWrite(Event::SamplesDone, counters);
  // This event takes settings where others take an address. With a backend mask of 0xF and one
  // engine the word is 0x7800 | 0x400 = 0x7C00; with two engines all of it moves down by one bit,
  // to 0x3E00.
  EventWrite(Event::SelectSampleCounter, (kBackends(backendMask) | kStride(kSixteenBytes)) >> Log2(engineCount));
  EventWrite(Event::DumpSampleCounters, counters);
}

void PacketWriter::AddOcclusionResult(GpuAddress result, GpuAddress counters) {
  Packet(Opcode::OcclusionQuery, {Low32(counters), High16(counters), Low32(result), High16(result)});
}

// The event sets the register's lowest bit once the filled sizes are up to date.
void PacketWriter::WaitForStreamOut() {
  // The register must be cleared before the event. A 1 left by an earlier flush would otherwise
  // end the wait below at once, with sizes that are not yet up to date.
  SetConfigReg(config::kStreamOutControl, 0);
  EventWrite(Event::FlushStreamOut);
  Wait({.address = NumberOf(config::kStreamOutControl), .reference = 1, .mask = 1, .isRegister = true});
}

bool PacketWriter::KeepsStreamOutSizesInBytes() const {
  constexpr u32 kFirstMicrocodeWithBytes = 26;
  return format_.microcodeVersion >= kFirstMicrocodeWithBytes;
}

u32 PacketWriter::StreamOutControl(u32 buffer) const {
  using namespace stream_out_control;
  // Saving and loading both build on this word, so a saved size is read back in the unit in which
  // it was written.
  return kBuffer(buffer) | kInBytes(KeepsStreamOutSizesInBytes());
}

void PacketWriter::SaveStreamOutSize(u32 buffer, GpuAddress filledSize) {
  using namespace stream_out_control;
  // The offset source is set to unchanged, so saving does not disturb the buffer's position. The
  // first address pair is where the size goes; the second, for loading, stays 0.
  Packet(Opcode::StreamOutBufferUpdate, {StreamOutControl(buffer) | kSaveFilledSize(1) | kOffsetSource(kUnchanged),
                                         Low32(filledSize), High16(filledSize), 0, 0});
}

void PacketWriter::LoadStreamOutSize(u32 buffer, GpuAddress filledSize) {
  using namespace stream_out_control;
  // The reverse of saving: the address moves to the second pair, and the buffer's offset is taken
  // from memory.
  Packet(Opcode::StreamOutBufferUpdate,
         {StreamOutControl(buffer) | kOffsetSource(kFromMemory), 0, 0, Low32(filledSize), High16(filledSize)});
}

void PacketWriter::DumpConstRam(u32 byteOffset, u32 dwords, GpuAddress destination) {
  // The offset keeps 16 bits and the count 15, so one packet dumps at most 32767 dwords from the
  // first 64 KiB.
  Packet(Opcode::DumpConstRam, {Bits<0, 16>(byteOffset), Bits<0, 15>(dwords), Low32(destination), High32(destination)});
}

}  // namespace qor::pm4
