// GPU memory that the hardware layer hands out in turns.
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
  EXPECT_EQ(cursor.Allocate(8, 64)->offset, 64u);
  driver.Hwl().Commands().AddAllocationReference(first, {.kind = ReferenceKind::Table});
  EXPECT_NE(cursor.Allocate(size, 64)->allocation, first);
  // The second is idle, but waits behind the first.
  EXPECT_FALSE(cursor.Allocate(1, 1));
  ASSERT_EQ(driver.Hwl().WaitForIdle(), HResult::Ok);
  EXPECT_EQ(cursor.Allocate(1, 1)->allocation, first);
  EXPECT_FALSE(cursor.Allocate(size + 1, 1));

  // Trimming does not use up the ring's allowance.
  cursor.Release();
  driver.Hwl().TrimHardwareCaches();
  EXPECT_TRUE(cursor.Allocate(size, 1));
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
