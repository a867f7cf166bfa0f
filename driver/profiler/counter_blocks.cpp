#include "driver/profiler/counter_blocks.h"

#include <algorithm>

#include "driver/front/settings/settings_block.h"

namespace qor {
namespace {

constexpr u32 kFamily110 = 110, kFamily120 = 120;

// How far one dimension of a block's instances reaches.
enum class Extent : u8 {
  One,
  Two,
  Engines,
  Arrays,
  Units,         // per array
  BackendUnits,  // the render backends of one array
  CacheUnits,    // of block 17
  HalfEngines,   // at least one
};

struct BlockRow {
  u32 block;
  Extent engines, arrays, units;
  u32 slots;
  u32 events;
  u32 streamingKind, streamingCount;
};

using enum Extent;

constexpr BlockRow kFamily110Blocks[] = {
    {2, One, One, One, 2, 18, 0, 0},
    {3, One, One, One, 1, 46, 4, 1},
    {4, Engines, Arrays, BackendUnits, 4, 215, 4, 1},
    {5, Engines, Arrays, BackendUnits, 4, 249, 6, 2},
    {6, One, One, One, 2, 29, 0, 0},
    {7, One, One, Engines, 1, 15, 0, 0},
    {9, Engines, One, One, 4, 136, 6, 2},
    {10, Engines, One, One, 8, 292, 4, 1},
    {11, Engines, Arrays, One, 4, 32, 8, 2},
    {12, Engines, One, One, 4, 189, 16, 4},
    {13, Engines, Arrays, Units, 8, 399, 16, 16},
    {14, Engines, Arrays, Units, 2, 106, 4, 1},
    {15, Engines, Arrays, Units, 1, 49, 4, 1},
    {16, Engines, Arrays, Units, 4, 110, 6, 2},
    {17, One, One, CacheUnits, 4, 128, 8, 2},
    {18, One, One, Two, 4, 35, 8, 2},
    {19, One, One, One, 4, 65, 4, 1},
    {20, One, One, One, 4, 22, 4, 1},
    {21, Engines, One, One, 4, 140, 6, 2},
};

constexpr BlockRow kFamily120Blocks[] = {
    {1, One, One, Two, 2, 60, 0, 0},
    {2, One, One, One, 2, 19, 0, 0},
    {3, One, One, One, 2, 17, 4, 1},
    {4, Engines, Arrays, BackendUnits, 4, 226, 4, 1},
    {5, Engines, Arrays, BackendUnits, 4, 257, 6, 2},
    {6, One, One, One, 2, 34, 0, 0},
    {7, One, One, Engines, 1, 15, 0, 0},
    {8, One, One, One, 2, 7, 0, 0},
    {9, Engines, One, One, 4, 153, 6, 2},
    {10, Engines, One, One, 8, 395, 4, 1},
    {11, Engines, Arrays, One, 4, 32, 8, 2},
    {12, Engines, One, One, 6, 186, 16, 4},
    {13, Engines, Arrays, Units, 16, 251, 16, 16},
    {14, Engines, Arrays, Units, 2, 111, 4, 1},
    {15, Engines, Arrays, Units, 2, 55, 4, 1},
    {16, Engines, Arrays, Units, 4, 154, 6, 2},
    {17, One, One, CacheUnits, 4, 160, 8, 2},
    {18, One, One, Two, 4, 39, 8, 2},
    {19, One, One, One, 4, 121, 4, 1},
    {20, HalfEngines, One, One, 4, 22, 4, 1},
    {21, Engines, One, One, 4, 140, 6, 2},
    {24, One, One, One, 2, 46, 4, 1},
    {25, One, One, One, 2, 22, 4, 1},
    {26, One, One, One, 4, 10, 0, 0},
    {27, One, One, One, 4, 128, 4, 1},
};

// The registers of one slot k: select + k x selectStep, and so on. A second select of 0 is none.
struct RegisterPattern {
  u32 select, selectStep;
  u32 secondSelect, secondSelectStep;
  u32 low, high, counterStep;
};

struct KnownRegisters {
  u32 family;  // 0: both
  u32 block;
  RegisterPattern pattern;
};

constexpr KnownRegisters kKnownRegisters[] = {
    {0, 2, {0x701, 1, 0, 0, 0x703, 0x704, 2}},
    {kFamily110, 7, {0x2026, 0, 0x2027, 0, 0x202A, 0x202B, 0}},
    {kFamily120, 7, {0xD842, 0, 0xD843, 0, 0xD045, 0xD046, 0}},
    {kFamily110, 13, {0x2340, 1, 0, 0, 0x2320, 0x2321, 2}},
    {kFamily120, 13, {0xD9C0, 1, 0, 0, 0xD1C0, 0xD1C1, 2}},
    {kFamily110, 3, {0x21FC, 0, 0, 0, 0x21FD, 0x21FE, 0}},
    {kFamily110, 5, {0x2600, 3, 0, 0, 0x2601, 0x2602, 3}},
};

// Block 1 of family 120, one entry per unit; the layout depends on whether the chip streams counters.
constexpr RegisterPattern kStreamingUnits1 = {0x340F, 512, 0, 0, 0x3410, 0x3411, 512};
constexpr RegisterPattern kPlainUnits1 = {0x9000, 16, 0, 0, 0x9001, 0x9002, 16};

// Ours: the registers of the blocks whose registers nothing above gives. Each block has 64 of its own, apart from
// every register that the profiler names: the selects from its base, the second selects 16 further, then a low and a
// high counter for each slot.
constexpr u32 kOwnOlderBase = 0x3800, kOwnNewerBase = 0xE000, kOwnBlockStride = 0x40;
constexpr RegisterPattern OwnRegisters(u32 block, bool newerLayout) {
  const u32 base = (newerLayout ? kOwnNewerBase : kOwnOlderBase) + kOwnBlockStride * block;
  return {base, 1, base + kMaxBlockSlots, 1, base + 2 * kMaxBlockSlots, base + 2 * kMaxBlockSlots + 1, 2};
}

// Block 22 on both families.
constexpr u32 kMemorySelect = 0xA78, kMemorySecondSelect = 0xAFD, kMemorySlots = 4, kMemoryEvents = 22;
constexpr std::array<std::array<u32, 2>, kMemorySlots> kMemoryCounters = {
    {{0xA79, 0xA7A}, {0xA7B, 0xA7C}, {0xAD9, 0xADA}, {0xADB, 0xADC}}};

const RegisterPattern* FindKnownRegisters(u32 family, u32 block) {
  for (const KnownRegisters& known : kKnownRegisters) {
    if ((known.family == 0 || known.family == family) && known.block == block) return &known.pattern;
  }
  return nullptr;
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

ProfilerResult CounterBlockTable::Fill(const SettingsBlock& s, u32 family, u32 revision) {
  blockCount_ = s.oldPacketSet ? 23 : s.newPacketSet ? kCounterBlockCount : 0;
  std::span<const BlockRow> rows;
  if (family == kFamily110) rows = kFamily110Blocks;
  if (family == kFamily120) rows = kFamily120Blocks;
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
  FillMemoryBlock(s, family, revision);
  return ProfilerResult::Done;
}

void CounterBlockTable::FillMemoryBlock(const SettingsBlock& s, u32 family, u32 revision) {
  CounterBlock& block = blocks_[u32(CounterBlockId::Memory)];
  block.engines = 2;
  block.arrays = 1;
  block.units = s.memoryControllerCount;
  block.slotCount = s.oldPacketSet || s.variantA ? kMemorySlots : 0;
  block.eventCount = kMemoryEvents;
  for (u32 k = 0; k < kMemorySlots; ++k) {
    block.slots[k] = {kMemorySelect, kMemorySecondSelect, kMemoryCounters[k][0], kMemoryCounters[k][1]};
  }
  const bool olderSelect = family == kFamily110 && revision >= 20 && revision <= 39;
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
