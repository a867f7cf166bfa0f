// The packet forms that only the core device's command streams use.
#pragma once

#include <optional>

#include "driver/pm4/packet_writer.h"

namespace qor::pm4 {

struct DataCopy {
  DataSource from;
  u64 source;  // an address, a register's number, or the value itself
  DataDestination to;
  u64 destination;
  bool wide = false;  // 64 bits
  bool confirmed = false;
};

struct DataWrite {
  DataDestination to = DataDestination::Memory;
  bool increments = true;
  bool confirmed = true;
};

// Which kinds of register the command processor loads from memory, and which it mirrors there.
struct StateControl {
  bool updatesLoads = false;
  u32 loads = 0;
  bool updatesShadows = false;
  u32 shadows = 0;
};

// A register's number is absolute here unless its type names a space.
class StreamPacketWriter : public PacketWriter {
 public:
  using PacketWriter::PacketWriter;
  using Flag = Flags<PacketFlag>;

  static constexpr u32 kFenceDwords = 6;
  // Flushes the caches at the end of the pipe, then writes the value.
  void WriteFence(GpuAddress address, u32 value);
  void EndOfPipeEvent(Event event, DataSelect data, u32 interrupt, GpuAddress address, u32 value);
  void EndOfShaderEvent(Event event, ShaderDataSelect data, GpuAddress address, u32 payload);

  void UpdateRegister(u32 reg, u32 mask, u32 value, Flag flags);
  void LoadRegisters(Opcode opcode, GpuAddress area, std::span<const RegisterRange> ranges, bool waitsForIdle,
                     Flag flags);
  void SetStateControl(const StateControl& control);

  void CopyData(const DataCopy& copy);
  // The caller appends the values.
  void OpenWriteData(const DataWrite& write, u64 destination, u32 count);
  static constexpr u32 MoveDwords(bool longForm) { return longForm ? 7 : 6; }
  void MoveDataAndWait(const MoveRequest& request, bool longForm, Flag flags);

  void SetIndexBase(GpuAddress address);
  void DrawStreamedOut(Flag flags);
  void DrawIndexedAtOffset(u32 available, u32 first, u32 count, Flag flags);
  void DrawIndirectOnce(bool indexed, u32 argumentOffset, ShReg baseVertex, ShReg startInstance, Flag flags);

  enum class StreamOutOffset : u32 { FromPacket, FromFilledSize, FromMemory, Unchanged };
  // `source` is the offset or its address. The filled size is saved unless `filledSize` has no value.
  void UpdateStreamOutBuffer(u32 buffer, StreamOutOffset from, u64 source, std::optional<GpuAddress> filledSize = {});

  void LoadConstRam(GpuAddress source, u32 dwords);
};

}  // namespace qor::pm4
