/*
 * Runs queries through the command list functions and checks the numbers that a resolve writes to
 * a buffer. Most tests do not count real work: they make up begin and end samples, have the GPU
 * copy them into the heap's memory and resolve them in the same list, so the expected results
 * follow from arithmetic. Guard values around the results catch writes outside them. The stream
 * event test compares recorded words instead, and the timestamp and driver work tests let the
 * queries take their own samples.
 */
#include "tests/driver/passes/pass_fixture.h"

namespace qor::test {
namespace {

using ddi::QueryHeapType;
using ddi::QueryType;
using testing::ElementsAre;

constexpr u64 kGuard = 0xABCDABCDABCDABCD, kWritten = u64{1} << 63;

class Queries : public PassTest {
 protected:
  // Resolves queries 1 to `count` of a heap that holds `samples` from query 1 on.
  std::vector<u64> Resolve(QueryHeapType heapType, QueryType type, const std::vector<u64>& samples, u32 count,
                           u32 resultCount, QueueType queue = QueueType::Direct) {
    // Query 0 is left out, so a resolve that ignored its start index would read the wrong samples.
    host::QueryHeap heap(Device(), heapType, count + 1);
    const GpuAddress first = ObjectOf<DdiQueryHeap>(ddi::HQueryHeap(heap))->Address(1);
    // One guard lies on each side of the results, which is why the resolve below writes at byte
    // offset 8.
    host::Resource& results = Buffer(BytesOf(std::vector(resultCount + 2, kGuard)));
    Run(queue, [&](host::CommandList& list) {
      // The copy has to be recorded before the resolve, which reads the samples it puts in the
      // heap.
      Inside(list).Hwl().CopyGpuData(first, Buffer(BytesOf(samples)).Address(), u32(8 * samples.size()));
      list.Call(&Funcs::resolveQueryData, heap, type, 1, count, {results, 8});
    });
    const std::vector<u64> all = ValuesOf<u64>(results.Read());
    EXPECT_EQ(all.front(), kGuard);
    EXPECT_EQ(all.back(), kGuard);
    return {all.begin() + 1, all.end() - 1};
  }

  // Every backend counts the same, across a carry.
  std::vector<u64> Occlusion(std::initializer_list<u64> perBackend) {
    std::vector<u64> samples;
    for (u64 passed : perBackend) {
      // For 5 passed samples the pair is 0x80000000FFFFFFFF and 0x8000000100000004: the top bit
      // cancels in the difference, and the low half carries into the high one.
      for (u32 i = 0; i < Backends(); ++i) samples.insert(samples.end(), {kWritten | ~0u, kWritten | (~0u + passed)});
    }
    return samples;
  }
  u64 Backends() const { return GetParam().renderBackends; }
};
QOR_ON_EACH_CHIP(Queries);

TEST_P(Queries, TimestampsRiseOnEveryEngineThatHasThem) {
  for (QueueType type : kQueueTypes) {
    if (type == QueueType::Copy && GetParam().family == 110) continue;
    host::QueryHeap heap(Device(), QueryHeapType::Timestamp, 3);
    host::Resource& results = Buffer(BytesOf(std::vector(3, kGuard)));
    Run(type, [&](host::CommandList& list) {
      for (u32 index : {1, 2}) list.Call(&Funcs::endQuery, heap, QueryType::Timestamp, index);
      list.Call(&Funcs::resolveQueryData, heap, QueryType::Timestamp, 1, 2, {results, 0});
    });
    const std::vector<u64> times = ValuesOf<u64>(results.Read());
    EXPECT_LT(times[0], times[1]);
    // A value other than the guard shows that the second result was written; the third slot must
    // keep its guard, as only two queries are resolved.
    EXPECT_NE(times[1], kGuard);
    EXPECT_EQ(times[2], kGuard);
  }
}

TEST_P(Queries, OneOcclusionQueryNeedsNoProgram) {
  EXPECT_THAT(Resolve(QueryHeapType::Occlusion, QueryType::Occlusion, Occlusion({5}), 1, 1),
              ElementsAre(5 * Backends()));
}

TEST_P(Queries, EachStreamHasItsOwnEvent) {
  host::QueryHeap heap(Device(), QueryHeapType::StreamOutStatistics, 1);
  host::CommandList list(Device());
  for (auto [type, event] :
       {std::pair{QueryType::StreamOutStatistics0, 0x320u}, {QueryType::StreamOutStatistics2, 0x302}}) {
    // The end sample lies 16 bytes after the begin sample, room for the two 64-bit counters that a
    // stream query stores each time.
    const auto begin = Recorded(list, [&] { list.Call(&Funcs::beginQuery, heap, type, 0); });
    EXPECT_THAT(Recorded(list, [&] { list.Call(&Funcs::endQuery, heap, type, 0); }),
                ElementsAre(0xC0024600, event, begin[2] + 16, begin[3]));
  }
}

TEST_P(Queries, OcclusionIsSummedOverTheBackends) {
  const std::vector<u64> samples = Occlusion({3, 0, 0xF0000000});
  EXPECT_THAT(Resolve(QueryHeapType::Occlusion, QueryType::Occlusion, samples, 3, 3),
              ElementsAre(3 * Backends(), 0, 0xF0000000 * Backends()));
  // The sum can outgrow 32 bits: 16 backends would give 0xF00000000, whose low half is zero, so a
  // binary result has to depend on both halves.
  EXPECT_THAT(Resolve(QueryHeapType::Occlusion, QueryType::BinaryOcclusion, samples, 3, 3), ElementsAre(1, 0, 1));
}

TEST_P(Queries, CountersAreSubtractedAndPutInOrder) {
  // Eleven begin counters are followed by eleven end counters, and counter i grows by i. Each
  // expected number below therefore names the counter that belongs at that place: counter 7 comes
  // first.
  std::vector<u64> samples(22, ~0u);
  for (u32 i = 0; i < 11; ++i) samples[11 + i] += i;
  for (QueueType queue : {QueueType::Direct, QueueType::Compute}) {
    EXPECT_THAT(Resolve(QueryHeapType::PipelineStatistics, QueryType::PipelineStatistics, samples, 1, 11, queue),
                testing::ElementsAreArray({7, 6, 5, 2, 3, 4, 1, 0, 8, 9, 10}));
  }
  // Each query holds two begin and two end counters. The first grows by 2 - 1 = 1 and 3 - 1 = 2,
  // and the results come in swapped order, 2 then 1.
  EXPECT_THAT(
      Resolve(QueryHeapType::StreamOutStatistics, QueryType::StreamOutStatistics1, {1, 1, 2, 3, 0, 0, 4, 5}, 2, 4),
      ElementsAre(2, 1, 5, 4));
}

TEST_P(Queries, TheDriversOwnWorkIsNotCounted) {
  host::QueryHeap heap(Device(), QueryHeapType::PipelineStatistics, 1);
  // Room for eleven 64-bit counters. It starts as noise, so the zeros expected below must have
  // been written by the resolve.
  host::Resource& results = Buffer(Noise(88));
  Run(QueueType::Direct, [&](host::CommandList& list) {
    list.Call(&Funcs::beginQuery, heap, QueryType::PipelineStatistics, 0);
    list.Call(&Funcs::copyResource, Buffer(Noise(64)), Buffer(Noise(64)));
    list.Call(&Funcs::endQuery, heap, QueryType::PipelineStatistics, 0);
    list.Call(&Funcs::resolveQueryData, heap, QueryType::PipelineStatistics, 0, 1, {results, 0});
  });
  EXPECT_THAT(results.Read(), testing::Each(0));
}

}  // namespace
}  // namespace qor::test
