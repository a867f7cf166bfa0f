// Opening and closing a core device, and the DXGI entries that reach it.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/dxgi_entries.h"
#include "driver/front/settings/settings_block.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "platform/posix/testing.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

TEST(CoreDevice, OpensAndClosesOnEveryChip) {
  for (const host::ChipProfile& chip : host::ChipProfiles()) {
    CoreDriver driver(chip);
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok) << chip.Name();
    EXPECT_TRUE(driver.Core().Memory().Paging().IsEnabled());
  }
}

// The runtime need not listen to submissions: without its callback the device still submits, and closes.
TEST(CoreDevice, SubmitsWithoutTheRuntimesSubmissionCallback) {
  CoreDriver driver;
  driver.CoreCallbacks().notifySubmission = nullptr;
  u32 submissions = 0;
  driver.kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EXPECT_TRUE(driver.Core().MainStream().Flush(FlushReason::Application));
  driver.DestroyDevice();
  EXPECT_GT(submissions, 0u);
  driver.kernel.SetSubmissionObserver({});
}

// The hardware layer overrides what it builds; what neither builds says so.
TEST(CoreDevice, RefusesTheOperationsThatAreNotBuilt) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  EXPECT_EQ(core.FillGammaCaps(), HResult::NotImplemented);
  EXPECT_EQ(core.BlitWithConversion(), HResult::NotImplemented);
  EXPECT_EQ(core.GetHardwareContext(), HResult::NotImplemented);
}

// The driver checks on destruction that nothing is left.
TEST(CoreDevice, SurvivesEveryFailureOfTheHeap) {
  for (size_t n = 0, reached = true; reached; ++n) {
    CoreDriver driver;
    platform::testing::FailHeapAllocationAfter(n);
    const HResult result = driver.CreateDevice();
    reached = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter({});
    EXPECT_TRUE(reached || result == HResult::Ok);
  }
}

TEST(CoreDevice, SurvivesEveryFailureOfTheKernel) {
  for (u32 n = 1, reached = true; reached; ++n) {
    CoreDriver driver;
    driver.kernel.FailCall(n);
    const HResult result = driver.CreateDevice();
    reached = driver.kernel.HasFailedCall();
    driver.kernel.FailCall(0);
    EXPECT_TRUE(reached || result == HResult::Ok);
  }
}

struct DxgiTest : testing::Test, CoreDriver {
  DxgiTest() { FillDxgiFuncs(dxgi); }
  DxgiFuncs dxgi{};
};

TEST_F(DxgiTest, AnswersAboutTheDisplay) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  GammaCaps gamma{};
  DxgiGammaCapsArgs gammaArgs{DeviceHandle(), &gamma};
  EXPECT_EQ(dxgi.getGammaCaps(&gammaArgs), HResult::Ok);
  EXPECT_EQ(gamma.controlPoints[gamma.controlPointCount - 1], 1.0f);

  kernel.SetEscapeHandler([](EscapeCode code, std::span<std::byte> payload) {
    if (code == EscapeCode::DisplayCommand) std::memcpy(&payload[192], &payload[156], sizeof(u32));
    return HResult::Ok;
  });
  DxgiPresentDurationArgs duration{DeviceHandle(), 0, 166667, {1, 1}};
  kernel.FailCall(1);
  EXPECT_TRUE(Failed(dxgi.checkPresentDurationSupport(&duration)));
  EXPECT_EQ(duration.closest.larger, 1u);
  EXPECT_EQ(dxgi.checkPresentDurationSupport(&duration), HResult::Ok);
  EXPECT_EQ(duration.closest.larger, 166667u);
}

TEST_F(DxgiTest, TakesListsOfAnyLength) {
  Settings().systemMemoryLayerEnable = true;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const std::vector<ddi::HResource> resources(70);
  std::vector<ResidencyStatus> statuses(71);
  DxgiResidencyArgs residency{DeviceHandle(), resources.data(), statuses.data(), 70};
  EXPECT_EQ(dxgi.queryResourceResidency(&residency), HResult::Ok);
  EXPECT_EQ(std::ranges::count(statuses, ResidencyStatus::GpuMemory), 70);

  DxgiRotateArgs rotate{DeviceHandle(), resources.data(), 70};
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::Ok);
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::OutOfMemory);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A Direct3D 12 device's handles hold objects that no layer knows, which are never taken for core resources.
TEST_F(DxgiTest, RefusesTheResourceHandlesOfDirect3D12) {
  ASSERT_EQ(CreateDevice(kD3d12Interface), HResult::Ok);
  u64 notACoreResource = 0x1234;
  const ddi::HResource handle{&notACoreResource};
  DxgiRotateArgs rotate{DeviceHandle(), &handle, 1};
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::InvalidArg);
  DxgiPriorityArgs priority{DeviceHandle(), handle, 1};
  EXPECT_EQ(dxgi.setResourcePriority(&priority), HResult::InvalidArg);
  DxgiResolveSharedArgs resolve{DeviceHandle(), handle};
  EXPECT_EQ(dxgi.resolveSharedResource(&resolve), HResult::InvalidArg);
  EXPECT_EQ(notACoreResource, 0x1234u);
}

}  // namespace
}  // namespace qor::test
