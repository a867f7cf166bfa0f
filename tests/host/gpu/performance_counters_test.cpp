// The performance counters' registers on each layout, and what they count.
#include "host/gpu/command/performance_counters.h"

#include "common/registers.h"
#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

class Counters : public GenerationTest {};
QOR_ON_EVERY_GENERATION(Counters);

// A block's selects, then a low and a high dword for each of its slots.
struct BlockRegisters {
  u32 select, counters, slots;
};

// Block 2 has two slots on both layouts, block 13 eight on generation 13 and sixteen on the later ones: the last slot
// of each counts, and the registers past it are no counters.
TEST_P(Counters, EachBlockCountsOnTheSlotsOfItsLayout) {
  const bool older = GetParam() == Generation::Gen13;
  const BlockRegisters command{0x701, 0x703, 2};
  const BlockRegisters shader = older ? BlockRegisters{0x2340, 0x2320, 8} : BlockRegisters{0xD9C0, 0xD1C0, 16};
  constexpr u32 kDispatches = 1, kDraws = 2, kGroups = 1;
  PerformanceCounters counters(GetParam());
  EXPECT_TRUE(counters.Write(command.select, kDraws));
  EXPECT_TRUE(counters.Write(command.select + command.slots - 1, kDispatches));
  EXPECT_TRUE(counters.Write(shader.select + shader.slots - 1, kGroups));
  EXPECT_FALSE(counters.Write(shader.select + shader.slots, kGroups));
  EXPECT_TRUE(counters.Write(reg::config::kCounterControl.Number(older), 1));
  counters.CountDispatch(3, 64);
  counters.CountDraws(5);
  EXPECT_TRUE(counters.Write(reg::config::kEngineSelect.Number(older), 0));  // engine 0, array 0, unit 0

  EXPECT_EQ(counters.Read(command.counters), 5u);
  EXPECT_EQ(counters.Read(command.counters + 2 * (command.slots - 1)), 1u);
  EXPECT_EQ(counters.Read(command.counters + 2 * (command.slots - 1) + 1), 0u);
  EXPECT_EQ(counters.Read(shader.counters + 2 * (shader.slots - 1)), 3u);
  EXPECT_EQ(counters.Read(shader.counters + 2 * shader.slots), std::nullopt);
}

}  // namespace
}  // namespace qor::gpu
