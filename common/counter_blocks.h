// The GPU's performance-counter blocks as the hardware lays them out on the two families that have counter tables:
// how each block is instanced, how many counter slots and events it has, and the registers that select and hold the
// counts. The profiler programs them; the software GPU models some of them.
#pragma once

#include <span>

#include "common/bits.h"
#include "common/types.h"

namespace qor::counters {

inline constexpr u32 kFamily110 = 110, kFamily120 = 120;

inline constexpr u32 kBlockCount = 28;
inline constexpr u32 kMaxBlockInstances = 48;
inline constexpr u32 kMaxBlockSlots = 16;

// The blocks that are treated by number.
enum class BlockId : u32 {
  Units1 = 1,  // instanced by unit: each entry holds one unit's select and two 32-bit counters
  Command = 2,
  Global3 = 3,
  Block7 = 7,  // its units other than 0 have counter registers of their own
  Block8 = 8,
  Shader = 13,  // also the thread traces' counters
  Memory = 22,  // 32-bit counters, selected by instance through a register of its own
};

// Where a counter of an instanced block is: instance = engine x (arrays x units) + array x units + unit.
struct CounterInstance {
  u32 engine = 0, array = 0, unit = 0;
  auto operator<=>(const CounterInstance&) const = default;
};

// The instance-select register's word: the engine, array and unit that the counter registers reach, or all of a kind.
inline constexpr BitField kSelectUnit{0, 8}, kSelectArray{8, 8}, kSelectEngine{16, 8};
inline constexpr u32 kAllArrays = 1u << 29, kAllUnits = 1u << 30, kAllEngines = 1u << 31;
inline constexpr u32 kBroadcast = kAllEngines | kAllArrays | kAllUnits;

constexpr u32 InstanceSelectWord(CounterInstance at) {
  return kSelectEngine(at.engine) | kSelectArray(at.array) | kSelectUnit(at.unit);
}

// The counter control's values. Its low nibble is the counters' state; any state but these two stops them.
inline constexpr BitField kControlState{0, 4};
inline constexpr u32 kControlReset = 0, kControlRunning = 1, kControlStopped = 2;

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

namespace detail {
using enum Extent;

inline constexpr BlockRow kFamily110Blocks[] = {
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

inline constexpr BlockRow kFamily120Blocks[] = {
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
}  // namespace detail

// The blocks of a family, without block 22 (see below); none for a family without counter tables.
constexpr std::span<const BlockRow> BlocksOf(u32 family) {
  if (family == kFamily110) return detail::kFamily110Blocks;
  if (family == kFamily120) return detail::kFamily120Blocks;
  return {};
}

constexpr const BlockRow* FindBlock(u32 family, u32 block) {
  for (const BlockRow& row : BlocksOf(family)) {
    if (row.block == block) return &row;
  }
  return nullptr;
}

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

namespace detail {
inline constexpr KnownRegisters kKnownRegisters[] = {
    {0, 2, {0x701, 1, 0, 0, 0x703, 0x704, 2}},
    {kFamily110, 7, {0x2026, 0, 0x2027, 0, 0x202A, 0x202B, 0}},
    {kFamily120, 7, {0xD842, 0, 0xD843, 0, 0xD045, 0xD046, 0}},
    {kFamily110, 13, {0x2340, 1, 0, 0, 0x2320, 0x2321, 2}},
    {kFamily120, 13, {0xD9C0, 1, 0, 0, 0xD1C0, 0xD1C1, 2}},
    {kFamily110, 3, {0x21FC, 0, 0, 0, 0x21FD, 0x21FE, 0}},
    {kFamily110, 5, {0x2600, 3, 0, 0, 0x2601, 0x2602, 3}},
};
}  // namespace detail

// The registers of a block's slots on the family, where the hardware gives them one pattern; block 1 and block 22
// have their own below.
constexpr const RegisterPattern* FindKnownRegisters(u32 family, u32 block) {
  for (const KnownRegisters& known : detail::kKnownRegisters) {
    if ((known.family == 0 || known.family == family) && known.block == block) return &known.pattern;
  }
  return nullptr;
}

// Block 1 of family 120, one entry per unit; the layout depends on whether the chip streams counters.
inline constexpr RegisterPattern kStreamingUnits1 = {0x340F, 512, 0, 0, 0x3410, 0x3411, 512};
inline constexpr RegisterPattern kPlainUnits1 = {0x9000, 16, 0, 0, 0x9001, 0x9002, 16};

// Block 22 on both families: two select words that its four counters share, and a low and a high dword each.
inline constexpr u32 kMemorySelect = 0xA78, kMemorySecondSelect = 0xAFD, kMemorySlots = 4, kMemoryEvents = 22;
inline constexpr u32 kMemoryCounters[kMemorySlots][2] = {
    {0xA79, 0xA7A}, {0xA7B, 0xA7C}, {0xAD9, 0xADA}, {0xADB, 0xADC}};

}  // namespace qor::counters
