// The command stream of this GPU family. Each writer makes room for its packet, writes it whole, and references the
// allocation that it names.
#pragma once

#include "driver/memory/stream/cmd_stream.h"
#include "driver/pm4/copy_writer.h"
#include "driver/pm4/stream_packet_writer.h"

namespace qor {

class CoreDevice;

// A place in an allocation. Without one, the offset is the whole address.
struct GpuLocation {
  GpuAddress Address() const { return (allocation ? allocation->GetGpuAddress() : 0) + offset; }

  GpuAllocation* allocation = nullptr;
  u64 offset = 0;
};

// What the packet writers need of the hardware layer's device.
class PacketHooks {
 public:
  virtual bool CounterOffsetsCountQwords() const { return false; }
  // Runs before an index buffer's address is written.
  virtual void AdjustPacketAddressMode(GpuAddress&, GpuAllocation*) {}
  // The room that WritePredication takes; no value while no predicate is set.
  virtual std::optional<StreamRoom> PredicationRoom() const { return {}; }
  virtual void WritePredication() {}

 protected:
  ~PacketHooks() = default;
};

// Writes into room reserved in a stream, and hands the stream what it wrote when it dies. Until then the stream's write
// pointer, from which references count, stays at the start of the room. One at a time for each stream.
template <typename Writer>
class [[nodiscard]] StreamWriter : public Writer {
 public:
  StreamWriter(CmdStream& stream, const pm4::PacketFormat& format, u32 dwords, u32 entries, SubStream subStream)
      : Writer(format, stream.GetSpace(dwords, entries, subStream)), stream_(stream), subStream_(subStream) {}
  ~StreamWriter() { stream_.Advance(this->Size(), subStream_); }
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

 private:
  CmdStream& stream_;
  const SubStream subStream_;
};

class HwlCmdBuffer final : public CmdStream {
 public:
  // The list entries of one reference.
  static constexpr u32 kReferenceEntries = 2;

  HwlCmdBuffer(CoreDevice& device, PacketHooks& hooks, const StreamDesc& desc);

  // Every stream of the core device is one.
  static HwlCmdBuffer& From(CmdStream& stream) { return static_cast<HwlCmdBuffer&>(stream); }
  const pm4::PacketFormat& Format() const { return format_; }

  // For any packets, up to `dwords` of them: Packets(3).SetContextReg(...).
  StreamWriter<pm4::StreamPacketWriter> Packets(u32 dwords, u32 entries = 0, SubStream subStream = SubStream::Main) {
    return {*this, format_, dwords, entries, subStream};
  }
  StreamWriter<pm4::CopyWriter> CopyPackets(u32 dwords, u32 entries = 0) {
    return {*this, format_, dwords, entries, SubStream::Main};
  }

  // Whether draws, dispatches, waits and moves obey the predicate.
  void SetPredicated(bool predicated) { predicate_.Set(pm4::PacketFlag::Predicated, predicated); }
  Flags<pm4::PacketFlag> Predicate() const { return predicate_; }
  // Whether the stream has come to require its registers again since the last call, so that they must be loaded.
  bool TakePendingStateLoad() { return std::exchange(pendingStateLoad_, false); }
  // Also has the predicate set again, which a flush would lose.
  void ReserveWithPredication(u32 dwords, u32 entries);

  void WritePadding(std::span<u32> space) const override;
  void FlushCaches() override { SyncCaches(pm4::Stage::Executor, true); }
  // Neither the predicate nor a pending load of the registers outlives the buffer.
  HResult ResetState() override;

  // Registers. A shader register's packet goes to the pipeline that the register belongs to.
  void SetContextReg(pm4::ContextReg reg, u32 value) { SetContextRegs(reg, {value}); }
  void SetContextRegs(pm4::ContextReg first, pm4::Dwords values);
  void SetShReg(pm4::ShReg reg, u32 value) { SetShRegs(reg, {value}); }
  void SetShRegs(pm4::ShReg first, pm4::Dwords values);
  void SetConfigReg(pm4::ConfigReg reg, u32 value) { SetConfigRegs(reg, {value}); }
  void SetConfigRegs(pm4::ConfigReg first, pm4::Dwords values);
  // A run of registers of a space that the caller names: its packet's header, which carries the count, and the number
  // of its first register.
  void SetRegRun(u32 header, u32 base, u32 first, pm4::Dwords values);
  // These three take a register's absolute number.
  // Registers of the performance-counter space are written through copies into it.
  bool IsCounterRegister(u32 reg) const;
  void CopyImmediateToReg(u32 reg, u32 value);
  void WritePerfReg(u32 reg, u32 value);
  void WriteRegisterUpdate(u32 reg, u32 value, u32 mask);
  struct LoadOptions {
    bool waitsForIdle = false;
    bool written = false;  // the area mirrors the registers
    bool compute = false;
  };
  void LoadRegisters(pm4::Opcode opcode, GpuLocation area, std::span<const pm4::RegisterRange> ranges,
                     LoadOptions options);
  void LoadConfigShadow(GpuLocation area);
  void WriteStateControl(const pm4::StateControl& control);

  // Events and synchronisation. Those that name a location bring no preamble with them.
  void WriteEventWrite(pm4::Event event);
  void WriteEventWriteAddr(pm4::Event event, GpuLocation results);
  void WriteCounterEvent(u16 counter);
  void WriteEopEvent(pm4::Event event, pm4::DataSelect data, u32 interrupt, u32 value, GpuLocation destination);
  void WriteEosValue(pm4::Event event, u32 value, GpuLocation destination);
  void WriteEosGlobalShare(pm4::Event event, u16 firstDword, u16 dwords, GpuLocation destination);
  // Without an allocation, of all memory.
  void SurfaceSync(Flags<pm4::CacheAction> actions, pm4::Stage stage, GpuLocation start = {}, u64 size = 0);
  void SyncCaches(pm4::Stage stage, bool full);
  void SyncCachesAfterFlushEvents(pm4::Stage stage);
  // Both wait until the masked dword equals `reference`.
  void WaitForRegister(u32 reg, u32 reference, u32 mask, pm4::Stage stage = pm4::Stage::Executor);
  void WaitForMemory(GpuLocation dword, u32 reference, u32 mask, pm4::Stage stage = pm4::Stage::Executor);
  void SyncStreamOut();
  void WriteSyncMarker();

  // Memory. The addresses of the first two count from their allocations, where those are given.
  void CopyData(pm4::DataCopy copy, GpuAllocation* source = nullptr, GpuAllocation* destination = nullptr);
  // The memory mover's packet has a seventh dword.
  bool UsesLongMoveForm() const { return !format_.oldPacketSet && format_.writeBackCache; }
  void DmaData(pm4::MoveRequest move, GpuAllocation* source, GpuAllocation* destination, bool compute = false);
  // The caller references the allocation.
  void WriteData(GpuLocation destination, pm4::Dwords data, const pm4::DataWrite& write = {});

  // Draws and dispatches.
  void DrawIndexAuto(u32 vertexCount);
  void DrawAuto();
  void DrawIndexOffset(u32 start, u32 count, u32 limit);
  void DrawIndirect(u32 argumentOffset, pm4::ShReg baseVertex, pm4::ShReg startInstance);
  void DrawIndexIndirect(u32 argumentOffset, pm4::ShReg baseVertex, pm4::ShReg startInstance);
  void Dispatch(u32 x, u32 y, u32 z);
  void DispatchIndirect(u32 argumentOffset);
  void SetInstanceCount(u32 count);
  void SetIndexType(pm4::IndexType type);
  void SetIndexBase(GpuLocation indices);
  void SetIndexBufferSize(u32 indexCount);
  void SetBaseAddress(GpuAllocation& arguments, pm4::IndirectBase base);
  void WritePrimitiveState(u32 primitiveType, u32 grouping, u32 hullConfig);
  // The address counts from the allocation.
  void SetPredication(pm4::Predication predication, GpuAllocation* allocation);

  // Stream output.
  void SetStreamOutOffset(u32 buffer, u32 offset);
  void LoadStreamOutOffset(u32 buffer, GpuLocation offset);
  void SaveStreamOutFilledSize(u32 buffer, GpuLocation filledSize);
  void ResetStreamOutBuffer(u32 buffer);
  // Lets the buffer's writes so far land, leaving its offset as it is.
  void FlushStreamOutState(u32 buffer);
  static constexpr u32 kStreamOutUpdateDwords = 6;

  // The constant engine. On a stream without it these write nothing.
  bool HasConstantEngine() const { return HasSubStream(SubStream::Constant); }
  void WriteConstRam(u32 byteOffset, pm4::Dwords data);
  void LoadConstRam(SubStream subStream, GpuAllocation* source, u32 dwords);
  // The caller references the allocation.
  void DumpConstRam(GpuLocation destination, u32 byteOffset, u32 dwords);
  void WriteConstEngineCounter();
  void IncrementConstEngineCounter();
  void WaitConstEngineCounter();

 private:
  void SwitchMode(StreamModes from, StreamModes to) override;
  u32 GetFenceWriteDwords() const override;
  void WriteFenceWrite(std::span<u32> space, u64 value, GpuAddress address) const override;

  // Of an address whose halves are the dwords `lowDword` and the next of the packet being written.
  void Reference(GpuLocation location, ReferenceKind low, ReferenceKind high, u32 lowDword, bool written = false,
                 SubStream subStream = SubStream::Main);
  void WriteEosEvent(pm4::Event event, pm4::ShaderDataSelect data, u32 payload, GpuLocation destination);

  PacketHooks& hooks_;
  const pm4::PacketFormat format_;
  Flags<pm4::PacketFlag> predicate_;
  bool pendingStateLoad_ = false;
};

}  // namespace qor
