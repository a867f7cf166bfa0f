// The packet forms and registers that only the blit library uses.
#pragma once

#include "driver/pm4/copy_writer.h"
#include "driver/pm4/stream_packet_writer.h"

namespace qor::pm4 {

inline constexpr Event kStopCountersEvent{0x18};

class BlitCopyWriter : public CopyWriter {
 public:
  using CopyWriter::CopyWriter;

  // Only the newer format has it. It repeats the value's low byte.
  void FillBytes(GpuAddress destination, u32 value, u32 byteCount);
};

class BlitPacketWriter : public StreamPacketWriter {
 public:
  using StreamPacketWriter::StreamPacketWriter;

  // Of a packet that is skipped. `dwords` counts the header too.
  static constexpr u32 NopHeader(const PacketFormat& format, u32 dwords) {
    return dwords == 1 && !format.writeBackCache ? kOldFiller : Header(Opcode::Nop, dwords);
  }

  void ClearState();
  void SetPrimitiveState(u32 type, u32 grouping, Flag flags) {
    Packet(Opcode::PrimitiveState, {type, grouping, 0}, {}, flags);
  }
  // The register pair receives the address of the command buffer plus `byteOffset`.
  void SetShRegOffset(ShReg reg, u32 byteOffset, u32 index);
  // Only the linked GPUs of the mask run the next `dwords`.
  void ExecuteOnGpus(u32 gpuMask, u32 dwords);
  // The base and the size count blocks of 256 bytes. `acquire` chooses the longer packet.
  void SyncBlocks(bool acquire, Flags<CacheAction> actions, u64 base, u64 size);
  // Its reads wait for earlier writes. Only the chips with a write-back cache get the long form.
  void MoveMemory(const MoveRequest& request);
};

}  // namespace qor::pm4
