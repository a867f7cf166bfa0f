// The GPU's performance-counter blocks as the profiler sees them: how each block is instanced, how many counter slots
// an instance has, which events it can count, and the registers of each slot.
#pragma once

#include <array>

#include "common/counter_blocks.h"
#include "common/types.h"
#include "driver/profiler/profiler_request.h"
#include "interface/adapter_info.h"

namespace qor {

struct SettingsBlock;

using counters::CounterInstance;
using counters::kMaxBlockInstances;
using counters::kMaxBlockSlots;
using CounterBlockId = counters::BlockId;
inline constexpr u32 kCounterBlockCount = counters::kBlockCount;

// What selects and holds the count of one hardware slot. For block 1, the registers of one unit.
struct CounterSlotRegisters {
  u32 select = 0;
  u32 secondSelect = 0;  // 0: none
  u32 low = 0;           // or the first of two 32-bit counters
  u32 high = 0;          // or the second
};

struct CounterBlock {
  u32 InstanceCount() const { return engines * arrays * units; }
  bool IsPresent() const { return slotCount != 0; }

  u32 engines = 0;
  u32 arrays = 0;  // per engine
  u32 units = 0;   // per array
  u32 slotCount = 0;
  u32 eventCount = 0;
  std::array<CounterSlotRegisters, kMaxBlockSlots> slots{};
  u32 streamingKind = 0;  // 0: no streaming counters
  u32 streamingCount = 0;
};

// The register that selects which instance of block 22 the following reads see.
struct MemoryInstanceSelect {
  u32 reg = 0;
  u32 base = 0;
  u32 shift = 0;
};

// What a client learns of one block (seven dwords of its memory).
struct CounterBlockInfo {
  u32 instanceCount;
  u32 counterCount;
  u32 sampledCounterCount;
  u32 streamingKind;
  u32 eventCount;
  u32 resultBytes;
  u32 reserved;
};
static_assert(sizeof(CounterBlockInfo) == 28);

class CounterBlockTable {
 public:
  // Fills the blocks of the chip family. Answers NotSupported for a family without tables; the blocks stay empty.
  ProfilerResult Fill(const SettingsBlock& settings, ChipId chip);

  // 23 on the older register layout, 28 on the newer, 0 on neither.
  u32 BlockCount() const { return blockCount_; }
  const CounterBlock& Block(u32 block) const { return blocks_[block]; }
  CounterBlockInfo Info(u32 block) const;
  CounterInstance Decompose(u32 block, u32 instance) const;
  const MemoryInstanceSelect& MemorySelect() const { return memorySelect_; }

  // The last value written to the counter-control register.
  u32 LastControl() const { return lastControl_; }
  void SetLastControl(u32 value) { lastControl_ = value; }

 private:
  void FillMemoryBlock(const SettingsBlock& settings, ChipId chip);

  std::array<CounterBlock, kCounterBlockCount> blocks_{};
  u32 blockCount_ = 0;
  MemoryInstanceSelect memorySelect_;
  u32 lastControl_ = 0;
};

// Counters of blocks 1 and 22 are 32 bits wide, the others 64.
constexpr u32 CounterResultBytes(u32 block) {
  return block == u32(CounterBlockId::Units1) || block == u32(CounterBlockId::Memory) ? 4 : 8;
}

// Blocks whose registers are reached through the instance-select register.
constexpr bool IsEngineIndexed(u32 block) {
  constexpr u32 kEngineIndexedBlocks = 0x2FFE30;
  return block < u32(CounterBlockId::Memory) && (kEngineIndexedBlocks >> block & 1) != 0;
}

// Blocks whose streaming counters are laid out once for the whole GPU rather than per engine.
constexpr bool IsGlobalStreamingBlock(u32 block) {
  switch (block) {
    case 3:
    case 17:
    case 18:
    case 19:
    case 20:
    case 24:
    case 25:
    case 27: return true;
    default: return false;
  }
}

}  // namespace qor
