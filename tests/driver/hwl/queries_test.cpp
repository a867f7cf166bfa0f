// The layered road's queries on the software GPU: which class serves each type, their segments across command
// buffers, and the values that they read back.
#include "driver/hwl/query/hwl_query.h"

#include <set>

#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kEventWrite = 0x46, kEndOfPipe = 0x47, kCopyData = 0x40, kSetPredication = 0x20;
constexpr u32 kSamplesDone = 0x15, kDumpSampleCounters = 0x39;

class QueriesTest : public HwlTest {
 public:
  void SetUp() override { ASSERT_EQ(CreateDevice(), HResult::Ok); }
  void TearDown() override {
    for (QueryObject* query : queries_) Core().DestroyQuery(query);
  }

  QueryObject* Make(u32 type, u32 flags = 0) {
    const QueryDesc desc{QueryType(type), flags};
    CreateQueryArgs args{&desc, 0, nullptr};
    if (Failed(Core().CreateQuery(args))) return nullptr;
    queries_.push_back(args.query);
    return args.query;
  }
  QueryObject& MakeOk(QueryType type) {
    QueryObject* query = Make(ToUnderlying(type));
    EXPECT_NE(query, nullptr);
    return *query;
  }

  template <typename T>
  T Read(QueryObject& query) {
    T value{};
    EXPECT_EQ(Core().GetQueryData(&query, &value, sizeof(value), 0), HResult::Ok);
    return value;
  }

  // The number of event writes of one type in the buffer.
  static size_t Events(const DecodedBuffer& buffer, u32 event) {
    return std::ranges::count_if(buffer.packets, [&](const Packet& packet) {
      return packet.opcode == kEventWrite && !packet.body.empty() && (packet.body[0] & 0x3F) == event;
    });
  }

 private:
  std::vector<QueryObject*> queries_;
};

TEST_P(QueriesTest, EachTypeHasItsClassOrNone) {
  struct Case {
    u32 type;
    bool made;
  };
  const Case cases[] = {
      {0, true},          {1, true},           {2, true},           {3, true},           {4, true},
      {5, true},          {6, true},           {7, true},           {8, true},           {12, true},
      {16, true},         {0x1000, false},     {0x40000000, false}, {0x5FFFFFFF, false}, {0x60000000, true},
      {0x60000001, true}, {0x60000002, false}, {0x61000000, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Make(c.type) != nullptr, c.made) << std::hex << c.type;
  // The timestamp-disjoint query is the core's own.
  EXPECT_EQ(GetHwlQuerySize(Core(), QueryType::TimestampDisjoint), 0u);
  EXPECT_EQ(dynamic_cast<HwlQuery*>(Make(3)), nullptr);
  reportedErrors.clear();
}

// Without room for the slots of its streams' predicates, an overflow predicate of every stream is out of memory.
TEST_P(QueriesTest, AnOverflowPredicateWhoseStreamsCannotBeMadeIsOutOfMemory) {
  if (ToUnderlying(Core().Device().Kind()) <= 2) GTEST_SKIP() << "the predicate reads stream 0 alone";
  Settings().predicateSlotCount = 0;
  const QueryDesc desc{QueryType::StreamOutputOverflowPredicate, 0};
  CreateQueryArgs args{&desc, 0, nullptr};
  EXPECT_EQ(Core().CreateQuery(args), HResult::OutOfMemory);
  reportedErrors.clear();
}

TEST_P(QueriesTest, AnEventIsSignalledOnceTheGpuPassesIt) {
  QueryObject& query = MakeOk(QueryType::Event);
  Core().EndQuery(&query);
  u32 signalled = 0;
  EXPECT_EQ(Core().GetQueryData(&query, &signalled, 4, ToUnderlying(QueryDataFlag::DoNotFlush)), HResult::False);
  const DecodedBuffer buffer = Submit();
  EXPECT_EQ(Read<u32>(query), 1u);
}

TEST_P(QueriesTest, TimestampsAndCountersAdvance) {
  QueryObject& first = MakeOk(QueryType::Timestamp);
  QueryObject& second = MakeOk(QueryType::Timestamp);
  QueryObject& counter = *Make(0x60000000);
  QueryObject& interval = *Make(0x60000001);
  Core().BeginQuery(&counter);
  Core().BeginQuery(&interval);
  Core().EndQuery(&first);
  Core().EndQuery(&counter);
  Core().EndQuery(&interval);
  Core().EndQuery(&second);
  const DecodedBuffer buffer = Submit();
  // The counter's end and the interval's begin copy the clock's 64 bits into their slots.
  EXPECT_EQ(buffer.Count(kCopyData), 2u);
  constexpr u32 kFromClock = 9, kToMemory = 1 << 8, kWide = 1 << 16;
  for (const Packet& packet : buffer.packets) {
    if (packet.opcode != kCopyData) continue;
    EXPECT_EQ(packet.body[0], kFromClock | kToMemory | kWide);
  }
  const u64 a = Read<u64>(first), b = Read<u64>(second);
  EXPECT_NE(a, 0u);
  EXPECT_LT(a, b);
  EXPECT_NE(Read<u64>(counter), 0u);
}

// A query that stays active while command buffers are submitted gets a segment in each that has work.
TEST_P(QueriesTest, AnOcclusionQueryIsSuspendedAcrossCommandBuffers) {
  QueryObject& query = MakeOk(QueryType::Occlusion);
  Core().BeginQuery(&query);
  const DecodedBuffer firstBuffer = Submit();
  EXPECT_EQ(Submit().packets.size(), 1u);  // the fence alone
  Hwl().WriteOcclusionCountBit();
  const DecodedBuffer middleBuffer = Submit();
  Core().EndQuery(&query);
  const DecodedBuffer lastBuffer = Submit();
  const u32 event = Hwl().Settings().oldPacketSet ? kSamplesDone : kDumpSampleCounters;

  EXPECT_EQ(Events(firstBuffer, event), 2u);
  EXPECT_EQ(Events(middleBuffer, event), 2u);
  EXPECT_EQ(Events(lastBuffer, event), 2u);
  EXPECT_EQ(Read<u64>(query), 0u);  // nothing was drawn
  EXPECT_EQ(Hwl().ActiveOcclusionQueries(), 0u);
  EXPECT_FALSE(Core().MainStream().RequiredModes().Has(StreamMode::Queries));
}

TEST_P(QueriesTest, APredicateKeepsItsSlotsAndPredicatesEach) {
  QueryObject& query = MakeOk(QueryType::OcclusionPredicate);
  Core().BeginQuery(&query);
  Submit();
  Core().EndQuery(&query);
  EXPECT_EQ(Read<u32>(query), 0u);
  auto& predicate = dynamic_cast<HwlQuery&>(query);
  EXPECT_EQ(predicate.PredicationRoom().dwords[0], 2 * 3u);
  Core().SetPredication(&query, false);  // the device's operation writes the predicate at once
  const DecodedBuffer buffer = Submit();
  // One for each segment; the first stands alone and the second adds to it. Draws go on while samples passed.
  std::vector<u32> controls;
  for (const Packet& packet : buffer.packets) {
    if (packet.opcode == kSetPredication && Bits<16, 3>(packet.body[1]) != 0) controls.push_back(packet.body[1] >> 8);
  }
  constexpr u32 kSamplesPassed = 1 << 8, kDrawsWhenSet = 1, kContinues = 1 << 23;
  EXPECT_EQ(controls, (std::vector<u32>{kSamplesPassed | kDrawsWhenSet, kSamplesPassed | kDrawsWhenSet | kContinues}));
  EXPECT_EQ(Read<u32>(query), 0u);
  Core().SetPredication(nullptr, false);
}

// Overflow of any stream skips draws when any of the four streams overflowed: a packet for each stream's segment, the
// first standing alone and each later one adding to the condition of those before it.
TEST_P(QueriesTest, AnOverflowPredicateOfEveryStreamPredicatesOnEachStream) {
  if (ToUnderlying(Core().Device().Kind()) <= 2) GTEST_SKIP() << "the predicate reads stream 0 alone";
  QueryObject& query = MakeOk(QueryType::StreamOutputOverflowPredicate);
  Core().BeginQuery(&query);
  Core().EndQuery(&query);
  EXPECT_EQ(Read<u32>(query), 0u);
  constexpr u32 kStreams = 4, kPacketDwords = 3;
  EXPECT_EQ(dynamic_cast<HwlQuery&>(query).PredicationRoom().dwords[0], kStreams * kPacketDwords);
  Core().SetPredication(&query, true);
  const DecodedBuffer buffer = Submit();
  std::vector<u32> controls;
  std::set<u32> slots;
  for (const Packet& packet : buffer.packets) {
    if (packet.opcode != kSetPredication || Bits<16, 3>(packet.body[1]) == 0) continue;
    controls.push_back(packet.body[1] >> 8);
    slots.insert(packet.body[0]);
  }
  constexpr u32 kStreamOverflowed = 2 << 8, kDrawsWhenSet = 1, kContinues = 1 << 23;
  constexpr u32 kFirst = kStreamOverflowed | kDrawsWhenSet;
  EXPECT_EQ(controls, (std::vector<u32>{kFirst, kFirst | kContinues, kFirst | kContinues, kFirst | kContinues}));
  EXPECT_EQ(slots.size(), kStreams);
  Core().SetPredication(nullptr, false);
}

// A unit mask may name more units than there are, as an adapter that reports every bit set does. Only the units that
// exist count: here all but the last, whose record is written beforehand as counted and zero, with no confirmation.
TEST_P(QueriesTest, AnOcclusionQueryCountsOnlyTheUnitsThatExist) {
  const u32 units = Settings().renderBackendCount;
  Settings().renderBackendMask = ~(1u << (units - 1));
  QueryObject& query = MakeOk(QueryType::Occlusion);
  Core().BeginQuery(&query);
  const DecodedBuffer buffer = Submit();
  Core().EndQuery(&query);
  EXPECT_EQ(Read<u64>(query), 0u);
  // The controls of the records written beforehand: to memory, without a confirmation.
  constexpr u32 kWriteData = 0x37, kWrittenZero = 0x80000000, kToMemory = 1 << 8;
  std::vector<u32> prefills;
  for (const Packet& packet : buffer.packets) {
    if (packet.opcode == kWriteData && packet.body.size() == 7 &&
        std::ranges::equal(std::span(packet.body).last(4), std::array<u32, 4>{0, kWrittenZero, 0, kWrittenZero})) {
      prefills.push_back(packet.body[0]);
    }
  }
  EXPECT_EQ(prefills, std::vector<u32>{kToMemory});
}

// Where each unit writes its own record, a begin that writes several records beforehand holds room for each of their
// references: with the lists nearly full, it flushes first rather than overrunning them.
TEST_P(QueriesTest, AnOcclusionBeginHoldsRoomForEveryRecordWrittenBeforehand) {
  // On a device whose buffers the kernel patches, where every reference takes an entry.
  ASSERT_NO_FATAL_FAILURE(RecreateDeviceWithPatchedBuffers());
  Settings().oldPacketSet = true;
  Settings().renderBackendMask = 1;
  QueryObject& query = MakeOk(QueryType::Occlusion);
  HwlCmdBuffer& stream = Hwl().Commands();
  ASSERT_NE(stream.Chunks().Lists(), nullptr);
  GpuAllocation* filler = Hwl().AllocationRing().Acquire().release();
  ASSERT_NE(filler, nullptr);
  constexpr u32 kLeft = 3;
  for (u32 i = 0; i < 1 << 16 && stream.FreeEntries() > kLeft; ++i) {
    stream.AddAllocationReference(filler, {.kind = ReferenceKind::Touched});
  }
  ASSERT_EQ(stream.FreeEntries(), kLeft);
  Core().BeginQuery(&query);
  EXPECT_FALSE(stream.Chunks().Lists()->HasOverflowed());
  Core().EndQuery(&query);
  EXPECT_EQ(Read<u64>(query), 0u);
  ReleaseAllocation(filler);
}

// The GPU skips predicated work when the predicate says so. Nothing is drawn, so the occlusion predicate is false:
// work predicated on false is skipped and work predicated on true runs. A predicated memory fill stands for it.
TEST_P(QueriesTest, PredicatedWorkIsSkippedWhenThePredicateSaysSo) {
  QueryObject& query = MakeOk(QueryType::OcclusionPredicate);
  Core().BeginQuery(&query);
  Core().EndQuery(&query);
  EXPECT_EQ(Read<u32>(query), 0u);
  const AllocationPtr memory = Allocate(256);
  struct Case {
    bool skippedWhen;
    u32 expected;
  };
  for (const Case c : {Case{false, 0xAAAA}, Case{true, 0x5555}}) {
    SCOPED_TRACE(c.skippedWhen);
    ASSERT_TRUE(Hwl().FillMemory(*memory, 0, 0xAAAA, 1));
    Core().SetPredication(&query, c.skippedWhen);
    HwlCmdBuffer& stream = Hwl().Commands();
    stream.Reserve(16, 2);
    stream.DmaData({.destination = 0, .source = 0x5555, .byteCount = 4, .from = pm4::MoveRequest::Source::Data},
                   nullptr, memory.get());
    Core().SetPredication(nullptr, false);
    Submit();
    ASSERT_EQ(Hwl().WaitForIdle(), HResult::Ok);
    EXPECT_EQ(HwlDriver::Read(memory->GetGpuAddress(), 1), std::vector<u32>{c.expected});
  }
}

TEST_P(QueriesTest, StatisticsOfAnEmptyRangeAreZero) {
  QueryObject& pipeline = MakeOk(QueryType::PipelineStatistics11);
  QueryObject& streamOut = MakeOk(QueryType::StreamOutputStatistics);
  QueryObject& overflow = MakeOk(QueryType::StreamOutputOverflowPredicate);
  QueryObject& interval = *Make(0x60000001);
  for (QueryObject* query : {&pipeline, &streamOut, &overflow, &interval}) Core().BeginQuery(query);
  Submit();
  for (QueryObject* query : {&pipeline, &streamOut, &overflow, &interval}) Core().EndQuery(query);
  Submit();
  EXPECT_EQ((Read<std::array<u64, 11>>(pipeline)), (std::array<u64, 11>{}));
  EXPECT_EQ((Read<std::array<u64, 2>>(streamOut)), (std::array<u64, 2>{}));
  EXPECT_EQ(Read<u32>(overflow), 0u);
  const auto times = Read<std::array<u64, 2>>(interval);
  EXPECT_GT(times[0], 0u);
  EXPECT_GE(times[0], times[1]);
}

// An end without a begin has no segment to end.
TEST_P(QueriesTest, AnEndWithoutABeginEndsNothing) {
  QueryObject& query = MakeOk(QueryType::Occlusion);
  Core().EndQuery(&query);
  EXPECT_EQ(query.State(), QueryState::Idle);
}

// More segments than the ring has slots: the oldest, whose buffers the GPU has run, are folded and given back.
TEST_P(QueriesTest, ALongQueryRecyclesItsSlots) {
  QueryObject& query = MakeOk(QueryType::PipelineStatistics10);
  Core().BeginQuery(&query);
  const u32 buffers = 3 * Hwl().Settings().querySlotCount;
  for (u32 i = 0; i < buffers; ++i) {
    Hwl().WriteOcclusionCountBit();
    Submit();
  }
  Core().EndQuery(&query);
  EXPECT_EQ((Read<std::array<u64, 8>>(query)), (std::array<u64, 8>{}));
}

TEST_P(QueriesTest, AQueryDestroyedWhileActiveStopsCounting) {
  const QueryDesc desc{QueryType::Occlusion, 0};
  CreateQueryArgs args{&desc, 0, nullptr};
  ASSERT_EQ(Core().CreateQuery(args), HResult::Ok);
  Core().BeginQuery(args.query);
  EXPECT_EQ(Hwl().ActiveOcclusionQueries(), 1u);
  Core().DestroyQuery(args.query);
  EXPECT_EQ(Hwl().ActiveOcclusionQueries(), 0u);
  EXPECT_FALSE(Core().MainStream().RequiredModes().Has(StreamMode::Queries));
  EXPECT_EQ(Hwl().QueryBeginRoom().entries, 0u);
}

QOR_ON_EACH_CHIP(QueriesTest);

}  // namespace
}  // namespace qor
