// How far the CPU may run ahead of the GPU in presents.
#include <gtest/gtest.h>

#include <chrono>

#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

using Clock = std::chrono::steady_clock;

struct FrameRing : testing::Test {
  // A present whose submission the GPU has not run; answers how long the pacing waited after it.
  Clock::duration Present() {
    (void)driver.Core().MainStream().FlushAlways(FlushReason::Present);
    const Clock::time_point start = Clock::now();
    driver.Core().AdvanceFrameRing();
    return Clock::now() - start;
  }

  void Start(u32 frameLatency) {
    driver.Settings().frameLatency = frameLatency;
    driver.Settings().frameWaitTimeoutMs = kTimeoutMs;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    driver.kernel.HoldCompletion(true);
  }

  void TearDown() override {
    driver.kernel.HoldCompletion(false);
    while (driver.kernel.CompleteOneSubmission()) {
    }
  }

  static constexpr u32 kTimeoutMs = 40;
  static constexpr auto kTimeout = std::chrono::milliseconds(kTimeoutMs);
  CoreDriver driver;
};

// The frame before is still on the GPU when the next present comes: the wait runs out, and the present goes on.
TEST_F(FrameRing, WithLatencyOneEachPresentWaitsForTheFrameBefore) {
  Start(1);
  EXPECT_LT(Present(), kTimeout) << "the first present finds its frame done";
  EXPECT_GE(Present(), kTimeout);
  EXPECT_TRUE(driver.kernel.CompleteOneSubmission());
  EXPECT_TRUE(driver.kernel.CompleteOneSubmission());
  EXPECT_LT(Present(), kTimeout) << "once the GPU has caught up";
}

TEST_F(FrameRing, ALatencyAboveThreeActsAsThree) {
  Start(5);
  for (int frame = 0; frame < 3; ++frame) EXPECT_LT(Present(), kTimeout) << frame;
  EXPECT_GE(Present(), kTimeout);
}

TEST_F(FrameRing, WithoutALatencyNothingWaits) {
  Start(0);
  for (int frame = 0; frame < 4; ++frame) EXPECT_LT(Present(), kTimeout) << frame;
}

// Zero frames back names the oldest entry of the ring, the one that the next present overwrites; one back the newest.
TEST_F(FrameRing, ARecentFrameIsCountedBackFromTheNextEntry) {
  Start(3);
  for (int frame = 0; frame < 3; ++frame) EXPECT_LT(Present(), kTimeout) << frame;
  const auto waitFor = [&](u32 framesBack) {
    const Clock::time_point start = Clock::now();
    driver.Core().WaitForRecentFrame(framesBack);
    return Clock::now() - start;
  };
  EXPECT_GE(waitFor(0), kTimeout);
  EXPECT_TRUE(driver.kernel.CompleteOneSubmission());
  EXPECT_LT(waitFor(0), kTimeout) << "the oldest frame is done";
  EXPECT_LT(waitFor(3), kTimeout) << "three back is the oldest too";
  EXPECT_GE(waitFor(2), kTimeout) << "the second frame is still on the GPU";
  EXPECT_GE(waitFor(1), kTimeout);
}

}  // namespace
}  // namespace qor::test
