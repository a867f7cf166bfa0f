// GPU memory that the hardware layer hands out in turns.
#include "driver/hwl/query/query_slot_ring.h"
#include "driver/memory/allocation/vid_mem_allocation.h"
#include "platform/posix/testing.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

TEST(AllocationRing, ReusesOnlyWhatTheGpuHasFinishedWith) {
  HwlDriver driver;
  driver.Settings().tableRingMaxCount = 2;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const u32 size = driver.Settings().tableRingAllocationBytes;
  HwlAllocationCursor cursor(driver.Hwl().AllocationRing());

  GpuAllocation* first = cursor.Allocate(10, 64)->allocation;
  // A block is the size asked for, placed at the used bytes rounded up to the alignment.
  const std::optional<RingBlock> aligned = cursor.Allocate(8, 64);
  ASSERT_TRUE(aligned);
  EXPECT_EQ(aligned->offset, 64u);
  EXPECT_EQ(aligned->size, 8u);
  driver.Hwl().Commands().AddAllocationReference(first, {.kind = ReferenceKind::Table});
  EXPECT_NE(cursor.Allocate(size, 64)->allocation, first);
  // The second is idle, but waits behind the first.
  EXPECT_FALSE(cursor.Allocate(1, 1));
  ASSERT_EQ(driver.Hwl().WaitForIdle(), HResult::Ok);
  EXPECT_EQ(cursor.Allocate(1, 1)->allocation, first);
  EXPECT_FALSE(cursor.Allocate(size + 1, 1));

  // Trimming does not use up the ring's allowance.
  cursor.Release();
  driver.Core().Trim();
  EXPECT_TRUE(cursor.Allocate(size, 1));
}

// A request too large for the current allocation retires it, a fresh one as much as a used one, and takes another;
// while the oldest retired one is busy and the ring has made all it may, there is none, and the cursor holds nothing.
TEST(AllocationRing, ACursorRetiresAnAllocationThatCannotHoldTheRequest) {
  HwlDriver driver;
  driver.Settings().tableRingInitialCount = 1;
  driver.Settings().tableRingMaxCount = 2;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const u32 size = driver.Settings().tableRingAllocationBytes;
  HwlAllocationRing& ring = driver.Hwl().AllocationRing();
  HwlAllocationCursor busy(ring);
  GpuAllocation* first = busy.Allocate(size, 1)->allocation;
  driver.Hwl().Commands().AddAllocationReference(first, {.kind = ReferenceKind::Table});
  busy.Release();

  HwlAllocationCursor cursor(ring);
  EXPECT_FALSE(cursor.Allocate(size + 1, 1));
  EXPECT_FALSE(cursor.Allocate(1, 1));
  ASSERT_EQ(driver.Hwl().WaitForIdle(), HResult::Ok);
  // Both come back in the order in which they were retired.
  EXPECT_EQ(cursor.Allocate(1, 1)->allocation, first);
}

// Every allocation of the ring is made of one description: the settings' size and segments, visible to the CPU where
// the CPU fills the tables, and the ring's own flag. Only allocations of that description take its place.
TEST(AllocationRing, MakesEachAllocationOfTheRingsDescription) {
  for (const bool constantEngine : {false, true}) {
    SCOPED_TRACE(constantEngine);
    HwlDriver driver;
    driver.Settings().constantRamEnable = constantEngine;
    driver.Settings().tableSegments = 0x031;  // a nibble each, 0 names none
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    AllocationDescriptor descriptor{.size = driver.Settings().tableRingAllocationBytes,
                                    .alignment = 64,
                                    .flags = AllocationFlag::Flag54,
                                    .segments = {MemorySegment::LocalVisible, MemorySegment::SystemCached}};
    descriptor.flags.Set(AllocationFlag::CpuVisible, !driver.Hwl().Commands().HasConstantEngine());
    AllocationPtr allocation = driver.Hwl().AllocationRing().Acquire();
    ASSERT_TRUE(allocation);
    auto& made = static_cast<VidMemAllocation&>(*allocation);
    EXPECT_TRUE(made.MatchesDescriptor(descriptor));
    descriptor.flags.Set(AllocationFlag::Flag54, false);
    EXPECT_FALSE(made.MatchesDescriptor(descriptor));
    driver.Hwl().AllocationRing().Retire(std::move(allocation));
  }
}

// While the GPU holds them, retired allocations wait in a queue that grows; one that the queue has no room for is
// released, and no longer counts against the ring's allowance.
TEST(AllocationRing, ReleasesWhatItCannotKeep) {
  constexpr u32 kQueueCapacity = 16;
  HwlDriver driver;
  driver.Settings().tableRingInitialCount = 1;
  driver.Settings().tableRingMaxCount = kQueueCapacity + 2;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const u32 size = driver.Settings().tableRingAllocationBytes;
  HwlAllocationCursor cursor(driver.Hwl().AllocationRing());
  const auto allocateBusy = [&] {
    const std::optional<RingBlock> block = cursor.Allocate(size, 1);
    if (block) driver.Hwl().Commands().AddAllocationReference(block->allocation, {.kind = ReferenceKind::Table});
    return block.has_value();
  };
  for (u32 i = 0; i <= kQueueCapacity; ++i) ASSERT_TRUE(allocateBusy()) << i;
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_TRUE(allocateBusy());
  EXPECT_FALSE(platform::testing::HeapFailurePending());
  EXPECT_TRUE(allocateBusy());
  EXPECT_FALSE(allocateBusy());
  cursor.Release();
}

using QuerySlots = HwlTest;
QOR_ON_EACH_CHIP(QuerySlots);

TEST_P(QuerySlots, AreResetByWhoeverCanDoSoFirst) {
  constexpr u32 kFree = 0xF00D, kResult = 1;
  const QuerySlotRing::Config config{{MemorySegment::SystemCached}, 8, kFree, 8};
  Settings().querySlotCount = 8;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  QuerySlotRing ring(Hwl());
  ASSERT_EQ(ring.Init(config), HResult::Ok);
  const auto freeSlots = [&] {
    u32 mask = 0;
    for (u32 slot = 0; slot < 8; ++slot) mask |= (std::ranges::count(ring.Words(slot), kFree) == 2) << slot;
    return mask;
  };
  EXPECT_EQ(freeSlots(), 0xFFu);

  const u32 fence = Hwl().Commands().OpenFenceId();
  for (u32 slot = 0; slot < 8; ++slot) {
    std::ranges::fill(ring.Words(slot), kResult);
    ring.State(slot).lastUse = fence;
  }
  ASSERT_TRUE(ring.ResetSlots(6, 3));
  EXPECT_EQ(freeSlots(), 0u);
  EXPECT_EQ(ring.State(0).reset, fence);
  Submit();
  EXPECT_EQ(freeSlots(), 0b11000001u);

  ASSERT_TRUE(ring.ResetSlots(7, 4));
  EXPECT_EQ(freeSlots(), 0b11000111u);
  EXPECT_EQ(ring.State(0).reset, 0u);

  Settings().querySlotCount = 0;
  EXPECT_EQ(QuerySlotRing(Hwl()).Init(config), HResult::Fail);
}

TEST(BorderColors, FillTheTableAndNoMore) {
  HwlDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  HwlBorderColorTable& table = driver.Hwl().BorderColors();
  for (u32 i = 0; i < table.kCapacity; ++i) ASSERT_EQ(table.Add({i, 1, 2, 3}), i);
  EXPECT_FALSE(table.Add({}));
  table.WritePending();
  const GpuAddress base = u64{driver.Submit().registers.at(0xA020)} << 8;
  EXPECT_EQ(driver.Read(base + 4095 * 16, 4), (std::vector<u32>{4095, 1, 2, 3}));
}

}  // namespace
}  // namespace qor
