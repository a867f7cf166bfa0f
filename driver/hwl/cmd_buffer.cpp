// What the hardware layer's command stream answers its base class, and its register writers.
#include "driver/hwl/cmd_buffer.h"

#include "driver/device/core_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

using namespace pm4;

HwlCmdBuffer::HwlCmdBuffer(CoreDevice& device, PacketHooks& hooks, const StreamDesc& desc)
    : CmdStream(device, desc),
      hooks_(hooks),
      format_{.oldPacketSet = device.Settings().oldPacketSet,
              .lacksNewPacketSet = device.Settings().oldPacketSet,
              .writeBackCache = device.Settings().variantB,
              .pollInterval = device.Settings().waitPollInterval} {}

void HwlCmdBuffer::SwitchMode(StreamModes from, StreamModes to) {
  pendingStateLoad_ |= to.Without(from).Has(StreamMode::Registers);
}

HResult HwlCmdBuffer::ResetState() {
  predicate_ = {};
  pendingStateLoad_ = false;
  return HResult::Ok;
}

void HwlCmdBuffer::WritePadding(std::span<u32> space) const {
  if (Desc().kind == StreamKind::Copy) return CopyWriter(format_, space).Nop(u32(space.size()));
  std::ranges::fill(space, format_.writeBackCache ? kNewFiller : kOldFiller);
}

u32 HwlCmdBuffer::GetFenceWriteDwords() const {
  constexpr u32 kCopyFenceDwords = 4;
  switch (Desc().kind) {
    case StreamKind::Graphics: return StreamPacketWriter::kFenceDwords;
    case StreamKind::Copy:
    case StreamKind::Kind2: return kCopyFenceDwords;
    default: return 0;
  }
}

// The other engines cannot write their own fence: nothing is reserved for one.
void HwlCmdBuffer::WriteFenceWrite(std::span<u32> space, u64 value, GpuAddress address) const {
  switch (Desc().kind) {
    case StreamKind::Graphics: return StreamPacketWriter(format_, space).WriteFence(address, Low32(value));
    case StreamKind::Copy:
    case StreamKind::Kind2: return CopyWriter(format_, space).WriteFence(address, Low32(value));
    default: return;
  }
}

void HwlCmdBuffer::ReserveWithPredication(u32 dwords, u32 entries) {
  const std::optional<StreamRoom> own = Desc().kind == StreamKind::Graphics ? hooks_.PredicationRoom() : std::nullopt;
  Reserve(dwords + (own ? own->dwords[0] : 0), entries + (own ? own->entries : 0));
  if (own) hooks_.WritePredication();
}

void HwlCmdBuffer::Reference(GpuLocation location, ReferenceKind low, ReferenceKind high, u32 lowDword, bool written,
                             SubStream subStream) {
  AddAllocationReference(location.allocation, {.kind = low,
                                               .secondKind = high,
                                               .address = location.Address(),
                                               .dwordOffset = lowDword,
                                               .secondDwordOffset = lowDword + 1,
                                               .subIndex = written,
                                               .subStream = subStream});
}

void HwlCmdBuffer::SetContextRegs(ContextReg first, Dwords values) {
  Packets(SetRegsDwords(u32(values.size()))).SetContextRegs(first, values);
}

void HwlCmdBuffer::SetShRegs(ShReg first, Dwords values) {
  Packets(SetRegsDwords(u32(values.size()))).SetShRegs(first, values);
}

void HwlCmdBuffer::SetConfigRegs(ConfigReg first, Dwords values) {
  Packets(SetRegsDwords(u32(values.size()))).SetConfigRegs(first, values);
}

void HwlCmdBuffer::SetRegRun(u32 header, u32 base, u32 first, Dwords values) {
  auto packets = Packets(SetRegsDwords(u32(values.size())));
  packets.Append({header, first - base});
  packets.Append(values);
}

bool HwlCmdBuffer::IsCounterRegister(u32 reg) const {
  constexpr u32 kFirstOldCounter = 0x800, kLastOldCounter = 0xBFF;
  return format_.oldPacketSet ? reg >= kFirstOldCounter && reg <= kLastOldCounter : reg < kContextSpace;
}

void HwlCmdBuffer::CopyImmediateToReg(u32 reg, u32 value) {
  CopyData({DataSource::Immediate, value, IsCounterRegister(reg) ? DataDestination::Counter : DataDestination::Register,
            reg});
}

void HwlCmdBuffer::WritePerfReg(u32 reg, u32 value) {
  IsCounterRegister(reg) ? CopyImmediateToReg(reg, value) : SetConfigReg({reg, reg}, value);
}

void HwlCmdBuffer::WriteRegisterUpdate(u32 reg, u32 value, u32 mask) {
  Packets(4).UpdateRegister(reg, mask, value, predicate_);
}

void HwlCmdBuffer::LoadRegisters(Opcode opcode, GpuLocation area, std::span<const RegisterRange> ranges,
                                 LoadOptions options) {
  auto out = Packets(u32(3 + 2 * ranges.size()), kReferenceEntries);
  out.LoadRegisters(opcode, area.Address(), ranges, options.waitsForIdle,
                    options.compute ? PacketFlag::Compute : Flags<PacketFlag>());
  Reference(area, ReferenceKind::RegisterLoad, ReferenceKind::RegisterLoadHigh, 1, options.written);
}

void HwlCmdBuffer::LoadConfigShadow(GpuLocation area) {
  constexpr auto offset = [](ConfigReg reg) { return reg.newNumber - kUserConfigSpace; };
  constexpr RegisterRange kShadowed[] = {{offset(config::kStreamOutControl), 1},
                                         {offset(config::kStageRingSizes), 2},
                                         {offset(config::kFactorRingSize), 3},
                                         {offset(config::kComputeBorderColorBase), 2}};
  if (Device().Settings().flushBeforeConfigLoad) FlushCaches();
  LoadRegisters(Opcode::LoadUserConfigReg, area, kShadowed, {});
}

void HwlCmdBuffer::WriteStateControl(const StateControl& control) { Packets(3).SetStateControl(control); }

}  // namespace qor
