// The counter blocks that the profiler fills for each chip family from the hardware layer's settings.
#include <gtest/gtest.h>

#include "driver/profiler/counter_blocks.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// Fills a CounterBlockTable from a settings block and a chip's family and revision, then checks
// the result the profiler reads back: how many instances a block has, the registers its slots
// select, and how its counters stream or are sampled. Most tests start from the settings of
// NewerLayout, change a few of them and fill again. Each fill goes into a new table, so nothing
// checked can be left over from an earlier one.
constexpr u32 kStreamingBlock = 4, kShaderBlock = 13, kMemoryBlock = 22;

struct Extents {
  u32 engines, arrays, units;
  friend bool operator==(const Extents&, const Extents&) = default;
};
Extents ExtentsOf(const CounterBlock& block) { return {block.engines, block.arrays, block.units}; }

// The 6 memory controllers and 12 cache blocks match no other count here, so an extent of 6 or 12
// shows which setting filled it. The variant flags, setting498 and oldPacketSet keep their
// defaults until a test turns them on.
SettingsBlock NewerLayout() {
  SettingsBlock settings;
  settings.newPacketSet = true;
  settings.renderBackendCount = 8;
  settings.memoryControllerCount = 6;
  settings.cacheBlockCount = 12;
  settings.engineCount = 2;
  settings.arraysPerEngine = 2;
  settings.maxActiveUnitsPerArray = 8;
  return settings;
}

TEST(CounterBlockTable, Family110HasNoBlocks1Or8AndInstancesItsBlocksBySettings) {
  const SettingsBlock settings = NewerLayout();
  CounterBlockTable table;
  ASSERT_EQ(table.Fill(settings, {ChipFamily::F110, 0}), ProfilerResult::Done);
  EXPECT_EQ(table.BlockCount(), 28u);
  // The block count is the range of indices, not the number of blocks present: these eight absent
  // ones are among the 28, so a caller has to ask IsPresent.
  for (u32 absent : {0, 1, 8, 23, 24, 25, 26, 27}) EXPECT_FALSE(table.Block(absent).IsPresent()) << absent;
  // The render backends of the whole GPU are shared out among its arrays.
  EXPECT_EQ(ExtentsOf(table.Block(kStreamingBlock)), (Extents{2, 2, 2}));
  EXPECT_EQ(ExtentsOf(table.Block(7)), (Extents{1, 1, 2}));
  EXPECT_EQ(ExtentsOf(table.Block(17)), (Extents{1, 1, 12}));
  EXPECT_EQ(ExtentsOf(table.Block(kShaderBlock)), (Extents{2, 2, 8}));
  EXPECT_EQ(table.Block(5).slots[1].select, 0x2603u);
  EXPECT_EQ(table.Block(5).slots[1].high, 0x2605u);
  // Block 22 counts only where its counters can be read, and never streams.
  EXPECT_EQ(ExtentsOf(table.Block(kMemoryBlock)), (Extents{2, 1, 6}));
  EXPECT_EQ(table.Block(kMemoryBlock).slotCount, 0u);
  EXPECT_EQ(table.MemorySelect().reg, 0x828u);
  EXPECT_EQ(table.Info(kStreamingBlock).streamingKind, 0u);

  // Settings and family are as before, and only the revision goes from 0 to 25: that alone moves
  // the memory select from register 0x828 to 0x800.
  CounterBlockTable older;
  ASSERT_EQ(older.Fill(settings, {ChipFamily::F110, 25}), ProfilerResult::Done);
  EXPECT_EQ(older.MemorySelect().reg, 0x800u);
  EXPECT_EQ(older.MemorySelect().base, 15u);
  EXPECT_EQ(older.MemorySelect().shift, 4u);
}

TEST(CounterBlockTable, StreamingCountersNeedAChipThatStreamsAndAProfilerThatIsAvailable) {
  SettingsBlock settings = NewerLayout();
  settings.variantA = true;
  CounterBlockTable table;
  ASSERT_EQ(table.Fill(settings, {ChipFamily::F120, 0}), ProfilerResult::Done);
  EXPECT_EQ(table.Block(kMemoryBlock).slotCount, 4u);
  EXPECT_EQ(table.Block(kMemoryBlock).streamingKind, 0u);
  const CounterBlockInfo streaming = table.Info(kStreamingBlock);
  EXPECT_EQ(streaming.streamingKind, 4u);
  EXPECT_EQ(streaming.sampledCounterCount, 3u);
  // The shader block's counters all stream once it streams.
  EXPECT_EQ(table.Info(kShaderBlock).sampledCounterCount, 0u);
  EXPECT_EQ(table.Block(1).slots[1].select, 0x340Fu + 512);

  // variantA stays on, so variantB alone takes streaming away: the streaming block's kind falls
  // from 4 to 0, and the shader block goes from 0 sampled counters to 16.
  settings.variantB = true;
  CounterBlockTable unavailable;
  ASSERT_EQ(unavailable.Fill(settings, {ChipFamily::F120, 0}), ProfilerResult::Done);
  EXPECT_EQ(unavailable.Info(kStreamingBlock).streamingKind, 0u);
  EXPECT_EQ(unavailable.Info(kShaderBlock).sampledCounterCount, 16u);
}

TEST(CounterBlockTable, Family120FollowsItsEnginesAndItsOptionalBlock) {
  SettingsBlock settings = NewerLayout();
  settings.engineCount = 1;
  CounterBlockTable table;
  ASSERT_EQ(table.Fill(settings, {ChipFamily::F120, 0}), ProfilerResult::Done);
  EXPECT_EQ(table.Block(20).engines, 1u);
  EXPECT_FALSE(table.Block(27).IsPresent());
  EXPECT_EQ(table.Block(1).slots[1].select, 0x9010u);
  EXPECT_EQ(table.Block(1).slots[1].low, 0x9011u);
  EXPECT_EQ(table.Info(1).resultBytes, 4u);

  settings.setting498 = true;
  settings.engineCount = 5;
  CounterBlockTable withBlock27;
  ASSERT_EQ(withBlock27.Fill(settings, {ChipFamily::F120, 0}), ProfilerResult::Done);
  EXPECT_EQ(withBlock27.Block(27).slotCount, 4u);
  // Block 20 follows the engine count only up to two: one engine gave 1 above, five give 2 here.
  EXPECT_EQ(withBlock27.Block(20).engines, 2u);
}

TEST(CounterBlockTable, TheLayoutSetsTheBlockCountAndAnUnknownFamilyHasNoBlocks) {
  SettingsBlock settings = NewerLayout();
  // With neither packet set chosen, the fill still succeeds but leaves a table of no blocks. An
  // unsupported family is told apart from this by its result, not by its count.
  settings.newPacketSet = false;
  CounterBlockTable neither;
  ASSERT_EQ(neither.Fill(settings, {ChipFamily::F110, 0}), ProfilerResult::Done);
  EXPECT_EQ(neither.BlockCount(), 0u);

  settings.oldPacketSet = true;
  CounterBlockTable older;
  ASSERT_EQ(older.Fill(settings, {ChipFamily::F110, 0}), ProfilerResult::Done);
  EXPECT_EQ(older.BlockCount(), 23u);
  EXPECT_EQ(older.Block(kMemoryBlock).slotCount, 4u);

  CounterBlockTable unknown;
  EXPECT_EQ(unknown.Fill(settings, {ChipFamily::F130, 0}), ProfilerResult::NotSupported);
  // After a refused fill, every index can still be asked for its info and gives zero counts.
  for (u32 block = 0; block < kCounterBlockCount; ++block) {
    EXPECT_EQ(unknown.Info(block).instanceCount, 0u) << block;
    EXPECT_EQ(unknown.Info(block).counterCount, 0u) << block;
  }
}

}  // namespace
}  // namespace qor
