// The private heap's blocks and the locks over it.
#include <algorithm>
#include <thread>

#include "driver/services/lock.h"
#include "tests/driver/front/front_fixture.h"

namespace qor {
namespace {

using HeapTest = FrontTest;

TEST_F(HeapTest, BlocksAreZeroFilledAndNothingIsTakenForNothing) {
  const size_t liveBlocks = os::LiveHeapBlocks();
  EXPECT_EQ(DriverAlloc(0), nullptr);
  DriverFree(nullptr);
  EXPECT_EQ(os::LiveHeapBlocks(), liveBlocks);

  constexpr size_t kSize = 4096;
  void* first = DriverAllocUninitialized(kSize);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xA5, kSize);
  DriverFree(first);
  const auto* block = static_cast<const std::byte*>(DriverAlloc(kSize));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(std::all_of(block, block + kSize, [](std::byte b) { return b == std::byte{0}; }));
  DriverFree(const_cast<std::byte*>(block));
  EXPECT_EQ(os::LiveHeapBlocks(), liveBlocks);
}

TEST_F(HeapTest, ASecondHeapLeavesTheFirstAlone) {
  void* block = DriverAlloc(64);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(PrivateHeapCreate());
  DriverFree(block);
}

// Tries the lock from a thread that does not hold it.
bool TryFromAnotherThread(Lock& lock) {
  bool taken = false;
  std::thread([&] {
    taken = lock.TryEnter();
    if (taken) lock.Leave();
  }).join();
  return taken;
}

TEST(Locks, ExcludeOtherThreadsOnlyWhenActive) {
  Lock lock;
  lock.Enter();
  EXPECT_TRUE(lock.TryEnter());  // again on the thread that holds it
  lock.Leave();
  EXPECT_FALSE(TryFromAnotherThread(lock));
  lock.Leave();
  EXPECT_TRUE(TryFromAnotherThread(lock));

  CheckedLock active(true);
  {
    LockGuard guard(active);
    EXPECT_FALSE(TryFromAnotherThread(active));
  }
  EXPECT_TRUE(TryFromAnotherThread(active));

  // A single-threaded device's lock never blocks, however many threads hold it.
  CheckedLock inactive(false);
  LockGuard guard(inactive);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 1000; ++j) {
        inactive.Enter();
        EXPECT_TRUE(inactive.TryEnter());
        inactive.Leave();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(TryFromAnotherThread(inactive));
}

}  // namespace
}  // namespace qor
