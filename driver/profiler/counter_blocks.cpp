#include "driver/profiler/counter_blocks.h"

#include <algorithm>

#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace counters;
using enum Extent;

// Ours: the registers of the blocks whose registers the hardware's tables do not give. Each block has 64 of its own,
// apart from every register that the profiler names: the selects from its base, the second selects 16 further, then a
// low and a high counter for each slot.
constexpr u32 kOwnOlderBase = 0x3800, kOwnNewerBase = 0xE000, kOwnBlockStride = 0x40;
constexpr RegisterPattern OwnRegisters(u32 block, bool newerLayout) {
  const u32 base = (newerLayout ? kOwnNewerBase : kOwnOlderBase) + kOwnBlockStride * block;
  return {base, 1, base + kMaxBlockSlots, 1, base + 2 * kMaxBlockSlots, base + 2 * kMaxBlockSlots + 1, 2};
}

u32 ExtentOf(Extent extent, const SettingsBlock& s) {
  const u32 arrays = std::max(s.engineCount * s.arraysPerEngine, 1u);
  switch (extent) {
    case One: return 1;
    case Two: return 2;
    case Engines: return s.engineCount;
    case Arrays: return s.arraysPerEngine;
    case Units: return s.maxActiveUnitsPerArray;
    case BackendUnits: return s.renderBackendCount / arrays;
    case CacheUnits: return s.cacheBlockCount;
    case HalfEngines: return std::max(s.engineCount / 2, 1u);
  }
  return 0;
}

void FillSlots(CounterBlock& block, const RegisterPattern& p) {
  for (u32 k = 0; k < block.slotCount; ++k) {
    block.slots[k] = {.select = p.select + k * p.selectStep,
                      .secondSelect = p.secondSelect ? p.secondSelect + k * p.secondSelectStep : 0,
                      .low = p.low + k * p.counterStep,
                      .high = p.high + k * p.counterStep};
  }
}

bool StreamsCounters(const SettingsBlock& s) { return !s.variantB && s.variantA; }

}  // namespace

ProfilerResult CounterBlockTable::Fill(const SettingsBlock& s, ChipId chip) {
  // The tables, which the GPU shares, know a family by its number.
  const u32 family = ToUnderlying(chip.family);
  blockCount_ = s.oldPacketSet ? 23 : s.newPacketSet ? kCounterBlockCount : 0;
  const std::span<const BlockRow> rows = BlocksOf(family);
  if (rows.empty()) return ProfilerResult::NotSupported;
  for (const BlockRow& row : rows) {
    // Block 27 exists only on some chips of the family.
    if (row.block == 27 && !s.setting498) continue;
    CounterBlock& block = blocks_[row.block];
    block.engines = ExtentOf(row.engines, s);
    block.arrays = ExtentOf(row.arrays, s);
    block.units = ExtentOf(row.units, s);
    block.slotCount = row.slots;
    block.eventCount = row.events;
    if (StreamsCounters(s)) {
      block.streamingKind = row.streamingKind;
      block.streamingCount = row.streamingCount;
    }
    const bool isUnits1 = row.block == u32(CounterBlockId::Units1);
    const RegisterPattern* known = FindKnownRegisters(family, row.block);
    FillSlots(block, isUnits1 ? (s.variantA ? kStreamingUnits1 : kPlainUnits1)
                     : known  ? *known
                              : OwnRegisters(row.block, s.newPacketSet));
  }
  FillMemoryBlock(s, chip);
  return ProfilerResult::Done;
}

void CounterBlockTable::FillMemoryBlock(const SettingsBlock& s, ChipId chip) {
  CounterBlock& block = blocks_[u32(CounterBlockId::Memory)];
  block.engines = 2;
  block.arrays = 1;
  block.units = s.memoryControllerCount;
  block.slotCount = s.oldPacketSet || s.variantA ? kMemorySlots : 0;
  block.eventCount = kMemoryEvents;
  for (u32 k = 0; k < kMemorySlots; ++k) {
    block.slots[k] = {kMemorySelect, kMemorySecondSelect, kMemoryCounters[k][0], kMemoryCounters[k][1]};
  }
  const bool olderSelect = chip.family == ChipFamily::F110 && chip.revision >= 20 && chip.revision <= 39;
  memorySelect_ = olderSelect ? MemoryInstanceSelect{0x800, 15, 4} : MemoryInstanceSelect{0x828, 63, 8};
}

CounterBlockInfo CounterBlockTable::Info(u32 b) const {
  const CounterBlock& block = blocks_[b];
  const bool shaderStreams = b == u32(CounterBlockId::Shader) && block.streamingKind != 0;
  return {.instanceCount = block.InstanceCount(),
          .counterCount = block.slotCount,
          .sampledCounterCount = shaderStreams ? 0 : block.slotCount - block.streamingCount,
          .streamingKind = block.streamingKind,
          .eventCount = block.eventCount,
          .resultBytes = CounterResultBytes(b),
          .reserved = 0};
}

CounterInstance CounterBlockTable::Decompose(u32 b, u32 instance) const {
  const CounterBlock& block = blocks_[b];
  const u32 units = std::max(block.units, 1u), arrays = std::max(block.arrays, 1u);
  return {instance / (arrays * units), instance / units % arrays, instance % units};
}

}  // namespace qor
