// The thunk behind every table entry: what it passes the operation, and the locks of the locked set.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <set>
#include <thread>

#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/thunks.h"
#include "driver/services/settings/ddi_settings.h"
#include "interface/d3d12/function_tables.h"

namespace qor::test {
namespace {

struct Tally {
  void Add(u32 amount, const u32& factor) { total += amount * factor; }
  u32 total = 0;
};

// The handle's memory holds the object's address, as StoreObject leaves it.
struct TallyHandle {
  Tally tally;
  Tally* stored = &tally;
  ddi::HCommandList Handle() { return {&stored}; }
};

u32 TotalOf(const Tally* tally) { return tally ? tally->total : ~0u; }

TEST(Thunk, PassesTheObjectBehindAHandleAndTheRecordBehindAPointer) {
  TallyHandle list;
  using AddEntry = void (*)(ddi::HCommandList, u32, const u32*);
  const u32 factor = 3;
  Thunk<&Tally::Add, AddEntry>::Call(list.Handle(), 5, &factor);
  EXPECT_EQ(list.tally.total, 15u);

  using TotalEntry = u32 (*)(ddi::HDevice, ddi::HCommandList);
  EXPECT_EQ((Thunk<TotalOf, TotalEntry>::Call({}, list.Handle())), 15u);
  EXPECT_EQ((Thunk<TotalOf, TotalEntry>::Call({}, {})), ~0u);
}

// Whether another thread finds the heap type's lock taken.
bool IsHeldElsewhere(u32, ddi::DescriptorHeapType type) {
  bool entered = false;
  std::thread([&] {
    entered = DescriptorLock(type).TryEnter();
    if (entered) DescriptorLock(type).Leave();
  }).join();
  return !entered;
}

// Whether another thread finds any heap type's lock taken.
bool IsAnyHeldElsewhere(u32, ddi::DescriptorHeapType) {
  bool held = false;
  for (u32 type = 0; type < ddi::kDescriptorHeapTypeCount; ++type) {
    held |= IsHeldElsewhere(0, ddi::DescriptorHeapType(type));
  }
  return held;
}

TEST(Thunk, HoldsTheLockOfTheLockedSet) {
  using Entry = bool (*)(u32, ddi::DescriptorHeapType);
  using ddi::DescriptorHeapType;
  EXPECT_FALSE((Thunk<IsHeldElsewhere, Entry>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_TRUE((Thunk<IsHeldElsewhere, Entry, SamplerLock>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_FALSE((Thunk<IsHeldElsewhere, Entry, RenderTargetLock>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_TRUE((Thunk<IsHeldElsewhere, Entry, NamedHeapLock>::Call(0, DescriptorHeapType::DepthStencil)));
  EXPECT_FALSE(IsHeldElsewhere(0, DescriptorHeapType::DepthStencil));
  for (const u32 unknown : {ddi::kDescriptorHeapTypeCount, ddi::kDescriptorHeapTypeCount + 3}) {
    EXPECT_FALSE((Thunk<IsAnyHeldElsewhere, Entry, NamedHeapLock>::Call(0, DescriptorHeapType(unknown)))) << unknown;
  }
}

// The locked set takes the place of the entries that create, copy and clear descriptors and of the one that keeps the
// heaps; the constant-buffer view, which touches no lock, is the same entry in both sets, as is every other entry.
TEST(Thunk, TheLockedSetReplacesOnlyTheDescriptorEntries) {
  DdiSettings plain, locked;
  locked.lockedEntries = true;
  using Entries = std::array<void*, sizeof(ddi::DeviceFuncs) / sizeof(void*)>;
  using ListEntries = std::array<void*, sizeof(ddi::CommandListFuncs) / sizeof(void*)>;
  const auto device = [](const DdiSettings& settings) {
    ddi::DeviceFuncs funcs{};
    FillDeviceFuncs(settings, funcs);
    return std::bit_cast<Entries>(funcs);
  };
  const auto list = [](const DdiSettings& settings) {
    ddi::CommandListFuncs funcs{};
    FillCommandListFuncs(settings, funcs);
    return std::bit_cast<ListEntries>(funcs);
  };
  const Entries plainDevice = device(plain), lockedDevice = device(locked);
  const std::set<size_t> lockedDeviceEntries = {48, 50, 51, 52, 53, 70, 71};
  for (size_t i = 0; i < plainDevice.size(); ++i) {
    EXPECT_EQ(plainDevice[i] != lockedDevice[i], lockedDeviceEntries.contains(i)) << i;
  }
  const ListEntries plainList = list(plain), lockedList = list(locked);
  const std::set<size_t> lockedListEntries = {5, 6, 7, 8, 30};
  for (size_t i = 0; i < plainList.size(); ++i) {
    EXPECT_EQ(plainList[i] != lockedList[i], lockedListEntries.contains(i)) << i;
  }
}

}  // namespace
}  // namespace qor::test
