// Queries through the layered road around real work on the software GPU: they read what it counted, and a predicate
// skips the work that it says to skip.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <tuple>

#include "driver/device/query_object.h"
#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_job.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// The statistics in the order of the eleven-counter query's result.
enum class Statistic : u32 {
  InputVertices,
  InputPrimitives,
  VertexInvocations,
  GeometryInvocations,
  GeometryPrimitives,
  ClipperInvocations,
  ClippedPrimitives,
  PixelInvocations,
  HullInvocations,
  DomainInvocations,
  ComputeInvocations,
};
using Statistics = std::array<u64, 11>;

// add_one runs two groups of 64 threads.
constexpr u64 kAddOneThreads = 2 * 64;

constexpr u32 kQuadWidth = 16, kQuadHeight = 8;

// textured_blend_depth's draw as one quad over the whole target at one depth, against a target cleared to `clear`
// and tested with less.
Job QuadJob(float depth, float clear) {
  Job job = ReadJob(test::TestFile("jobs/textured_blend_depth.json"));
  job.expect.clear();
  job.target->width = kQuadWidth;
  job.target->height = kQuadHeight;
  job.depth->function = ddi::CompareFunc::Less;
  job.depth->clear = clear;
  std::vector<float> vertices;
  constexpr float kCorners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& [x, y] : kCorners) vertices.insert(vertices.end(), {x, y, depth, 0, 0, 1});
  job.draw->vertexCount = u32(std::size(kCorners));
  job.draw->vertices.resize(vertices.size() * sizeof(float));
  std::memcpy(job.draw->vertices.data(), vertices.data(), job.draw->vertices.size());
  return job;
}

class QueryValues : public LayeredDeviceTest {
 public:
  QueryValues() : job_(ReadJob(test::TestFile("jobs/add_one.json"))) {}
  ~QueryValues() override {
    DestroyAll();
    ExpectNoErrors();
  }

  void Begin(QueryObject* query) { device_.Call<LayerOp::BeginQuery>({query}); }
  void End(QueryObject* query) { device_.Call<LayerOp::EndQuery>({query}); }

  u64 ComputeThreads(QueryObject* statistics) {
    return QueryData<Statistics>(statistics)[ToUnderlying(Statistic::ComputeInvocations)];
  }

  // Makes, binds and dispatches what the job names, flushes, and destroys it all again.
  void RunAddOne() { RunLayeredJob(device_, job_); }
  void Flush() { device_.Call<LayerOp::Flush>({0}); }

  // The threads of the job run under an occlusion predicate over nothing drawn.
  u64 ThreadsPredicatedOn(bool value) {
    QueryObject* predicate = MakeQuery(QueryType::OcclusionPredicate);
    QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
    Begin(predicate);
    End(predicate);
    EXPECT_EQ(QueryData<u32>(predicate), 0u);
    device_.Call<LayerOp::SetPredication>({predicate, value});
    Begin(statistics);
    RunAddOne();
    End(statistics);
    device_.Call<LayerOp::SetPredication>({nullptr, false});
    return ComputeThreads(statistics);
  }

 private:
  const Job job_;
};

TEST_P(QueryValues, StatisticsAndTimestampsFrameADispatch) {
  QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
  QueryObject* before = MakeQuery(QueryType::Timestamp);
  QueryObject* after = MakeQuery(QueryType::Timestamp);
  End(before);
  Begin(statistics);
  RunAddOne();
  End(statistics);
  End(after);
  const Statistics counted = QueryData<Statistics>(statistics);
  EXPECT_EQ(counted[ToUnderlying(Statistic::ComputeInvocations)], kAddOneThreads);
  EXPECT_EQ(counted[ToUnderlying(Statistic::VertexInvocations)], 0u);
  EXPECT_EQ(counted[ToUnderlying(Statistic::PixelInvocations)], 0u);
  EXPECT_LT(QueryData<u64>(before), QueryData<u64>(after));
}

// A query that spans several command buffers adds up its segments; one begun after the work counts none of it.
TEST_P(QueryValues, StatisticsAddUpTheSegmentsOfEachCommandBuffer) {
  QueryObject* spanning = MakeQuery(QueryType::PipelineStatistics11);
  QueryObject* later = MakeQuery(QueryType::PipelineStatistics10);
  Flush();
  Begin(spanning);
  Flush();
  RunAddOne();
  Begin(later);
  Flush();
  End(spanning);
  End(later);
  EXPECT_EQ(ComputeThreads(spanning), kAddOneThreads);
  using EightCounters = std::array<u64, 8>;
  EXPECT_EQ(QueryData<EightCounters>(later), EightCounters{});
}

// Nothing is drawn, so the occlusion predicate is false: the work is skipped when predicated on false, and runs when
// predicated on true.
TEST_P(QueryValues, APredicateSkipsTheWorkThatItSaysToSkip) { EXPECT_EQ(ThreadsPredicatedOn(false), 0u); }

TEST_P(QueryValues, APredicateLetsRunTheWorkThatItDoesNotSkip) { EXPECT_EQ(ThreadsPredicatedOn(true), kAddOneThreads); }

// Each sample of the quad that passes the depth test is counted, and none that fails it.
TEST_P(QueryValues, AnOcclusionQueryCountsTheSamplesThatPassTheDepthTest) {
  constexpr u64 kWhole = u64{kQuadWidth} * kQuadHeight;
  for (const auto& [depth, clear, passed] :
       {std::tuple{0.25f, 0.5f, kWhole}, {0.75f, 0.5f, u64{0}}, {0.5f, 1.0f, kWhole}, {0.5f, 0.0f, u64{0}}}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth << " against " << clear);
    QueryObject* occlusion = MakeQuery(QueryType::Occlusion);
    QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
    Begin(occlusion);
    Begin(statistics);
    RunLayeredJob(device_, QuadJob(depth, clear));
    End(statistics);
    End(occlusion);
    EXPECT_EQ(QueryData<u64>(occlusion), passed);
    const Statistics counted = QueryData<Statistics>(statistics);
    EXPECT_EQ(counted[ToUnderlying(Statistic::VertexInvocations)], 6u);
    EXPECT_EQ(counted[ToUnderlying(Statistic::ComputeInvocations)], 0u);
  }
}

QOR_ON_EACH_CHIP(QueryValues);

}  // namespace
}  // namespace qor::host
