// Writes the packets of the graphics, compute and constant engines.
#pragma once

#include "driver/pm4/dword_writer.h"
#include "driver/pm4/packets.h"
#include "driver/pm4/registers.h"

namespace qor::pm4 {

// The sizes that callers need to know: of packets that are patched, skipped or left room for.
constexpr u32 SetRegsDwords(u32 count) { return 2 + count; }
constexpr u32 WriteDataDwords(u32 count) { return 4 + count; }
inline constexpr u32 kEventDwords = 2;
inline constexpr u32 kSurfaceSyncDwords = 5;
inline constexpr u32 kWaitDwords = 7;
inline constexpr u32 kEndOfPipeDwords = 6;
inline constexpr u32 kIndirectBufferDwords = 4;
inline constexpr u32 kDispatchDwords = 5;
inline constexpr u32 kDrawDwords = 3;
inline constexpr u32 kDispatchIndirectDwords = 7;  // with the packet that sets its base

class PacketWriter : public DwordWriter {
 public:
  using DwordWriter::DwordWriter;

  // Any packet. Its body is `fields` followed by `data`.
  void Packet(Opcode opcode, Dwords fields, Dwords data = {}, Flags<PacketFlag> flags = {}) {
    Append({Header(opcode, u32(1 + fields.size() + data.size()), flags)});
    Append(fields);
    Append(data);
  }
  void Nop(u32 dwords);

  // Registers. An index, which only the new packet set has, tells the command processor to note the value itself.
  void SetShRegs(ShReg first, Dwords values) {
    Packet(Opcode::SetShReg, {ToUnderlying(first)}, values,
           first >= ShReg::FirstCompute ? PacketFlag::Compute : Flags<PacketFlag>());
  }
  void SetShReg(ShReg reg, u32 value) { SetShRegs(reg, {value}); }
  void SetShAddress(ShReg first, GpuAddress address) { SetShRegs(first, {Low32(address), High32(address)}); }
  void SetContextRegs(ContextReg first, Dwords values) { Packet(Opcode::SetContextReg, {ToUnderlying(first)}, values); }
  // The caller appends the values.
  void OpenContextRegs(ContextReg first, u32 count) {
    Append({Header(Opcode::SetContextReg, SetRegsDwords(count)), ToUnderlying(first)});
  }
  void SetContextReg(ContextReg reg, u32 value, u32 index = 0);
  void UpdateContextReg(ContextReg reg, u32 mask, u32 value);
  void SetConfigRegs(ConfigReg first, Dwords values, u32 index = 0);
  void SetConfigReg(ConfigReg reg, u32 value, u32 index = 0) { SetConfigRegs(reg, {value}, index); }
  u32 NumberOf(ConfigReg reg) const { return format_.oldPacketSet ? reg.oldNumber : reg.newNumber; }
  // `values` is the address of the first register's value.
  void LoadContextRegs(ContextReg first, u32 count, GpuAddress values);
  // `area` holds the whole space. With shadowing on, later writes of shader registers are mirrored there.
  void LoadShRegs(GpuAddress area, ShReg first = {}, u32 count = 0);
  void EnableShRegShadowing();
  // One packet for each register, and nothing to do with shadowing.
  void SaveShRegs(ShReg first, u32 count, GpuAddress values);
  void RestoreShRegs(ShReg first, u32 count, GpuAddress values);

  // Flow.
  enum class Transfer { Call, Jump };
  void IndirectBuffer(GpuAddress address, u32 dwords, Transfer transfer, bool constantEngine = false);
  // Skips the next `dwords` when the dword at `condition` is 0.
  void ConditionalExecute(GpuAddress condition, u32 dwords);
  u32 ConditionalExecuteDwords() const { return format_.oldPacketSet ? 4 : 5; }
  void SetPredication(const Predication& predication);
  // Makes the prefetcher read the rest of the buffer again.
  void Rewind();

  // Events, waits and caches.
  void EventWrite(Event event) { Packet(Opcode::EventWrite, {EventWord(event)}); }
  void EventWrite(Event event, GpuAddress results);
  // In the form of the graphics engine, or of the compute engines.
  void WriteAtEndOfPipe(const EndOfPipeWrite& write, bool computeEngine = false);
  void WriteAtEndOfShader(Event event, GpuAddress address, u32 value);
  void Wait(const Poll& poll, Stage stage = Stage::Executor, Flags<PacketFlag> flags = {});
  void SyncPrefetcher() { Packet(Opcode::SyncPrefetcher, {0u}); }
  void SurfaceSync(Flags<CacheAction> actions, MemoryRange range = {}, Stage stage = Stage::Executor);
  void AcquireMemory(Flags<CacheAction> actions, MemoryRange range = {});
  // Whichever of the two the engine has.
  void SyncCaches(bool computeEngine, Flags<CacheAction> actions, MemoryRange range = {});

  // Memory.
  void WriteData(GpuAddress address, Dwords data, Stage stage = Stage::Executor, Flags<PacketFlag> flags = {});
  // Of a destination that is not memory, `address` is the register or the offset that it names in its own space.
  void WriteDataTo(DataDestination to, GpuAddress address, Dwords data, Stage stage = Stage::Executor,
                   Flags<PacketFlag> flags = {});
  void WriteIf(const Poll& condition, GpuAddress address, u32 value);
  void CopyDword(GpuAddress destination, GpuAddress source);
  void MoveData(const MoveRequest& request);

  // Draws and dispatches.
  void SetIndexType(IndexType type);
  void SetIndexBuffer(GpuAddress address, u32 indexCount);
  void SetInstanceCount(u32 count) { Packet(Opcode::NumInstances, {count}); }
  void Draw(u32 vertexCount, Flags<PacketFlag> flags = {});
  // Indices beyond the first `available` read as 0.
  void DrawIndexed(GpuAddress indices, u32 available, u32 indexCount, Flags<PacketFlag> flags = {});
  void Dispatch(u32 x, u32 y, u32 z, Flags<PacketFlag> flags = {});
  void SetIndirectBase(GpuAddress base, Flags<PacketFlag> flags = {}, IndirectBase index = IndirectBase::Dispatch);
  // The two registers receive each draw's base vertex and start instance.
  void DrawIndirect(const IndirectDraw& draw, ShReg baseVertex, ShReg startInstance);
  void DispatchIndirect(u32 argumentOffset, Flags<PacketFlag> flags = PacketFlag::Predicated);

  // Occlusion queries. Each render backend has a pair of 64-bit counters, and `counters` is in the first pair.
  void SampleOcclusion(GpuAddress counters, u32 backendMask, u32 engineCount);
  void AddOcclusionResult(GpuAddress result, GpuAddress counters);

  // Stream output. A filled size in memory is in bytes on recent firmware, in dwords on older.
  void WaitForStreamOut();
  void SaveStreamOutSize(u32 buffer, GpuAddress filledSize);
  void LoadStreamOutSize(u32 buffer, GpuAddress filledSize);
  bool KeepsStreamOutSizesInBytes() const;

  // The constant engine's packets, and the draw engine's two that pair with them.
  void WriteConstRam(u32 byteOffset, Dwords data) { Packet(Opcode::WriteConstRam, {Bits<0, 16>(byteOffset)}, data); }
  void DumpConstRam(u32 byteOffset, u32 dwords, GpuAddress destination);
  void IncrementConstCounter() { Packet(Opcode::IncrementConstCounter, {1u}); }
  void WaitOnDrawCounterDifference(u32 limit) { Packet(Opcode::WaitOnDrawCounterDifference, {limit}); }
  void WaitOnConstCounter() { Packet(Opcode::WaitOnConstCounter, {0u}); }
  void IncrementDrawCounter() { Packet(Opcode::IncrementDrawCounter, {0u}); }

 private:
  u32 IndexBits(u32 index) const;
  u32 CacheControl(Flags<CacheAction> actions) const;
  u32 StreamOutControl(u32 buffer) const;
};

}  // namespace qor::pm4
