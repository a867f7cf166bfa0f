// The thunk behind every table entry: what it passes the operation, and the locks of the locked set.
#include <gtest/gtest.h>

#include <thread>

#include "driver/d3d12/thunks.h"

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

TEST(Thunk, HoldsTheLockOfTheLockedSet) {
  using Entry = bool (*)(u32, ddi::DescriptorHeapType);
  using ddi::DescriptorHeapType;
  EXPECT_FALSE((Thunk<IsHeldElsewhere, Entry>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_TRUE((Thunk<IsHeldElsewhere, Entry, SamplerLock>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_FALSE((Thunk<IsHeldElsewhere, Entry, RenderTargetLock>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_TRUE((Thunk<IsHeldElsewhere, Entry, NamedHeapLock>::Call(0, DescriptorHeapType::DepthStencil)));
  EXPECT_FALSE(IsHeldElsewhere(0, DescriptorHeapType::DepthStencil));
}

// A render-target clear and a depth clear on two lists never run side by side.
TEST(Thunk, TheTargetClearsShareTheirLock) {
  using Entry = bool (*)(u32, ddi::DescriptorHeapType);
  using ddi::DescriptorHeapType;
  for (const DescriptorHeapType type : {DescriptorHeapType::RenderTarget, DescriptorHeapType::DepthStencil}) {
    EXPECT_TRUE((Thunk<IsHeldElsewhere, Entry, TargetClearLock>::Call(0, type)));
  }
  EXPECT_FALSE((Thunk<IsHeldElsewhere, Entry, TargetClearLock>::Call(0, DescriptorHeapType::Sampler)));
  EXPECT_FALSE(IsHeldElsewhere(0, DescriptorHeapType::RenderTarget));
}

}  // namespace
}  // namespace qor::test
