// Jobs run one after another on one layered device, as an application draws many frames on one device: each job
// destroys what it made, and the next one binds its own objects into the slots that the last one used.
#include <gtest/gtest.h>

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

// Between them: vertex, index and constant buffers, a sampler, textures, depth, stream output (also of a geometry
// shader's two streams), a compute UAV with a counter, and compute after drawing and drawing after compute.
constexpr const char* kJobs[] = {"textured_blend_depth", "textured_quad", "lit_sphere", "stream_out", "gs_streams",
                                 "buffer_counter",       "strip_cuts",    "add_one",    "instancing"};
constexpr u32 kRounds = 2;

class JobsInARow : public testing::TestWithParam<ChipProfile> {
 protected:
  LayeredShadersCompiled settings_;
  DriverLibrary library_{DllMain, OpenAdapter12};
  Kernel kernel_{GetParam()};
  Adapter adapter_{library_, kernel_};
};

TEST_P(JobsInARow, EachGivesItsResultsOnADeviceThatRanTheOthers) {
  LayeredDevice device{adapter_};
  for (u32 round = 0; round < kRounds; ++round) {
    for (const char* name : kJobs) {
      SCOPED_TRACE(testing::Message() << name << ", round " << round);
      const Job job = ReadJob(test::TestFile(std::string("jobs/") + name + ".json"));
      try {
        CheckResults(job, RunLayeredJob(device, job));
      } catch (const Error& error) {
        ADD_FAILURE() << error.what();
      }
      EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
      EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
    }
  }
}

// A draw whose patches hold fewer control points than the hull program reads would have it read the next patch's, and
// past the last one: it is dropped, and the job says which operation was dropped and why. One of more is drawn, as
// the job's own results show.
TEST_P(JobsInARow, APatchOfFewerControlPointsThanTheHullShaderReadsIsDroppedAndReported) {
  LayeredDevice device{adapter_};
  Job job = ReadJob(test::TestFile("jobs/tess_first_points.json"));
  job.draw->controlPoints = 1;
  try {
    RunLayeredJob(device, job);
    ADD_FAILURE() << "the draw ran";
  } catch (const CallError& error) {
    EXPECT_EQ(error.Result(), HResult::InvalidArg);
    EXPECT_STREQ(error.what(), "DrawInstanced failed with E_INVALIDARG: it was dropped");
  }
}

QOR_ON_EACH_CHIP(JobsInARow);

}  // namespace
}  // namespace qor::host
