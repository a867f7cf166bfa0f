#include "driver/profiler/profiler_packets.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kCopyDataDwords = 6;
// What the command buffer's own writers reserve for the allocations of one packet.
constexpr u32 kPacketReferences = 2 * HwlCmdBuffer::kReferenceEntries;

}  // namespace

void ProfilerPackets::SetConfigReg(u32 reg, u32 value) {
  Count(SetRegsDwords(1));
  if (writes_) stream_.SetConfigReg({reg, reg}, value);
}

void ProfilerPackets::WritePerfReg(u32 reg, u32 value) {
  if (!IsCounterRegister(reg)) return SetConfigReg(reg, value);
  CopyImmediate(reg, value, /*toCounter=*/true);
}

void ProfilerPackets::CopyImmediateToReg(u32 reg, u32 value) { CopyImmediate(reg, value, IsCounterRegister(reg)); }

void ProfilerPackets::CopyImmediate(u32 reg, u32 value, bool toCounter) {
  Count(kCopyDataDwords);
  if (writes_) {
    stream_.CopyData(
        {DataSource::Immediate, value, toCounter ? DataDestination::Counter : DataDestination::Register, reg});
  }
}

void ProfilerPackets::CopyRegisterToMemory(u32 reg, bool fromCounter, GpuAllocation* results, u32 offset) {
  Count(kCopyDataDwords, kPacketReferences);
  if (!writes_) return;
  stream_.CopyData({.from = fromCounter ? DataSource::Counter : DataSource::Register,
                    .source = reg,
                    .to = DataDestination::SynchronousMemory,
                    .destination = offset,
                    .confirmed = true},
                   nullptr, results);
}

void ProfilerPackets::CopyImmediateToMemory(u32 value, GpuAllocation* buffer, u32 offset) {
  Count(kCopyDataDwords, kPacketReferences);
  if (!writes_) return;
  stream_.CopyData({.from = DataSource::Immediate,
                    .source = value,
                    .to = DataDestination::SynchronousMemory,
                    .destination = offset,
                    .confirmed = true},
                   nullptr, buffer);
}

void ProfilerPackets::WriteRegisterData(u32 reg, u32 value) {
  Count(WriteDataDwords(1));
  if (writes_) {
    stream_.WriteData({nullptr, reg}, {value},
                      {.to = DataDestination::Register, .increments = false, .confirmed = true});
  }
}

void ProfilerPackets::Event(pm4::Event event) {
  Count(kEventDwords);
  if (writes_) stream_.WriteEventWrite(event);
}

void ProfilerPackets::SurfaceSync(Flags<CacheAction> actions) {
  Count(kSurfaceSyncDwords);
  if (writes_) stream_.SurfaceSync(actions, Stage::Executor);
}

// In packets of a bounded size, so that a long buffer needs no long run of room.
void ProfilerPackets::FillWithOnes(GpuAllocation* buffer, u32 dwords) {
  static constexpr std::array<u32, 64> kOnes = [] {
    std::array<u32, 64> ones{};
    ones.fill(~0u);
    return ones;
  }();
  for (u32 done = 0; done < dwords;) {
    const u32 count = std::min<u32>(dwords - done, kOnes.size());
    Count(WriteDataDwords(count), HwlCmdBuffer::kReferenceEntries);
    if (writes_) {
      stream_.WriteData({buffer, u64{done} * sizeof(u32)}, std::span(kOnes).first(count));
      stream_.AddAllocationReference(buffer, {.kind = ReferenceKind::CopyData, .address = buffer->GetGpuAddress()});
    }
    done += count;
  }
}

void ProfilerPackets::CopyMemory(GpuAllocation* destination, GpuAllocation* source, u32 bytes) {
  const bool longForm = stream_.UsesLongMoveForm();
  Count(StreamPacketWriter::MoveDwords(longForm), kPacketReferences);
  if (!writes_) return;
  stream_.DmaData({.destination = 0, .source = 0, .byteCount = bytes}, source, destination);
}

void ProfilerPackets::Reference(GpuAllocation* buffer, ReferenceKind kind) {
  Count(0, HwlCmdBuffer::kReferenceEntries);
  if (writes_ && buffer) stream_.AddAllocationReference(buffer, {.kind = kind, .address = buffer->GetGpuAddress()});
}

}  // namespace qor
