// The range heap and the sub-allocator above it.
#include <gtest/gtest.h>

#include <random>

#include "driver/memory/suballocator/gpu_sub_allocator.h"

namespace qor {
namespace {

// Takes 5000 random steps with the heap and with a plain vector of flags, one for each address,
// and compares the two after each step. The seed is fixed, so a failing step comes back on the
// next run.
TEST(RangeHeap, AgreesWithABitmap) {
  constexpr u64 kBase = 0x180;
  constexpr u64 kSize = 400;
  RangeHeap heap;
  ASSERT_EQ(heap.Init({kBase, kSize}, 1), RangeStatus::Ok);
  std::vector<bool> used(kBase + kSize);
  const auto isFree = [&](AddressRange r) {
    // The bounds test comes first: a wanted range may run past the last address, and counting
    // flags beyond the end of the vector would be undefined.
    return r.End() <= used.size() && std::count(used.begin() + r.base, used.begin() + r.End(), true) == 0;
  };
  std::vector<AddressRange> live;
  std::mt19937 random(1);
  for (u32 step = 0; step < 5000; ++step) {
    AddressRange wanted{kBase + random() % kSize, 1 + random() % 30};
    AddressRange got;
    if (random() % 5 < 2 && !live.empty()) {
      std::swap(live[random() % live.size()], live.back());
      ASSERT_EQ(heap.Free(live.back()), RangeStatus::Ok);
      ASSERT_EQ(heap.Free(live.back()), RangeStatus::Invalid);
      std::fill_n(used.begin() + live.back().base, live.back().size, false);
      live.pop_back();
    } else if (random() % 2) {
      ASSERT_EQ(heap.AllocateAt(wanted, got) == RangeStatus::Ok, isFree(wanted));
    } else {
      const u64 alignment = 1u << random() % 6;
      // kBase, 384, is a multiple of the largest alignment, 32, so steps from it visit each
      // aligned address. When nothing fits, the walk ends past the last address, where isFree is
      // false, and the heap has to refuse as well.
      for (wanted.base = kBase; wanted.base < used.size() && !isFree(wanted);) wanted.base += alignment;
      ASSERT_EQ(heap.AllocateFirstFit(wanted.size, alignment, got) == RangeStatus::Ok, isFree(wanted));
    }
    if (got.size != 0) {
      ASSERT_EQ(got, wanted);
      std::fill_n(used.begin() + got.base, got.size, true);
      live.push_back(got);
    }
    ASSERT_EQ(heap.FreeBytes(), kSize - std::count(used.begin(), used.end(), true));
  }
  for (AddressRange range : live) ASSERT_EQ(heap.Free(range), RangeStatus::Ok);
  // A single free range at the end means that neighbours were merged again as they came back.
  EXPECT_EQ(heap.FreeRanges().size(), 1u);
  EXPECT_EQ(heap.AllocationCount(), 0u);
}

struct SubAllocatorTest : testing::Test, SubAllocatorClient {
  static constexpr AddressRange kSpace{0x100000, 0x100000};

  SubAllocatorTest() { EXPECT_EQ(allocator.DefaultHeap().Init(kSpace, kGpuPageSize), RangeStatus::Ok); }
  // The first three calls commit their page and the fourth answers 0, which the allocator reports
  // as a failed commit. A refused call is counted too.
  u64 CommitPage(GpuAddress page) override { return ++committedPages > 3 ? 0 : page; }
  bool CommitBlock(KernelHandle) override { return blockCommitted = true; }
  bool DecommitBlock(KernelHandle) override { return !(blockCommitted = false); }

  u32 committedPages = 0;
  bool blockCommitted = false;
  // Sixteen pages of 0x10000 cover the 0x100000 bytes of kSpace exactly.
  GpuSubAllocator allocator{
      *this,
      {.granularity = 0x10000, .trackingMode = 2, .pageTableBase = kSpace.base, .pageSize = 0x10000, .maxPages = 16}};
};

TEST_F(SubAllocatorTest, AFailedRequestChangesNothing) {
  const std::pair<SubAllocationRequest, RangeStatus> kCases[] = {
      {{.size = 0, .alignment = 16}, RangeStatus::Invalid},
      {{.size = 1, .alignment = 48}, RangeStatus::Invalid},
      {{.size = 0x200000, .alignment = 16}, RangeStatus::NoRoom},
      {{.size = 0x200000, .alignment = 16, .granular = true}, RangeStatus::GranularFailed},
      {{.size = 1, .granular = true, .fixedAddress = 0x101000}, RangeStatus::Misaligned},
      {{.size = 1, .fixedAddress = 0x1000}, RangeStatus::NotFree},
      {{.size = 0x40000, .alignment = 16}, RangeStatus::CommitFailed},
  };
  // The last request needs four pages of 0x10000 and is refused at the fourth, so the full count
  // of free bytes shows that its range was given back.
  for (const auto& [request, status] : kCases) {
    SubAllocation result;
    EXPECT_EQ(allocator.Allocate(request, result), status);
    EXPECT_EQ(allocator.DefaultHeap().FreeBytes(), kSpace.size);
  }
}

TEST_F(SubAllocatorTest, ARangeIsFreeWhenItsLastUserLetsGo) {
  SubAllocation result;
  ASSERT_EQ(allocator.Allocate({.size = 1, .alignment = 16}, result), RangeStatus::Ok);
  EXPECT_EQ(committedPages, 1u);
  // Under a tracking mode of 2 the range has the users 1 and 2: 4 is neither of them, and the page
  // returns only once both have let go.
  EXPECT_EQ(allocator.Free(result, 4), RangeStatus::Invalid);
  EXPECT_EQ(allocator.Free(result, 1), RangeStatus::Ok);
  EXPECT_EQ(allocator.DefaultHeap().FreeBytes(), kSpace.size - kGpuPageSize);
  EXPECT_EQ(allocator.Free(result, 2), RangeStatus::Ok);
  EXPECT_EQ(allocator.DefaultHeap().FreeBytes(), kSpace.size);
}

TEST_F(SubAllocatorTest, ABlockIsCommittedWhileItIsWhollyInUse) {
  AddressReservation reservation{{0, 200}, {}};
  ASSERT_TRUE(reservation.blocks.PushBack({.range = {0, 100}, .handle = 7}));
  EXPECT_EQ(allocator.CommitRange(reservation, {0, 60}), RangeStatus::Ok);
  // [10, 50) overlaps what is in use and is refused; [60, 100) then completes the block, and
  // giving back a part of it is enough to decommit it.
  EXPECT_EQ(allocator.CommitRange(reservation, {10, 40}), RangeStatus::Failed);
  EXPECT_FALSE(blockCommitted);
  EXPECT_EQ(allocator.CommitRange(reservation, {60, 40}), RangeStatus::Ok);
  EXPECT_TRUE(blockCommitted);
  EXPECT_EQ(allocator.DecommitRange(reservation, {0, 60}), RangeStatus::Ok);
  EXPECT_FALSE(blockCommitted);
}

}  // namespace
}  // namespace qor
