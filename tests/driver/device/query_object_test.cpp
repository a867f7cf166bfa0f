// The state machine that every query goes through, and the timestamp-disjoint query that the core serves itself.
#include "driver/device/query_object.h"

#include <gtest/gtest.h>

#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

// Stands for a hardware class: its result is ready once the stream has been submitted.
class CountingQuery final : public QueryObject {
 public:
  using QueryObject::QueryObject;

  // Each counter rises once per call that gets as far as its hook, so a test can tell work handed
  // to the hardware class from an answer the base class gave by itself.
  u32 begins = 0, ends = 0, reads = 0;
  // BeginHardware counts the call before it returns this, so a begin that is made to fail still
  // shows up in begins.
  HResult beginResult = HResult::Ok;

 protected:
  HResult BeginHardware() override {
    ++begins;
    return beginResult;
  }
  HResult EndHardware() override {
    ++ends;
    return HResult::Ok;
  }
  HResult ReadResult(std::span<std::byte> result, Flags<QueryDataFlag>) override {
    ++reads;
    // The fill covers just the span it is handed, so eight bytes read back as 0x5A5A5A5A5A5A5A5A,
    // which can't be mistaken for a result variable that still holds its initial zero.
    std::ranges::fill(result, std::byte{0x5A});
    return HResult::Ok;
  }
};

struct Queries : testing::Test {
  void SetUp() override { ASSERT_EQ(driver.CreateDevice(), HResult::Ok); }

  // The caller owns the query and must hand it to DestroyQuery. The check is an EXPECT because a
  // fatal ASSERT can't be used in a function that returns a value; after a failed create the
  // caller gets whatever args.query holds.
  QueryObject* CreateDisjoint() {
    const QueryDesc desc{QueryType::TimestampDisjoint, 0};
    CreateQueryArgs args{&desc, 1, nullptr};
    EXPECT_EQ(driver.Core().CreateQuery(args), HResult::Ok);
    return args.query;
  }

  // As a fixture member it outlives the queries that test bodies declare as locals, and those hold
  // on to its core.
  CoreDriver driver;
};

TEST(DisjointQuery, GivesTheFrequencyOrItsFallback) {
  for (u32 frequency : {0u, 25000000u}) {
    host::ChipProfile chip = host::DefaultChipProfile();
    chip.timestampFrequency = frequency;
    CoreDriver driver(chip);
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    const QueryDesc desc{QueryType::TimestampDisjoint, 0};
    CreateQueryArgs args{&desc, 1, nullptr};
    ASSERT_EQ(driver.Core().CreateQuery(args), HResult::Ok);
    QueryObject* query = args.query;
    ASSERT_NE(query, nullptr);
    driver.Core().BeginQuery(query);
    EXPECT_FALSE(query->IsActive()) << "the disjoint query is never listed as begun";
    driver.Core().EndQuery(query);
    // Both fields start at 1, so the zero expected in disjoint below can only come from
    // GetQueryData.
    DisjointResult result{1, 1};
    ASSERT_EQ(driver.Core().GetQueryData(query, &result, sizeof(result), 0), HResult::Ok);
    EXPECT_EQ(result.frequency, frequency != 0 ? frequency : QueryObject::kFallbackTimestampFrequency);
    EXPECT_EQ(result.disjoint, 0u);
    driver.Core().DestroyQuery(query);
  }
}

// The result is 16 bytes; a caller with room for 8 gets 8 and nothing is written past them.
TEST_F(Queries, GetDataCopiesNoMoreThanTheCallerHasRoomFor) {
  QueryObject* query = CreateDisjoint();
  driver.Core().EndQuery(query);
  std::array<u8, 16> buffer;
  // The 0xEE bytes mark what was not written: the call below has room for bytes 0 to 7, and bytes
  // 8 and 15 are the two ends of the part that must stay untouched.
  buffer.fill(0xEE);
  ASSERT_EQ(driver.Core().GetQueryData(query, buffer.data(), 8, 0), HResult::Ok);
  EXPECT_EQ(buffer[8], 0xEE);
  EXPECT_EQ(buffer[15], 0xEE);
  // A null destination is accepted even with a size of 8, so a caller can ask for the status
  // alone.
  EXPECT_EQ(driver.Core().GetQueryData(query, nullptr, 8, 0), HResult::Ok);
  driver.Core().DestroyQuery(query);
}

TEST_F(Queries, GetDataFlushesOnlyWhenAllowedWhileTheEndIsUnsubmitted) {
  CountingQuery query(driver.Core());
  ASSERT_EQ(query.Init({QueryType::Occlusion, 0}, 0), HResult::Ok);
  EXPECT_EQ(query.ResultSize(), 8u);
  query.Begin();
  EXPECT_TRUE(query.IsActive());
  EXPECT_EQ(query.State(), QueryState::Begun);
  query.End();
  EXPECT_FALSE(query.IsActive());
  EXPECT_EQ(query.State(), QueryState::Ended);

  CmdStream& stream = driver.Core().MainStream();
  // The open fence id moves on when the stream is flushed, so comparing it with this value shows
  // whether a GetData call submitted anything.
  const u32 open = stream.OpenFenceId();
  u64 result = 0;
  // The end is still in the open stream. DoNotFlush reports that as False, a result not there yet,
  // while FailInsteadOfFlush reports an error; neither reaches ReadResult.
  EXPECT_EQ(query.GetData(&result, 8, QueryDataFlag::DoNotFlush), HResult::False);
  EXPECT_EQ(query.GetData(&result, 8, QueryDataFlag::FailInsteadOfFlush), HResult::Fail);
  EXPECT_EQ(query.reads, 0u);
  EXPECT_EQ(stream.OpenFenceId(), open);

  // Without flags the same call flushes, finds the result ready and reads it. Taking the result
  // moves the query from Ended to Idle, and the next GetData returns Ok without another read.
  ASSERT_EQ(query.GetData(&result, 8, {}), HResult::Ok);
  EXPECT_EQ(stream.OpenFenceId(), open + 1) << "flushed once";
  EXPECT_EQ(result, 0x5A5A5A5A5A5A5A5Aull);
  EXPECT_EQ(query.State(), QueryState::Idle);
  ASSERT_EQ(query.GetData(&result, 8, {}), HResult::Ok);
  EXPECT_EQ(query.reads, 1u) << "a taken result is not read again";
}

TEST_F(Queries, BeginningABegunQueryEndsItFirst) {
  CountingQuery query(driver.Core());
  ASSERT_EQ(query.Init({QueryType::PipelineStatistics11, 0}, 0), HResult::Ok);
  EXPECT_EQ(query.ResultSize(), 88u);
  query.Begin();
  // The second Begin runs EndHardware for the open run before it starts a new one, which gives two
  // begins and one end. The query is still listed as active only once.
  query.Begin();
  EXPECT_EQ(query.begins, 2u);
  EXPECT_EQ(query.ends, 1u);
  EXPECT_EQ(driver.Core().ActiveQueries().Count(), 1u);

  // Ending here first matters: a Begin on a query that is still begun would end it, and the check
  // below could not show that the failed begin left the state alone.
  query.End();
  query.beginResult = HResult::Fail;
  query.Begin();
  EXPECT_EQ(query.State(), QueryState::Ended) << "a failed begin changes nothing";
  EXPECT_FALSE(query.IsActive());
}

TEST_F(Queries, EventsAndTimestampsAreEndedWithoutABegin) {
  for (QueryType type : {QueryType::Event, QueryType::Timestamp}) {
    CountingQuery query(driver.Core());
    ASSERT_EQ(query.Init({type, 0}, 0), HResult::Ok);
    // The query is fresh from Init, yet End still calls the hardware hook and moves the state to
    // Ended.
    query.End();
    EXPECT_EQ(query.ends, 1u);
    EXPECT_EQ(query.State(), QueryState::Ended);
  }
}

TEST_F(Queries, WithTheSettingQueriesAnswerAtOnce) {
  // The fixture has already created a device, so it is replaced by one that is created with the
  // setting in place.
  driver.DestroyDevice();
  driver.Settings().queriesAnswerAtOnce = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  struct Case {
    QueryType type;
    u64 expected;
  };
  for (const Case& c : {Case{QueryType::OcclusionPredicate, 1}, Case{QueryType::Occlusion, 1},
                        Case{QueryType::Timestamp, 0}, Case{QueryType::Event, 1}}) {
    CountingQuery query(driver.Core());
    ASSERT_EQ(query.Init({c.type, 0}, 0), HResult::Ok);
    query.Begin();
    query.End();
    // All bits start set so that a missing write shows. A 4-byte answer of 1 replaces only the low
    // half and leaves 0xFFFFFFFF00000001, hence the mask below for results of that size.
    u64 result = ~u64{0};
    ASSERT_EQ(query.GetData(&result, query.ResultSize(), {}), HResult::Ok);
    const u64 written = query.ResultSize() == 4 ? result & 0xFFFFFFFF : result;
    EXPECT_EQ(written, c.expected) << ToUnderlying(c.type);
    EXPECT_EQ(query.reads, 0u);
  }
}

TEST_F(Queries, SizesResultsByType) {
  struct Case {
    QueryType type;
    u32 size;
  };
  // The statistics sizes are whole 64-bit counters, 8 of them in 64 bytes. Types 0x1005 and 40
  // have size 0, and Init accepts them all the same, so its Ok does not promise a result to read.
  for (const Case& c : {Case{QueryType::PipelineStatistics10, 64}, Case{QueryType(11), 16}, Case{QueryType(16), 4},
                        Case{QueryType(0x1005), 0}, Case{QueryType(0x40000003), 8}, Case{QueryType(40), 0}}) {
    CountingQuery query(driver.Core());
    ASSERT_EQ(query.Init({c.type, 0}, 0), HResult::Ok);
    EXPECT_EQ(query.ResultSize(), c.size) << ToUnderlying(c.type);
  }
}

TEST_F(Queries, AResultIsReadyOnceEitherHalfIsWritten) {
  CountingQuery query(driver.Core());
  EXPECT_EQ(query.IsResultReady(0), 0u);
  // This value has only bit 32 set. Cutting it to 32 bits would give 0 and report the result as
  // not ready, so the test needs the full 64 bits.
  EXPECT_EQ(query.IsResultReady(u64{1} << 32), 1u);
  EXPECT_EQ(query.IsResultReady(1), 1u);
}

TEST_F(Queries, ATypeThatTheHardwareLacksIsRefused) {
  const QueryDesc desc{QueryType::FirstCounter, 0};
  CreateQueryArgs args{&desc, 3, nullptr};
  // The refusal comes from CreateQuery, which leaves the query pointer null and reports the error
  // exactly once.
  EXPECT_EQ(driver.Core().CreateQuery(args), HResult::InvalidArg);
  EXPECT_EQ(args.query, nullptr);
  EXPECT_EQ(driver.reportedErrors, std::vector{HResult::InvalidArg});
}

}  // namespace
}  // namespace qor::test
