// A draw predicated on an occlusion predicate, through the layered road: it is skipped when the predicate's result is
// the value that it is predicated on, and runs, giving the reference's pixels, when it is not.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "host/jobs/job.h"
#include "host/layered/layered_job.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"

namespace qor::host {
namespace {

// Of the eleven-counter statistics query's result.
constexpr u32 kVertexInvocations = 2, kPixelInvocations = 7;
using Statistics = std::array<u64, 11>;

class PredicatedDraws : public LayeredDeviceTest {
 protected:
  // The predicate is always made over textured_blend_depth; `drawn` is the job that it predicates.
  explicit PredicatedDraws(const char* drawn = kPredicateJob)
      : predicateJob_(ReadJob(test::TestFile(kPredicateJob))), job_(ReadJob(test::TestFile(drawn))) {}
  ~PredicatedDraws() override {
    DestroyAll();
    EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
    EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
  }

  // An occlusion predicate over textured_blend_depth's draw, whose samples all fail the depth test against a clear
  // of 0.
  QueryObject* PredicateOver(bool visible) {
    Job job = predicateJob_;
    if (!visible) job.depth->clear = 0;
    QueryObject* predicate = MakeQuery(QueryType::OcclusionPredicate);
    device_.Call<LayerOp::BeginQuery>({predicate});
    RunLayeredJob(device_, job);
    device_.Call<LayerOp::EndQuery>({predicate});
    EXPECT_EQ(QueryData<u32>(predicate), u32{visible});
    return predicate;
  }

  struct Predicated {
    JobResults results;
    Statistics counted;
  };
  // The job under the predicate, or under none, and what a statistics query around it counted.
  Predicated RunPredicated(QueryObject* predicate, bool value) {
    QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
    device_.Call<LayerOp::SetPredication>({predicate, value});
    device_.Call<LayerOp::BeginQuery>({statistics});
    JobResults results = RunLayeredJob(device_, job_);
    device_.Call<LayerOp::EndQuery>({statistics});
    device_.Call<LayerOp::SetPredication>({nullptr, false});
    return {std::move(results), QueryData<Statistics>(statistics)};
  }

  // Both senses over a predicate that is true and one that is false. A draw that runs counts what it counts under no
  // predicate and gives the reference's pixels; a skipped one counts nothing and leaves its new target as it was
  // made, all zero.
  void CheckEachSense() {
    const Statistics unpredicated = RunPredicated(nullptr, false).counted;
    ASSERT_NE(unpredicated[kVertexInvocations], 0u);
    ASSERT_NE(unpredicated[kPixelInvocations], 0u);
    for (const auto& [visible, value] : {std::tuple{true, true}, {true, false}, {false, false}, {false, true}}) {
      SCOPED_TRACE(testing::Message() << "predicate " << visible << ", predicated on " << value);
      const auto [results, counted] = RunPredicated(PredicateOver(visible), value);
      if (visible == value) {
        EXPECT_EQ(results.at(kTargetName), Bytes(results.at(kTargetName).size(), 0));
        EXPECT_EQ(counted, Statistics{});
      } else {
        EXPECT_NO_THROW(CheckResults(job_, results));
        EXPECT_EQ(counted, unpredicated);
      }
    }
  }

  static constexpr char kPredicateJob[] = "jobs/textured_blend_depth.json";
  const Job predicateJob_, job_;
};

TEST_P(PredicatedDraws, AreSkippedWhenThePredicateSaysSoAndRunWhenItDoesNot) { CheckEachSense(); }

QOR_ON_EACH_CHIP(PredicatedDraws);

// Command buffers too small for a drawing pass of the blit library. The CPU clears a depth target in its place, which
// it cannot do under a predicate that only the GPU reads, so the drawn job has no depth.
struct PredicatedDrawsInTinyBuffers : TinyCommandBuffers, PredicatedDraws {
  PredicatedDrawsInTinyBuffers() : PredicatedDraws("jobs/textured_quad.json") {}
};

TEST_P(PredicatedDrawsInTinyBuffers, AreSkippedWhenThePredicateSaysSoAndRunWhenItDoesNot) { CheckEachSense(); }

QOR_ON_EACH_CHIP(PredicatedDrawsInTinyBuffers);

}  // namespace
}  // namespace qor::host
