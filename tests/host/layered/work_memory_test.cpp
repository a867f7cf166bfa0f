// A draw or dispatch whose GPU memory runs out, or one of whose calls fails: the first one on a new device, which makes
// the buffers and rings that its stages read and the programs made at draw time. It is dropped and reported, the GPU
// never sees an address that was not given, the device keeps nothing that it does not give back, and the same work
// gives its results once memory is there again.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_job.h"
#include "host/runtime/error.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// A textured, blended and depth-tested draw; an instanced draw to a target of 32-bit floats, whose pixel program
// takes a variant of its exports; a dispatch; a dispatch writing a UAV with a counter.
constexpr const char* kJobs[] = {"textured_blend_depth", "instancing", "add_one", "buffer_counter"};
// More allocations than the first work of any of them makes.
constexpr u32 kMostAllocations = 64;

class WorkMemory : public testing::TestWithParam<ChipProfile> {
 protected:
  // The memory that the test takes away stays away while the work runs: a table pool asks for it once.
  struct PoolsAskOnce {
    PoolsAskOnce() { SetSetting(&SettingsBlock::poolWaitTimeoutMs, "0"); }
  };

  LayeredShadersCompiled settings_;
  PoolsAskOnce poolsAskOnce_;
  DriverLibrary library_{DllMain, OpenAdapter12};
  Kernel kernel_{GetParam()};
  Adapter adapter_{library_, kernel_};
};

// Runs the job, or records why it could not.
std::optional<JobResults> TryJob(LayeredDevice& device, const Job& job, const WorkHooks& hooks = {}) {
  try {
    return RunLayeredJob(device, job, hooks);
  } catch (const Error& error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

// Each step of dropped work that found no memory says so, but the building of the vertex fetch subroutine, which only
// says that it failed; a draw builds one at most. The count of those failed builds.
i64 ExpectReasonsOfDroppedWork(const std::vector<HResult>& reported) {
  const i64 failedBuilds = std::ranges::count(reported, HResult::Fail);
  EXPECT_EQ(std::ranges::count(reported, HResult::OutOfMemory) + failedBuilds, std::ssize(reported));
  EXPECT_LE(failedBuilds, 1);
  return failedBuilds;
}

// The n-th allocation of the work and every later one fail, for n from the first on, until the work needs fewer.
TEST_P(WorkMemory, WorkWhoseMemoryRunsOutIsDroppedAndReported) {
  i64 failedBuilds = 0;
  for (const char* name : kJobs) {
    const Job job = ReadJob(test::TestFile(std::string("jobs/") + name + ".json"));
    for (u32 n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << name << ", allocation " << n);
      bool failed = false;
      std::vector<HResult> reported;
      {
        LayeredDevice device{adapter_};
        const WorkHooks hooks{.before = [&] { kernel_.FailAllocation(n); },
                              .after =
                                  [&] {
                                    failed = kernel_.HasFailedCall();
                                    kernel_.FailAllocation(0);
                                    reported = device.TakeReportedErrors();
                                  }};
        // A fault of the GPU makes the run throw.
        const std::optional<JobResults> first = TryJob(device, job, hooks);
        if (failed) {
          // Each step that found no memory says so.
          EXPECT_FALSE(reported.empty());
          failedBuilds += ExpectReasonsOfDroppedWork(reported);
        } else {
          EXPECT_EQ(reported, std::vector<HResult>());
          if (first) CheckResults(job, *first);
        }
        if (const std::optional<JobResults> again = TryJob(device, job)) CheckResults(job, *again);
        EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
        EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
      }
      EXPECT_EQ(kernel_.LiveObjects(), std::vector<std::string>());
      if (!failed) break;
      ASSERT_LT(n, kMostAllocations) << "the work never succeeds";
    }
  }
  // The subroutine's memory is among what runs out.
  EXPECT_GT(failedBuilds, 0);
}

// The instructions that the GPU runs for the job, whose results are checked.
u64 InstructionsOf(Kernel& kernel, LayeredDevice& device, const Job& job, const WorkHooks& hooks) {
  kernel.TakeGpuStatistics();
  if (const std::optional<JobResults> results = TryJob(device, job, hooks)) CheckResults(job, *results);
  return kernel.TakeGpuStatistics().Sum().Instructions();
}

// Each call of the draw or dispatch fails alone in turn, on a new device each time: the allocations of the pixel
// program's variant for a target of 32-bit floats, of the rings between the vertex and geometry stages and of the
// compute stage's scratch memory among them, and their mappings. Work that could not be made is dropped and reported,
// and nothing of it reaches the GPU; the same work made again on the same state, with every call answering, gives the
// job's results.
TEST_P(WorkMemory, WorkWhoseCallFailsAloneIsDroppedAndTheNextRuns) {
  for (const char* name : {"instancing", "geometry", "scratch_array_indexing"}) {
    const Job job = ReadJob(test::TestFile(std::string("jobs/") + name + ".json"));
    const auto onNewDevice = [&](const WorkHooks& hooks) {
      LayeredDevice device{adapter_};
      return InstructionsOf(kernel_, device, job, hooks);
    };
    const u64 once = onNewDevice({}), twice = onNewDevice({.again = true});
    ASSERT_GT(twice, once) << name;
    u32 dropped = 0;
    for (u32 n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << name << ", call " << n);
      bool failed = false;
      std::vector<HResult> reported;
      u64 instructions = 0;
      {
        LayeredDevice device{adapter_};
        const WorkHooks hooks{.before = [&] { kernel_.FailCall(n); },
                              .after =
                                  [&] {
                                    failed = kernel_.HasFailedCall();
                                    kernel_.FailCall(0);
                                    reported = device.TakeReportedErrors();
                                  },
                              .again = true};
        instructions = InstructionsOf(kernel_, device, job, hooks);
        EXPECT_EQ(instructions, reported.empty() ? twice : once);
        ExpectReasonsOfDroppedWork(reported);
        EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
      }
      EXPECT_EQ(kernel_.LiveObjects(), std::vector<std::string>());
      if (!failed) break;
      dropped += reported.empty() ? 0 : 1;
      ASSERT_LT(n, kMostAllocations) << "the draw never succeeds";
    }
    EXPECT_GT(dropped, 0u) << name;
  }
}

QOR_ON_EACH_CHIP(WorkMemory);

}  // namespace
}  // namespace qor::host
