// Where the profiler's sequences go: into the command buffer, or only into a count of their dwords and allocation
// references, so that a session can reserve the room of each sequence before it writes it.
#pragma once

#include "driver/hwl/cmd_buffer.h"

namespace qor {

class ProfilerPackets {
 public:
  // Writes into the stream.
  explicit ProfilerPackets(HwlCmdBuffer& stream) : stream_(stream), writes_(true) {}
  // Counts what the sequence would write into the stream.
  static ProfilerPackets Counting(HwlCmdBuffer& stream) { return ProfilerPackets(stream, false); }

  bool Writes() const { return writes_; }
  u32 Dwords() const { return dwords_; }
  u32 References() const { return references_; }
  bool OnOlderLayout() const { return stream_.Format().oldPacketSet; }
  bool IsCounterRegister(u32 reg) const { return stream_.IsCounterRegister(reg); }

  void SetConfigReg(u32 reg, u32 value);
  // The instances of the engine-indexed blocks that the following counter registers reach.
  void SelectInstance(u32 word) { SetConfigReg(pm4::config::kEngineSelect.Number(OnOlderLayout()), word); }
  void WritePerfReg(u32 reg, u32 value);
  void CopyImmediateToReg(u32 reg, u32 value);
  // An immediate into a register, or into a counter register when `toCounter`.
  void CopyImmediate(u32 reg, u32 value, bool toCounter);
  void CopyRegisterToMemory(u32 reg, bool fromCounter, GpuAllocation* results, u32 offset);
  void CopyImmediateToMemory(u32 value, GpuAllocation* buffer, u32 offset);
  // A write-data packet of one dword into a register, which takes it without moving on.
  void WriteRegisterData(u32 reg, u32 value);
  // A trace register: the older layout reaches it through the config space, the newer through the counter space.
  void SetTraceReg(u32 reg, u32 value) { OnOlderLayout() ? SetConfigReg(reg, value) : CopyImmediate(reg, value, true); }
  void Event(pm4::Event event);
  void SurfaceSync(Flags<pm4::CacheAction> actions);
  void FillWithOnes(GpuAllocation* buffer, u32 dwords);
  void CopyMemory(GpuAllocation* destination, GpuAllocation* source, u32 bytes);
  // The buffer that a register write names goes on the command buffer's list.
  void Reference(GpuAllocation* buffer, ReferenceKind kind);

 private:
  ProfilerPackets(HwlCmdBuffer& stream, bool writes) : stream_(stream), writes_(writes) {}
  void Count(u32 dwords, u32 references = 0) {
    dwords_ += dwords;
    references_ += references;
  }

  HwlCmdBuffer& stream_;
  const bool writes_;
  u32 dwords_ = 0;
  u32 references_ = 0;
};

}  // namespace qor
