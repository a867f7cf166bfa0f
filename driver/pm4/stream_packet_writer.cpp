#include "driver/pm4/stream_packet_writer.h"

#include "driver/pm4/packets.h"

namespace qor::pm4 {

void StreamPacketWriter::WriteFence(GpuAddress address, u32 value) {
  constexpr BitField kFlushSharedCache{17}, kOldFlushSharedCache{20};
  const u32 flush = format_.oldPacketSet ? kOldFlushSharedCache(1) : kFlushSharedCache(1);
  Packet(Opcode::EndOfPipeWrite, {EventWord(Event::FlushCachesAtEndOfPipe) | flush, Low32(address),
                                  High16(address) | event_control::kData(DataSelect::Value32), value, 0});
}

void StreamPacketWriter::EndOfPipeEvent(Event event, DataSelect data, u32 interrupt, GpuAddress address, u32 value) {
  using namespace event_control;
  Packet(Opcode::EndOfPipeWrite,
         {EventWord(event), Low32(address), High16(address) | kData(data) | kInterrupt(interrupt), value, 0});
}

void StreamPacketWriter::EndOfShaderEvent(Event event, ShaderDataSelect data, GpuAddress address, u32 payload) {
  Packet(Opcode::EndOfShaderWrite,
         {EventWord(event), Low32(address), High16(address) | event_control::kData(data), payload}, {},
         event == Event::ComputeDone ? PacketFlag::Compute : Flag());
}

void StreamPacketWriter::UpdateRegister(u32 reg, u32 mask, u32 value, Flag flags) {
  Packet(Opcode::UpdateRegister, {Bits<0, 14>(reg), mask, value}, {}, flags);
}

void StreamPacketWriter::LoadRegisters(Opcode opcode, GpuAddress area, std::span<const RegisterRange> ranges,
                                       bool waitsForIdle, Flag flags) {
  constexpr BitField kWaitsForIdle{31};
  Append({Header(opcode, u32(3 + 2 * ranges.size()), flags), Low32(area), High16(area) | kWaitsForIdle(waitsForIdle)});
  for (const RegisterRange& range : ranges) Append({range.first, range.count});
}

void StreamPacketWriter::SetStateControl(const StateControl& control) {
  constexpr BitField kKinds{0, 31}, kUpdate{31};
  Packet(Opcode::ContextControl, {kUpdate(control.updatesLoads) | kKinds(control.loads),
                                  kUpdate(control.updatesShadows) | kKinds(control.shadows)});
}

void StreamPacketWriter::CopyData(const DataCopy& copy) {
  using namespace data_control;
  Packet(Opcode::CopyData,
         {kSource(copy.from) | kDestination(copy.to) | kWide(copy.wide) | kConfirmed(copy.confirmed),
          Low32(copy.source), High32(copy.source), Low32(copy.destination), High32(copy.destination)});
}

void StreamPacketWriter::OpenWriteData(const DataWrite& write, u64 destination, u32 count) {
  using namespace data_control;
  Append({Header(Opcode::WriteData, WriteDataDwords(count)),
          kDestination(write.to) | kFixedAddress(!write.increments) | kConfirmed(write.confirmed), Low32(destination),
          High32(destination)});
}

// The global data share is reached as a register would be.
void StreamPacketWriter::MoveDataAndWait(const MoveRequest& request, bool longForm, Flag flags) {
  using namespace move_control;
  using namespace move_command;
  const bool fromShare = request.from == MoveRequest::Source::GlobalShare;
  const bool toShare = request.to == MoveRequest::Destination::GlobalShare;
  const u32 control = kWaits(1) | kFrom(request.from) | kTo(request.to);
  const u32 command = kReadsAfterWrites(1) | kBytes(request.byteCount) | kSourceIsRegister(fromShare);
  const u64 from = request.source, to = request.destination;
  if (longForm) {
    const u32 shareBits = kDestinationIsRegister(fromShare) | kFixedSource(fromShare) | kFixedDestination(fromShare);
    return Packet(Opcode::MoveData, {control, Low32(from), High32(from), Low32(to), High32(to), command | shareBits},
                  {}, flags);
  }
  Packet(Opcode::OldMoveData,
         {Low32(from), control | High16(from), Low32(to), High32(to), command | kDestinationIsRegister(toShare)}, {},
         flags);
}

void StreamPacketWriter::SetIndexBase(GpuAddress address) {
  Packet(Opcode::IndexBase, {Low32(address), High16(address)});
}

void StreamPacketWriter::DrawStreamedOut(Flag flags) {
  Packet(Opcode::DrawAuto, {0, kIndicesCounted | kCountFromStreamOut}, {}, flags);
}

void StreamPacketWriter::DrawIndexedAtOffset(u32 available, u32 first, u32 count, Flag flags) {
  Packet(Opcode::DrawIndexedAtOffset, {available, first, count, kIndicesFromMemory}, {}, flags);
}

void StreamPacketWriter::DrawIndirectOnce(bool indexed, u32 argumentOffset, ShReg baseVertex, ShReg startInstance,
                                          Flag flags) {
  Packet(indexed ? Opcode::DrawIndexedIndirect : Opcode::DrawIndirect,
         {argumentOffset, ToUnderlying(baseVertex), ToUnderlying(startInstance),
          indexed ? kIndicesFromMemory : kIndicesCounted},
         {}, flags);
}

void StreamPacketWriter::UpdateStreamOutBuffer(u32 buffer, StreamOutOffset from, u64 source,
                                               std::optional<GpuAddress> filledSize) {
  using namespace stream_out_control;
  const GpuAddress destination = filledSize.value_or(0);
  Packet(Opcode::StreamOutBufferUpdate,
         {kBuffer(buffer) | kOffsetSource(from) | kSaveFilledSize(filledSize.has_value()), Low32(destination),
          High16(destination), Low32(source), High16(source)});
}

void StreamPacketWriter::LoadConstRam(GpuAddress source, u32 dwords) {
  Packet(Opcode::LoadConstRam, {Low32(source), High32(source), Bits<0, 15>(dwords), 0});
}

}  // namespace qor::pm4
