/*
 * Encodes the packets that only blits need and appends them at the writer's position, in the order
 * of the calls. Fills go to the copy engine's writer, the rest to the stream's, and the chip's
 * format decides the layout of a memory move.
 */
#include "driver/pm4/blit_packet_writer.h"

#include "driver/pm4/packets.h"

namespace qor::pm4 {
void BlitCopyWriter::FillBytes(GpuAddress destination, u32 value, u32 byteCount) {
  constexpr u32 kFillBytes = 0x0B;
  // The limit here is 2^22 - 1 = 4194303 bytes, so the 22-bit mask below drops nothing.
  assert(!OldFormat() && byteCount <= MaxByteCopy());
  Append({kFillBytes, Low32(destination), High32(destination), value, Bits<0, 22>(byteCount)});
}

void BlitPacketWriter::ClearState() { Packet(Opcode::ClearState, {0u}); }

void BlitPacketWriter::SetShRegOffset(ShReg reg, u32 byteOffset, u32 index) {
  constexpr BitField kOffset{0, 22}, kIndex{16, 16};
  // The register's number alone decides whether the packet is marked as compute.
  Packet(Opcode::SetShRegOffset, {ToUnderlying(reg), kOffset(byteOffset), kIndex(index)}, {},
         reg >= ShReg::FirstCompute ? PacketFlag::Compute : Flag());
}

void BlitPacketWriter::ExecuteOnGpus(u32 gpuMask, u32 dwords) {
  using namespace execute_on_gpus;
  Packet(Opcode::ExecuteOnGpus, {kDwords(dwords) | kGpus(gpuMask)});
}

void BlitPacketWriter::SyncBlocks(bool acquire, Flags<CacheAction> actions, u64 base, u64 size) {
  constexpr BitField kInExecutor{31}, kHigh{0, 8};
  if (format_.writeBackCache && actions.Has(CacheAction::Shared)) actions |= CacheAction::WriteBackShared;
  const u32 control = kInExecutor(1) | actions.Bits();
  // The short form has no upper halves: 32 bits of 256-byte blocks reach 2^40 bytes, and the
  // longer one adds 8 bits to each.
  if (!acquire) return Packet(Opcode::SurfaceSync, {control, Low32(size), Low32(base), format_.pollInterval});
  Packet(Opcode::AcquireMemory,
         {control, Low32(size), kHigh(High32(size)), Low32(base), kHigh(High32(base)), format_.pollInterval});
}

void BlitPacketWriter::MoveMemory(const MoveRequest& request) {
  using namespace move_control;
  using namespace move_command;
  const u32 control = kWaits(request.waits) | kFrom(request.from);
  const u32 command = kReadsAfterWrites(1) | kBytes(request.byteCount);
  const u64 from = request.source, to = request.destination;
  if (format_.writeBackCache) {
    return Packet(Opcode::MoveData,
                  {control | kStage(request.stage), Low32(from), High32(from), Low32(to), High32(to), command});
  }
  // The control bits share a dword with the source's high half, which leaves the source 48 bits.
  Packet(Opcode::OldMoveData,
         {Low32(from), control | kOldStage(request.stage) | High16(from), Low32(to), High32(to), command});
}

}  // namespace qor::pm4
