// From loading the library to unloading it, on every chip: nothing is left behind, whatever fails on the way.
#include "host/jobs/run_job.h"
#include "host/runtime/error.h"
#include "platform/posix/testing.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/test_files.h"

namespace qor {
namespace {

using namespace platform::testing;
using Lines = std::vector<std::string>;

struct LifetimeTest : testing::TestWithParam<host::ChipProfile> {
  LifetimeTest() : LifetimeTest(GetParam()) {}
  explicit LifetimeTest(const host::ChipProfile& chip) : kernel(chip) {}

  void RunJob(host::Device& device) const { host::CheckResults(job, host::RunJob(device, job)); }

  // The driver is linked statically, so that its heap can be seen. It can do without some things, such as the answer
  // to an escape; a device that is created in spite of a failure must work.
  void LiveOnce(const std::function<bool()>& hasFailed) {
    std::optional<host::DriverLibrary> library;
    std::optional<host::Adapter> adapter;
    std::optional<host::Device> device;
    try {
      device.emplace(adapter.emplace(library.emplace(DllMain, OpenAdapter12), kernel));
    } catch (const host::CallError&) {
      EXPECT_TRUE(hasFailed());
      return;
    }
    if (hasFailed()) {
      EXPECT_NO_THROW(RunJob(*device));
    }
  }

  // Up to the last operation of the device's destruction.
  void FailEach(const std::function<void(u32)>& failNth, const std::function<bool()>& hasFailed) {
    const size_t blocks = LiveHeapBlocks();
    u32 n = 0;
    do {
      SCOPED_TRACE(++n);
      failNth(n);
      LiveOnce(hasFailed);
      EXPECT_EQ(LiveHeapBlocks(), blocks);
      ExpectCleanKernel();
    } while (hasFailed() && !HasFailure());
    EXPECT_GT(n, 20u);
  }

  void ExpectCleanKernel() {
    EXPECT_EQ(kernel.TakeErrors(), Lines());
    EXPECT_EQ(kernel.LiveObjects(), Lines());
  }

  host::Kernel kernel;
  const host::Job job = host::ReadJob(test::TestFile("jobs/add_one.json"));
};
QOR_ON_EACH_CHIP(LifetimeTest);

TEST_P(LifetimeTest, TheLibraryLeavesNothingAndTheGpuAcceptsItsPackets) {
  u32 submissions = 0;
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  {
    const host::DriverLibrary library(QOR_DRIVER_LIBRARY);
    host::Adapter adapter(library, kernel);
    host::Device(adapter).CheckReportedErrors("CreateDevice");
  }
  EXPECT_GT(submissions, 0u);
  ExpectCleanKernel();
}

TEST_P(LifetimeTest, AnyHeapAllocationMayFail) {
  FailEach([](u32 n) { FailHeapAllocationAfter(n - 1); }, [] { return !HeapFailurePending(); });
  FailHeapAllocationAfter({});
}

TEST_P(LifetimeTest, AnyCallbackMayFail) {
  FailEach([this](u32 n) { kernel.FailCall(n); }, [this] { return kernel.HasFailedCall(); });
}

// The thread releases kernel handles behind the device's back; still each goes once, and all are gone at the end.
TEST_P(LifetimeTest, WithTheReleaseThreadAnyFailureLeavesNothing) {
  constexpr std::string_view kReleaseThreadEnable = "46f1ca8bfdf777b02540cfb3b20d8774debf22d9";
  SetRegistryText("KLV", kReleaseThreadEnable, "1");
  FailEach([](u32 n) { FailHeapAllocationAfter(n - 1); }, [] { return !HeapFailurePending(); });
  FailHeapAllocationAfter({});
  FailEach([this](u32 n) { kernel.FailCall(n); }, [this] { return kernel.HasFailedCall(); });
  ClearRegistry();
}

// Then every stream lists what it uses, and the kernel finds the chunks through their patch locations.
struct LifetimeWithoutVirtualAddressingTest : LifetimeTest {
  LifetimeWithoutVirtualAddressingTest() : LifetimeTest(WithoutVirtualAddressing(GetParam())) {}
  static host::ChipProfile WithoutVirtualAddressing(host::ChipProfile chip) {
    chip.virtualAddressing = false;
    return chip;
  }
};
QOR_ON_EACH_CHIP(LifetimeWithoutVirtualAddressingTest);

TEST_P(LifetimeWithoutVirtualAddressingTest, AnyFailureLeavesNothing) {
  FailEach([](u32 n) { FailHeapAllocationAfter(n - 1); }, [] { return !HeapFailurePending(); });
  FailHeapAllocationAfter({});
  FailEach([this](u32 n) { kernel.FailCall(n); }, [this] { return kernel.HasFailedCall(); });
}

TEST_P(LifetimeTest, TwoDevicesDoNotDisturbEachOther) {
  {
    const host::DriverLibrary library(DllMain, OpenAdapter12);
    host::Adapter adapter(library, kernel);
    std::optional<host::Device> first(adapter), second(adapter);
    RunJob(*first);
    RunJob(*second);
    first.reset();
    RunJob(*second);
    first.emplace(adapter);
    second.reset();
    RunJob(*first);
  }
  ExpectCleanKernel();
}

}  // namespace
}  // namespace qor
