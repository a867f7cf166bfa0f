// The values with which the registers start.
#include "driver/hwl/state/initial_state_image.h"

#include "driver/hwl/hwl_device.h"
#include "driver/pm4/fixed_state.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// Works out the register values that follow from the chip and the settings, and writes them into
// the command stream. Init goes first: with the old packet set it fills a table with one entry for
// each shader array, which Emit and EmitArrayRegisters later replay. Emit ends with
// EmitArrayRegisters, which can also be called by itself for another command buffer. The reserved
// compute units take a separate path: ComputeReservedUnitMasks chooses them, and
// EmitComputeUnitMasks writes them to the stream it is given.
constexpr u32 kUnitControlCount = 8;
constexpr u32 kUnitKeptFree = 0x9C00;  // in the unit's half of its control register
constexpr u32 kWholeChip =
    engine_select::kAllEngines(1) | engine_select::kAllArrays(1) | engine_select::kAllInstances(1);

constexpr u32 kPlain22FC = 1;
constexpr BitField kFlag19Of22FC{19}, kFlag27Of22FC{27};

constexpr u32 kSetRegDwords = SetRegsDwords(1);
constexpr u32 kCopyDwords = 6;

// Saturates at the largest count the field holds, because EmitOldRegisters packs these limits side
// by side and a larger setting would run into its neighbour.
constexpr u32 WaveLimit(u32 setting) { return std::min(setting, stage_limits::kWaves.Max()); }

constexpr u32 StageLimits(u32 waveSetting, u32 units = kAllUnits) {
  return stage_limits::kUnitMask(units) | stage_limits::kWaves(WaveLimit(waveSetting));
}

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND drops that bit: 0b1100
// becomes 0b1000. Zero stays zero.
constexpr u32 WithoutLowestBit(u32 mask) { return mask & (mask - 1); }

constexpr ConfigReg UnitControl(u32 index) { return {config::kUnitControls.oldNumber + index, 0}; }

}  // namespace

const ChipRegisters& HwlInitialStateImage::Chip() const { return device_.Device().GetAdapter().Chip().registers; }

void HwlInitialStateImage::Init() {
  const SettingsBlock& settings = device_.Settings();
  if (settings.oldPacketSet) SetArrayMasks();
  StreamRoom closing;
  // Matches what ResetArrayRegisters writes, two events and eight single registers; a change there
  // has to change this count too.
  if (settings.perArrayRegisters == 1) closing.dwords[0] += 2 * kEventDwords + kUnitControlCount * kSetRegDwords;
  if (settings.setting501) closing.dwords[0] += kCopyDwords;
  device_.Commands().AddClosingRoom(StreamMode::Graphics, closing);
}

// Appends to the table without clearing it, so it must run once, and engineCount times
// arraysPerEngine must not exceed the table's four entries.
void HwlInitialStateImage::SetArrayMasks() {
  using namespace engine_select;
  const SettingsBlock& settings = device_.Settings();
  for (u32 engine = 0; engine < settings.engineCount; ++engine) {
    for (u32 array = 0; array < settings.arraysPerEngine; ++array) {
      // The chip's tables have two places for an engine even if it has one array: engine 1, array
      // 0 is entry 2.
      const u32 index = engine * kMaxArraysPerEngine + array;
      const u32 alwaysOn = Bits<0, 16>(Chip().alwaysOnUnitMasks[index]);
      // Takes the lowest unit of the mask: 0x0030 gives unit 4. An empty mask would count 32 zeros
      // and make the shift below undefined, so unit 0 stands in.
      const u32 unit = alwaysOn != 0 ? u32(std::countr_zero(alwaysOn)) : 0;
      // With per-array registers the mask keeps the unit, and its control register holds it back
      // instead.
      const u32 masked = settings.perArrayRegisters ? 0 : 1u << unit;
      // A control register serves two units. Unit 5, for instance, falls in register 2, in the
      // upper half: 0x9C00 shifted by 16.
      arrays_[arrayCount_++] = {.engineSelect = kAllInstances(1) | kEngine(engine) | kArray(array),
                                .unitMask = Bits<0, 16>(Chip().activeUnitMasks[index] & ~masked),
                                .unitControl = UnitControl(unit / 2),
                                .unitControlValue = kUnitKeptFree << 16 * (unit % 2)};
    }
  }
}

void HwlInitialStateImage::Emit() {
  const SettingsBlock& settings = device_.Settings();
  HwlCmdBuffer& stream = device_.Commands();
  for (const auto& [reg, value] : kFixedContext) stream.SetContextReg(reg, value);
  stream.SetContextReg(ContextReg::RasterConfig, Chip().rasterConfig);
  if (settings.newPacketSet) {
    stream.SetContextReg(ContextReg::RasterConfig1, Chip().rasterConfig1);
    EmitStageLimits();
    if (settings.variantB) EmitCompressionRegisters();
  }
  // The reuse depth written is two below the release distance: 30 with 32, and 14 with 16. On
  // variantB a vertexReuseDepth under 32 still gives 16.
  const u32 releaseDistance = settings.variantB && settings.vertexReuseDepth >= 32 ? 32 : 16;
  stream.SetContextReg(ContextReg::VertexReleaseDistance, releaseDistance);
  stream.SetContextReg(ContextReg::VertexReuseDepth, releaseDistance - 2);
  stream.SetContextReg(ContextReg::PrimitiveIdReset, 0);
  if (settings.oldPacketSet) EmitOldRegisters();
  EmitComputeRegisters();
  // Has to follow EmitOldRegisters, which zeroes the unit control registers and would wipe the
  // values written here.
  EmitArrayRegisters();
}

void HwlInitialStateImage::EmitCompressionRegisters() {
  using namespace tessellation_distribution;
  const SettingsBlock& settings = device_.Settings();
  HwlCmdBuffer& stream = device_.Commands();
  const u32 patches = settings.distributionPatches;
  stream.SetContextReg(ContextReg::CompressionControl, kCompressionControl);
  stream.SetContextReg(ContextReg::TessellationDistribution, kLinePatches(patches) | kTrianglePatches(patches) |
                                                                 kQuadPatches(patches) |
                                                                 kSplitFactor(settings.distributionSplitFactor));
}

// Vertex waves that are allocated late need one unit that the local stage cannot fill.
u32 HwlInitialStateImage::LocalStageLimits() const {
  const SettingsBlock& settings = device_.Settings();
  return StageLimits(settings.localWaveLimit, settings.vertexWaveLimit != 0 ? WithoutLowestBit(kAllUnits) : kAllUnits);
}

void HwlInitialStateImage::EmitStageLimits() {
  const SettingsBlock& settings = device_.Settings();
  HwlCmdBuffer& stream = device_.Commands();
  stream.SetShReg(ShReg::ExportLimits, StageLimits(settings.exportWaveLimit));
  stream.SetShReg(ShReg::GeometryLimits, StageLimits(settings.geometryWaveLimit));
  stream.SetShReg(ShReg::HullLimits, WaveLimit(settings.hullWaveLimit));
  stream.SetShReg(ShReg::LocalLimits, LocalStageLimits());
  stream.SetShReg(ShReg::PixelLimits, StageLimits(settings.pixelWaveLimit));
  stream.SetShReg(ShReg::VertexLimits, StageLimits(settings.vertexStageWaveLimit));
}

void HwlInitialStateImage::EmitOldRegisters() {
  const SettingsBlock& settings = device_.Settings();
  u32 limits = 0;
  // The list runs from the highest field to the lowest: a step shifts the earlier limits up by one
  // field, so hull ends four fields up and pixel at bit 0.
  for (u32 setting : {settings.hullWaveLimit, settings.exportWaveLimit, settings.geometryWaveLimit,
                      settings.vertexStageWaveLimit, settings.pixelWaveLimit}) {
    limits = limits << stage_limits::kWaves.count | WaveLimit(setting);
  }
  device_.Commands().SetContextRegs(ContextReg::OldWaveLimits, {limits, WaveLimit(settings.localWaveLimit)});
  ResetArrayRegisters();
  EmitUnitRegisters(false);
}

void HwlInitialStateImage::EmitComputeRegisters() {
  HwlCmdBuffer& stream = device_.Commands();
  stream.SetShRegs(ShReg::ComputeStart, {0, 0, 0});
  stream.SetShRegs(ShReg::ComputeUnitMasks, {kAllUnits, kAllUnits});
  if (device_.Settings().newPacketSet) stream.SetShRegs(ShReg::ComputeUnitMasksHigh, {kAllUnits, 0});
  if (device_.Device().GetAdapter().Has(AdapterCap::Restricted)) stream.SetShReg(ShReg::ComputeAddressSpace, 0);
}

StreamRoom HwlInitialStateImage::ArrayRegisterRoom() const {
  // An upper bound for EmitArrayRegisters. Four arrays make ten register writes: nine from
  // EmitUnitRegisters and one for kRegister2542.
  return {{2 * kEventDwords + (2 * arrayCount_ + 2) * kSetRegDwords + kCopyDwords}};
}

void HwlInitialStateImage::EmitArrayRegisters() {
  const SettingsBlock& settings = device_.Settings();
  HwlCmdBuffer& stream = device_.Commands();
  if (settings.oldPacketSet) {
    // Drains the pixel work in flight before the units it may run on change.
    stream.WriteEventWrite(Event::PixelIdle);
    if (settings.perArrayRegisters == 1) stream.WriteEventWrite(Event::ComputeIdle);
    if (settings.setting497) stream.SetConfigReg(config::kRegister2542, 0);
    EmitUnitRegisters(settings.perArrayRegisters != 0);
  }
  if (settings.variantA && settings.setting501) {
    WriteRegister22FC(kPlain22FC | kFlag27Of22FC(settings.setting502) | kFlag19Of22FC(settings.setting503));
  }
}

// All in one buffer: the next would find only one array selected.
void HwlInitialStateImage::EmitUnitRegisters(bool asControls) {
  auto out = device_.Commands().Packets((2 * arrayCount_ + 1) * kSetRegDwords);
  for (const ShaderArray& array : Arrays()) {
    out.SetConfigReg(config::kEngineSelect, array.engineSelect);
    asControls ? out.SetConfigReg(array.unitControl, array.unitControlValue)
               : out.SetConfigReg(config::kArrayUnitMask, array.unitMask);
  }
  // Goes back to addressing the whole chip; without this, later writes would reach the last array
  // alone.
  out.SetConfigReg(config::kEngineSelect, kWholeChip);
}

void HwlInitialStateImage::OnPreamblesInvalidated() {
  const SettingsBlock& settings = device_.Settings();
  if (settings.oldPacketSet && settings.perArrayRegisters == 1) ResetArrayRegisters();
  if (settings.setting501) WriteRegister22FC(kPlain22FC);
}

void HwlInitialStateImage::ResetArrayRegisters() {
  HwlCmdBuffer& stream = device_.Commands();
  stream.WriteEventWrite(Event::PixelIdle);
  stream.WriteEventWrite(Event::ComputeIdle);
  // Relies on the whole chip being selected, as EmitUnitRegisters leaves it, so that the zeros
  // reach each array.
  for (u32 i = 0; i < kUnitControlCount; ++i) stream.SetConfigReg(UnitControl(i), 0);
}

void HwlInitialStateImage::WriteRegister22FC(u32 value) {
  device_.Commands().CopyImmediateToReg(config::kRegister22FC, value);
}

// Builds the masks in a local copy and stores them at the end, so a false result leaves an earlier
// choice in place. False also comes back when the mode is off.
bool HwlInitialStateImage::ComputeReservedUnitMasks() {
  constexpr u32 kOff = 0, kOneUnit = 2;
  const SettingsBlock& settings = device_.Settings();
  if (settings.reservedUnitMode == kOff) return false;

  std::array<u32, 4> masks{};
  for (u32 engine = 0; engine < settings.engineCount; ++engine) {
    for (u32 array = 0; array < settings.arraysPerEngine; ++array) {
      u32 units = Chip().activeUnitMasks[settings.oldPacketSet ? engine * kMaxArraysPerEngine + array : engine];
      units = WithoutLowestBit(units);
      // 0x00FF has become 0x00FE above and becomes 0x00FC here. The second unit stays available
      // with per-array registers, unless the chip has the new packet set.
      if (!settings.perArrayRegisters || settings.newPacketSet) units = WithoutLowestBit(units);
      if (units == 0) return false;
      // Taking away the mask without its lowest bit leaves just that bit: 0x00FC - 0x00F8 =
      // 0x0004.
      if (settings.reservedUnitMode == kOneUnit) units -= WithoutLowestBit(units);
      // Array 1 takes the upper half, where 0x0004 becomes 0x00040000.
      masks[engine] = InsertBits(masks[engine], 16 * array, 16, units);
    }
  }
  reservedUnits_ = masks;
  return true;
}

void HwlInitialStateImage::EmitComputeUnitMasks(HwlCmdBuffer& stream) const {
  if (!reservedUnits_) return;
  const std::span<const u32> masks = *reservedUnits_;
  stream.SetShRegs(ShReg::ComputeUnitMasks, masks.first(2));
  // The first two masks belong to engines 0 and 1, these to engines 2 and 3.
  if (device_.Settings().newPacketSet) stream.SetShRegs(ShReg::ComputeUnitMasksHigh, masks.last(2));
}

}  // namespace qor
