// The profiler on the software GPU: the counters that a session reads equal what the GPU counted for the same work.
#include "driver/profiler/profiler.h"

#include <unistd.h>

#include <map>
#include <ranges>
#include <span>
#include <string>

#include "driver/device/extension_operations.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "host/kernel/chip_profile.h"
#include "platform/posix/testing.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"

namespace qor::test {
namespace {

using enum ProfilerCommand;
using enum ProfilerResult;
using Sequence = HwlProfilerSession::Sequence;

// The events that the software GPU counts.
constexpr u32 kCommandBlock = 2, kShaderBlock = 13, kMemoryBlock = 22;
constexpr u32 kDispatches = 1, kThreadGroups = 1, kThreads = 2;
constexpr u32 kAll = HwlCounter::kAllInstances;
constexpr u32 kGroupThreads = 64;
constexpr u32 kCopyData = 0x40, kWriteData = 0x37, kEventWrite = 0x46, kOldMoveData = 0x41, kMoveData = 0x50,
              kSurfaceSync = 0x43;

// The counters' global control, on the older layout and the newer.
u32 CounterControlReg(bool olderLayout) { return olderLayout ? 0x21FF : 0xD808; }

// The values that the buffer's register writes give one register, in their order.
std::vector<u32> WritesTo(const DecodedBuffer& buffer, u32 reg) {
  static const std::map<u32, u32> kSpaces = {{0x68, 0x2000}, {0x79, 0xC000}};
  std::vector<u32> values;
  for (const Packet& packet : buffer.packets) {
    if (!kSpaces.contains(packet.opcode) || packet.body.empty()) continue;
    for (u32 i = 1; i < packet.body.size(); ++i) {
      if (kSpaces.at(packet.opcode) + packet.body[0] + i - 1 == reg) values.push_back(packet.body[i]);
    }
  }
  return values;
}

size_t FirstIndex(const DecodedBuffer& buffer, auto predicate) {
  return size_t(std::ranges::find_if(buffer.packets, predicate) - buffer.packets.begin());
}

// "110:0" names its tests 110_0.
std::string FamilyName(const testing::TestParamInfo<const char*>& info) {
  return std::string(info.param).replace(3, 1, "_");
}

class ProfilerTest : public testing::TestWithParam<const char*>, public HwlDriver {
 public:
  ProfilerTest() : HwlDriver(*host::FindChipProfile(GetParam())) {
    // The profiler takes a name that only one process may hold: this process's tests keep to a session of their own.
    platform::testing::SetNamedObjectSession("profiler-test-" + std::to_string(getpid()) + "-");
  }

  void SetUp() override {
    Settings().profilerEnable = true;
    Settings().compileLayeredShaders = true;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    GetProfilerObjectArgs args{};
    void* const answer = Hwl().GetProfilerObject(args);
    ASSERT_EQ(answer, args.object);
    profiler = u64(reinterpret_cast<uintptr_t>(args.object));
    ASSERT_NE(profiler, 0u);
    shader = CreateShaderObject(Core(), StageCode::Compute, {.il = il});
    ASSERT_TRUE(shader);
    instance = static_cast<HwlComputeShader&>(*shader).GetDefaultInstance();
    ASSERT_TRUE(instance);
  }
  void TearDown() override { shader.reset(); }

  ProfilerResult Send(u64 handle, ProfilerCommand command, std::initializer_list<u32> args = {}) {
    request = {};
    u32 i = 0;
    for (const u32 arg : args) request.SetArg(i++, arg);
    return ExecuteProfilerCommand(handle, u32(command), request);
  }
  u64 NewSession() {
    EXPECT_EQ(Send(profiler, CreateSession), Done);
    return request.Handle(0);
  }
  u64 Add(u64 session, u32 block, u32 instance, u32 event) {
    EXPECT_EQ(Send(session, AddCounter, {block, instance, event}), Done) << block << " " << event;
    return request.Handle(2);
  }
  u64 Value(u64 counter) {
    EXPECT_EQ(Send(counter, CounterGetValue), Done);
    return request.Handle(0);
  }
  HwlProfilerSession& Of(u64 session) { return *reinterpret_cast<HwlProfilerSession*>(uintptr_t(session)); }
  const CounterBlock& Block(u64 session, u32 block) { return Of(session).Table().Block(block); }

  void Dispatch(u32 x, u32 y) {
    instance->Bind();
    Hwl().Commands().Dispatch(x, y, 1);
  }

  // Waits for the results of a stopped session.
  void WaitFor(u64 session) {
    ASSERT_EQ(Send(session, Poll, {1000}), Done);
    ASSERT_EQ(request.Arg(1), 1u);
  }

  const std::vector<u32> il = ComputeShaderIl();
  u64 profiler = 0;
  Owned<ShaderObject> shader;
  ComputeInstance* instance = nullptr;
  ProfilerRequest request{};
};

TEST_P(ProfilerTest, CountersEqualWhatTheGpuCountedAcrossFlushes) {
  for (const bool singleSample : {false, true}) {
    const u64 session = NewSession();
    ASSERT_EQ(Send(session, SetOption, {0, singleSample}), Done);
    const u64 dispatches = Add(session, kCommandBlock, 0, kDispatches);
    const u64 groups = Add(session, kShaderBlock, kAll, kThreadGroups);
    const u64 threads = Add(session, kShaderBlock, kAll, kThreads);
    // One counter on each instance: together they see every group.
    std::vector<u64> perInstance;
    for (u32 i = 0; i < Block(session, kShaderBlock).InstanceCount(); ++i) {
      perInstance.push_back(Add(session, kShaderBlock, i, kThreadGroups));
    }
    ASSERT_EQ(Send(session, Finalize), Done);
    ASSERT_EQ(Send(session, Start), Done);
    Dispatch(5, 1);
    Submit();
    Dispatch(3, 2);
    Submit();
    Dispatch(7, 1);
    ASSERT_EQ(Send(session, End), Done);
    WaitFor(session);

    EXPECT_EQ(Value(dispatches), 3u) << singleSample;
    EXPECT_EQ(Value(groups), 18u) << singleSample;
    EXPECT_EQ(Value(threads), 18u * kGroupThreads) << singleSample;
    u64 sum = 0;
    for (const u64 counter : perInstance) sum += Value(counter);
    EXPECT_EQ(sum, 18u) << singleSample;
    EXPECT_GE(Send(session, GetCommandBufferCount), Done);
    EXPECT_GE(request.Arg(0), 2u);

    // A second sample starts from zero.
    ASSERT_EQ(Send(session, Start), Done);
    Dispatch(2, 1);
    ASSERT_EQ(Send(session, End), Done);
    WaitFor(session);
    EXPECT_EQ(Value(groups), 2u) << singleSample;
    EXPECT_EQ(Send(session, Destroy), Done);
  }
}

// Every sequence fits in what Finalize reserved for it, whatever blocks the counters are on.
TEST_P(ProfilerTest, NoSequenceWritesMoreThanItsRoom) {
  const u64 session = NewSession();
  ASSERT_EQ(Send(session, SetOption, {1, 1}), Done);  // the extra cache flush
  const CounterBlockTable& table = Of(session).Table();
  for (u32 block = 0; block < table.BlockCount(); ++block) {
    if (!table.Block(block).IsPresent() || table.Block(block).InstanceCount() > kMaxBlockInstances) continue;
    Add(session, block, kAll, 0);
    if (table.Block(block).slotCount > 1) Add(session, block, 0, 1);
  }
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  for (u32 i = 0; i < 3; ++i) {
    Dispatch(4, 1);
    Submit();
  }
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);
  for (const Sequence sequence :
       {Sequence::BeginHook, Sequence::EndRoom, Sequence::Pause, Sequence::BeginSample, Sequence::EndSample}) {
    EXPECT_GT(Of(session).Written(sequence), 0u) << u32(sequence);
    EXPECT_LE(Of(session).Written(sequence), Of(session).Reserved(sequence).dwords) << u32(sequence);
  }
  EXPECT_EQ(Send(session, Destroy), Done);
}

// A session that skips the per-buffer sequences still flushes the caches where a buffer's kind of work ends, in room
// that the buffer keeps for it.
TEST_P(ProfilerTest, ThePauseHookHasItsRoomWhateverTheSessionSkips) {
  for (const bool skips : {false, true}) {
    const u64 session = NewSession();
    ASSERT_EQ(Send(session, SetOption, {2, skips}), Done);
    Add(session, kShaderBlock, kAll, kThreadGroups);
    ASSERT_EQ(Send(session, Finalize), Done);
    ASSERT_EQ(Send(session, Start), Done);
    const u32 kept = Hwl().MainStream().ClosingRoom(StreamMode::Profiler).dwords[u32(SubStream::Main)];
    for (u32 i = 0; i < 2; ++i) {
      Dispatch(1, 1);
      Submit();
    }
    ASSERT_EQ(Send(session, End), Done);
    WaitFor(session);
    EXPECT_GT(Of(session).Written(Sequence::Pause), 0u) << skips;
    EXPECT_LE(Of(session).Written(Sequence::Pause), kept) << skips;
    EXPECT_EQ(Send(session, Destroy), Done);
  }
}

// Wherever the open buffer ends, a sample begins wholly in one buffer: a buffer that is flushed on the way holds
// nothing of it, and the buffer it begins in holds its start of the results, which no hook writes.
TEST_P(ProfilerTest, ASampleBeginsInOneBufferWhateverRoomIsLeft) {
  const auto startsResults = [](const DecodedBuffer& buffer) {
    return std::ranges::any_of(buffer.packets, [](const Packet& packet) {
      constexpr u32 kDataFrom = 3;  // after the control word and the address
      return packet.opcode == kWriteData && packet.body.size() > kDataFrom &&
             std::ranges::all_of(packet.body | std::views::drop(kDataFrom), [](u32 word) { return word == ~0u; });
    });
  };
  const u64 session = NewSession();
  const u64 dispatches = Add(session, kCommandBlock, 0, kDispatches);
  Add(session, kShaderBlock, kAll, kThreadGroups);
  ASSERT_EQ(Send(session, Finalize), Done);
  HwlCmdBuffer& stream = Hwl().Commands();
  const u32 sample = Of(session).Reserved(Sequence::BeginSample).dwords;
  const u32 end = Of(session).Reserved(Sequence::EndRoom).dwords;
  for (u32 left = sample; left <= sample + end + 2; ++left) {
    SCOPED_TRACE(left);
    stream.Flush(FlushReason::Application);
    {
      const ModeScope noMode(stream);
      const u32 padding = stream.FreeDwords() - left;
      stream.WritePadding(stream.GetSpace(padding));
      stream.Advance(padding);
    }
    const size_t before = buffers.size();
    ASSERT_EQ(Send(session, Start), Done);
    const size_t flushed = buffers.size();
    for (size_t i = before; i < flushed; ++i) ASSERT_FALSE(startsResults(buffers[i]));
    Dispatch(2, 1);
    ASSERT_EQ(Send(session, End), Done);
    WaitFor(session);
    ASSERT_GT(buffers.size(), flushed);
    EXPECT_TRUE(startsResults(buffers[flushed]));
    EXPECT_EQ(Value(dispatches), 1u);
  }
  EXPECT_EQ(Send(session, Destroy), Done);
}

// Each counter's values are read to its own place, so that removing one leaves the others right.
TEST_P(ProfilerTest, ARemovedCounterLeavesTheOthersTheirResults) {
  const u64 session = NewSession();
  // A new counter goes behind the first, so the one removed lies between the other two.
  const u64 groups = Add(session, kShaderBlock, kAll, kThreadGroups);
  const u64 threads = Add(session, kShaderBlock, kAll, kThreads);
  const u64 removed = Add(session, kCommandBlock, 0, kDispatches);
  ASSERT_EQ(Send(session, Finalize), Done);
  request.SetHandle(0, removed);
  ASSERT_EQ(ExecuteProfilerCommand(session, u32(ProfilerCommand::DestroyCounter), request), Done);
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(6, 1);
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);
  EXPECT_EQ(Value(groups), 6u);
  EXPECT_EQ(Value(threads), 6u * kGroupThreads);
  EXPECT_EQ(Send(session, Destroy), Done);
}

// The two counters of a unit of block 1 share its select word, which each programming of the counters builds anew:
// a counter that has gone leaves neither its event nor its enable behind.
TEST_P(ProfilerTest, TheUnitsOfBlock1SelectOnlyTheirCountersEvents) {
  constexpr u32 kUnits1Block = 1;
  const u64 session = NewSession();
  if (Block(session, kUnits1Block).units == 0) GTEST_SKIP() << "the family has no block 1";
  const u32 select = Block(session, kUnits1Block).slots[0].select;
  const u64 first = Add(session, kUnits1Block, 0, 5);
  Add(session, kUnits1Block, 0, 7);
  ASSERT_EQ(Send(session, Finalize), Done);
  const auto lastSelect = [&] {
    std::optional<u32> word;
    for (const Packet& packet : Submit().packets) {
      if (packet.opcode == kCopyData && packet.body.size() > 3 && packet.body[3] == select) word = packet.body[1];
    }
    return word;
  };
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(1, 1);
  EXPECT_EQ(lastSelect(), 7u << 10 | 1u << 8 | 5u << 2 | 1u);
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);

  request = {};
  request.SetHandle(0, first);
  ASSERT_EQ(ExecuteProfilerCommand(session, u32(DestroyCounter), request), Done);
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(1, 1);
  EXPECT_EQ(lastSelect(), 7u << 10 | 1u << 8);
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);
  EXPECT_EQ(Send(session, Destroy), Done);
}

TEST_P(ProfilerTest, SessionsFollowTheirStates) {
  const u64 session = NewSession();
  const u64 groups = Add(session, kShaderBlock, kAll, kThreadGroups);
  EXPECT_EQ(Send(session, Start), Locked) << "not final yet";
  EXPECT_EQ(Send(groups, CounterGetValue), Done);
  EXPECT_EQ(request.Handle(0), ~u64{0}) << "never stopped";
  ASSERT_EQ(Send(session, Finalize), Done);
  EXPECT_EQ(Send(session, Finalize), Locked);
  EXPECT_EQ(Send(session, AddCounter, {kShaderBlock, kAll, kThreads}), Locked);
  EXPECT_EQ(request.Handle(2), 0u);
  EXPECT_EQ(Send(session, Poll, {0}), Done);
  EXPECT_EQ(request.Arg(1), 0u) << "not stopped";
  ASSERT_EQ(Send(session, Start), Done);
  EXPECT_EQ(Send(session, Start), Running);
  EXPECT_EQ(Send(session, Poll, {5}), Done);
  EXPECT_EQ(request.Arg(1), 0u) << "running";
  EXPECT_EQ(Send(session, End), Done);
  EXPECT_EQ(Send(session, End), Done) << "ending twice changes nothing";
  EXPECT_EQ(Send(session, Destroy), Done);
  EXPECT_EQ(Send(profiler, Command5), Unavailable);
  EXPECT_EQ(Send(profiler, ProfilerCommand(99)), Invalid);
}

// One process at a time: a session that finds the name taken does not start.
TEST_P(ProfilerTest, AnotherProcessThatProfilesKeepsTheSessionFromStarting) {
  const u64 session = NewSession();
  ASSERT_EQ(Send(session, Finalize), Done);
  {
    platform::NamedMutex other;
    ASSERT_EQ(other.Create(HwlProfiler::kProcessLockName), platform::NamedMutex::Outcome::Created);
    EXPECT_EQ(Send(session, Start), Unavailable);
    EXPECT_EQ(Send(session, End), Done);
  }
  EXPECT_EQ(Send(session, Start), Done);
  EXPECT_EQ(Send(session, Destroy), Done);
}

// Destroying a running session, or a start that fails, leaves the device as a session never ran.
TEST_P(ProfilerTest, FailedStartAndDestroyWhileRunningGiveBackWhatTheyTook) {
  const bool profilesBlits = Hwl().ProfilesBlits();
  const StreamRoom begin = Hwl().QueryBeginRoom();
  const StreamRoom end = Hwl().MainStream().ClosingRoom(StreamMode::Queries);
  const auto unchanged = [&] {
    EXPECT_EQ(Hwl().ProfilesBlits(), profilesBlits);
    EXPECT_EQ(Hwl().QueryBeginRoom().dwords, begin.dwords);
    EXPECT_EQ(Hwl().MainStream().ClosingRoom(StreamMode::Queries).dwords, end.dwords);
    EXPECT_EQ(Hwl().ActiveProfilingSession(), nullptr);
  };

  const u64 session = NewSession();
  ASSERT_EQ(Send(session, SetOption, {2, !profilesBlits}), Done);
  Add(session, kShaderBlock, kAll, kThreadGroups);
  ASSERT_EQ(Send(session, Finalize), Done);
  kernel.FailAllocation(1);
  EXPECT_EQ(Send(session, Start), OutOfMemory);
  kernel.FailAllocation(0);
  unchanged();

  ASSERT_EQ(Send(session, Start), Done);
  EXPECT_EQ(Hwl().ProfilesBlits(), !profilesBlits);
  Dispatch(1, 1);
  EXPECT_EQ(Send(session, Destroy), Done);
  unchanged();
  Submit();
}

// The device goes with the session still running: its last command buffer is ended, and no hook outlives it.
TEST_P(ProfilerTest, ADeviceMayGoWhileASessionRuns) {
  const u64 session = NewSession();
  Add(session, kShaderBlock, kAll, kThreadGroups);
  EXPECT_NE(Send(session, CreateTraceObject, {0, 0}), Invalid);
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(1, 1);
  shader.reset();
  DestroyDevice();
  platform::NamedMutex other;
  EXPECT_EQ(other.Create(HwlProfiler::kProcessLockName), platform::NamedMutex::Outcome::Created)
      << "the name is free again";
}

TEST_P(ProfilerTest, CountersFitTheirBlocks) {
  const u64 session = NewSession();
  const CounterBlock& shaderBlock = Block(session, kShaderBlock);
  for (u32 slot = 0; slot < shaderBlock.slotCount; ++slot) Add(session, kShaderBlock, kAll, slot);
  EXPECT_EQ(Send(session, AddCounter, {kShaderBlock, kAll, 0}), NothingFree);
  EXPECT_EQ(Send(session, AddCounter, {kShaderBlock, 0, 0}), NothingFree);
  EXPECT_EQ(Send(session, AddCounter, {kShaderBlock, shaderBlock.InstanceCount(), 0}), Invalid);
  EXPECT_EQ(Send(session, AddCounter, {kCommandBlock, 0, shaderBlock.eventCount + 100}), Invalid);
  EXPECT_EQ(Send(session, AddCounter, {28, 0, 0}), Invalid);
  EXPECT_EQ(Send(session, Destroy), Done);

  CounterBlockInfo info{};
  request = {};
  request.SetArg(1, kMemoryBlock);
  request.SetHandle(1, &info);
  ASSERT_EQ(ExecuteProfilerCommand(profiler, u32(GetBlockInfo), request), Done);
  EXPECT_EQ(info.resultBytes, 4u);
  EXPECT_EQ(info.counterCount, 4u);
  request.SetArg(1, Settings().oldPacketSet ? 23 : 28);
  EXPECT_EQ(ExecuteProfilerCommand(profiler, u32(GetBlockInfo), request), Invalid);
  request.SetHandle(1, u64{0});
  EXPECT_EQ(ExecuteProfilerCommand(profiler, u32(GetBlockInfo), request), Invalid);
}

// The slot table has room for 48 instances of a block; a block with more takes no counter.
TEST_P(ProfilerTest, ABlockWithMoreInstancesThanTheTableHoldsTakesNoCounter) {
  Settings().maxActiveUnitsPerArray = 30;
  const u64 session = NewSession();
  ASSERT_GT(Block(session, kShaderBlock).InstanceCount(), kMaxBlockInstances);
  EXPECT_EQ(Send(session, AddCounter, {kShaderBlock, 47, 0}), Invalid);
  EXPECT_EQ(Send(session, AddCounter, {kShaderBlock, kAll, 0}), Invalid);
  EXPECT_EQ(Send(session, Destroy), Done);
}

// A buffer that begins while the session samples each buffer first flushes the caches, and only then copies what the
// last buffer counted.
TEST_P(ProfilerTest, TheLastBuffersResultsAreCopiedAfterTheNextBuffersCacheFlush) {
  const u64 session = NewSession();
  const u64 groups = Add(session, kShaderBlock, kAll, kThreadGroups);
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(2, 1);
  Submit();
  Dispatch(3, 1);
  const DecodedBuffer second = Submit();
  constexpr u32 kPreludeWaits = 0x287FC3, kSample = 27;
  const size_t prelude = FirstIndex(second, [](const Packet& packet) {
    return packet.opcode == kSurfaceSync && !packet.body.empty() && (packet.body[0] & 0xFFFFFF) == kPreludeWaits;
  });
  const size_t sample = FirstIndex(second, [](const Packet& packet) {
    return packet.opcode == kEventWrite && !packet.body.empty() && (packet.body[0] & 0x3F) == kSample;
  });
  ASSERT_LT(prelude, sample);
  const auto hook = std::span(second.packets).subspan(prelude, sample - prelude);
  EXPECT_EQ(std::ranges::count_if(
                hook, [](const Packet& packet) { return packet.opcode == kMoveData || packet.opcode == kOldMoveData; }),
            2)
      << "the copies of the begin and end results";
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);
  EXPECT_EQ(Value(groups), 5u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

INSTANTIATE_TEST_SUITE_P(Families, ProfilerTest, testing::Values("110:0", "120:20"), FamilyName);

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

class ThreadTraceTest : public ProfilerTest {
 public:
  u64 NewTrace(u64 session, u32 engine = 0) {
    EXPECT_EQ(Send(session, CreateTraceObject, {engine, 0}), Done);
    return request.Handle(1);
  }
  u32 ReadyCount(u64 trace) {
    EXPECT_EQ(Send(trace, TraceReadyCount), Done);
    return request.Arg(0);
  }
  ProfilerResult Map(u64 trace, u32 index, ThreadTraceMapping& mapping) {
    request = {};
    request.SetArg(0, index);
    request.SetHandle(1, &mapping);
    return ExecuteProfilerCommand(trace, u32(TraceMap), request);
  }
};

TEST_P(ThreadTraceTest, OneTraceForEachEngine) {
  const u64 session = NewSession();
  const u32 engines = Settings().engineCount;
  const u64 first = NewTrace(session);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Send(session, CreateTraceObject, {0, 0}), NothingFree);
  EXPECT_EQ(Send(session, CreateTraceObject, {engines, 0}), Invalid);
  EXPECT_EQ(Send(session, CreateTraceObject, {0, 1}), Settings().oldPacketSet ? NotSupported : Done)
      << "streaming counters on the newer layout";
  EXPECT_EQ(Send(session, CreateTraceObject, {0, 2}), Invalid);
  // A handle that is no trace of the session changes nothing; the trace's own frees its engine.
  request.SetHandle(0, u64{0x1234});
  EXPECT_EQ(ExecuteProfilerCommand(session, u32(DestroyTraceObject), request), Done);
  EXPECT_EQ(Send(session, CreateTraceObject, {0, 0}), NothingFree);
  request.SetHandle(0, first);
  EXPECT_EQ(ExecuteProfilerCommand(session, u32(DestroyTraceObject), request), Done);
  EXPECT_NE(NewTrace(session), 0u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

TEST_P(ThreadTraceTest, TakesOptionsAndParametersInRange) {
  const u64 session = NewSession();
  const u64 trace = NewTrace(session);
  struct Case {
    ProfilerCommand command;
    u32 index, value;
    ProfilerResult result;
  };
  const Case cases[] = {
      {TraceSetOption, 0, 0x8000000, Invalid},
      {TraceSetOption, 0, 0x12345, Done},
      {TraceSetOption, 1, 0, Invalid},
      {TraceSetOption, 1, 33, Invalid},
      {TraceSetOption, 1, 2, Done},
      {TraceSetOption, 3, 0, Invalid},
      {ThreadTraceSetParameter, 0, 0x10000, Invalid},
      {ThreadTraceSetParameter, 1, 256, Invalid},
      {ThreadTraceSetParameter, 2, Settings().arraysPerEngine, Invalid},
      {ThreadTraceSetParameter, 3, Settings().maxActiveUnitsPerArray, Invalid},
      {ThreadTraceSetParameter, 7, 3, Invalid},
      {ThreadTraceSetParameter, 9, 128, Invalid},
      {ThreadTraceSetParameter, 9, 127, Done},
      {ThreadTraceSetParameter, 12, 0, Invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(trace, c.command, {c.index, c.value}), c.result) << c.index;
  EXPECT_EQ(Send(trace, ThreadTraceCreateCounter, {Block(session, kShaderBlock).eventCount}), Invalid);
  EXPECT_EQ(Send(trace, ThreadTraceCreateCounter, {3}), Done);
  const u64 counter = request.Handle(1);
  EXPECT_EQ(Send(counter, ThreadTraceCounterGetValue), Done);
  EXPECT_EQ(request.Arg(0), ~0u) << "not final yet";
  ASSERT_EQ(Send(session, Finalize), Done);
  EXPECT_EQ(Send(trace, TraceSetOption, {2, 1}), Locked);
  EXPECT_EQ(Send(counter, ThreadTraceCounterGetValue), Done);
  EXPECT_EQ(request.Arg(0), 0u) << "the first slot";
  EXPECT_EQ(Send(session, Destroy), Done);
}

// The buffers finish at the sample's end, and a client maps and frees them once the marker has landed.
TEST_P(ThreadTraceTest, ABufferIsMappedOnceTheSampleHasEnded) {
  const u64 session = NewSession();
  const u64 trace = NewTrace(session);
  ASSERT_EQ(Send(trace, TraceSetOption, {0, 0x12345}), Done);
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  EXPECT_EQ(Send(session, InsertTraceMarker, {1, 5}), Invalid);
  EXPECT_EQ(Send(session, InsertTraceMarker, {0, 0x77}), Done);
  Dispatch(2, 1);
  ThreadTraceMapping mapping{};
  EXPECT_EQ(Map(trace, 0, mapping), Unavailable) << "still running";
  ASSERT_EQ(Send(session, End), Done);
  EXPECT_EQ(Send(session, InsertTraceMarker, {0, 0x77}), Unavailable);
  WaitFor(session);
  const DecodedBuffer& ended = buffers.back();
  EXPECT_EQ(ended.registers.at(Settings().oldPacketSet ? 0x238B : 0xC343), 0x77u);

  EXPECT_EQ(ReadyCount(trace), 1u);
  ASSERT_EQ(Map(trace, 0, mapping), Done);
  EXPECT_EQ(mapping.bufferBytes, 0x12000u);
  ASSERT_NE(mapping.data, nullptr);
  EXPECT_EQ(Map(trace, 0, mapping), Invalid) << "mapped already";
  EXPECT_EQ(Map(trace, 1, mapping), Invalid) << "no such buffer";
  // The base register names the buffer itself, at its address in 4 KB pages.
  if (Settings().oldPacketSet) {
    const u32 base = ended.registers.at(0x2380);
    *static_cast<u32*>(const_cast<void*>(mapping.data)) = 0x5EED;
    EXPECT_EQ(Read(u64{base} << 12, 1), std::vector<u32>{0x5EED});
  }
  EXPECT_EQ(Send(trace, TraceUnmap, {0}), Done);
  EXPECT_EQ(ReadyCount(trace), 0u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

// A buffer that the client has mapped stays the client's through the next sample, which records into another one; it
// goes back to the ring when it is unmapped.
TEST_P(ThreadTraceTest, AMappedBufferIsLeftOutOfTheNextSample) {
  const u64 session = NewSession();
  const u64 trace = NewTrace(session);
  ASSERT_EQ(Send(trace, TraceSetOption, {1, 2}), Done);
  ASSERT_EQ(Send(session, Finalize), Done);
  ThreadTraceMapping mapping{};
  for (u32 sample = 0; sample < 2; ++sample) {
    ASSERT_EQ(Send(session, Start), Done);
    Dispatch(1, 1);
    ASSERT_EQ(Send(session, End), Done);
    WaitFor(session);
    if (sample == 0) {
      ASSERT_EQ(Map(trace, 0, mapping), Done);
    }
  }
  EXPECT_EQ(Map(trace, 0, mapping), Invalid) << "still mapped";
  EXPECT_EQ(ReadyCount(trace), 2u) << "the mapped one and the one that the second sample filled";
  EXPECT_EQ(Send(trace, TraceUnmap, {0}), Done);
  EXPECT_EQ(ReadyCount(trace), 1u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

// With two buffers and a restart at each command buffer, the trace moves on until no buffer is free.
TEST_P(ThreadTraceTest, ARestartTakesTheNextFreeBuffer) {
  const u64 session = NewSession();
  const u64 trace = NewTrace(session);
  ASSERT_EQ(Send(trace, TraceSetOption, {1, 2}), Done);
  ASSERT_EQ(Send(trace, TraceSetOption, {2, 1}), Done);
  ASSERT_EQ(Send(trace, ThreadTraceCreateCounter, {1}), Done);
  Add(session, kShaderBlock, kAll, kThreadGroups);
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  for (u32 i = 0; i < 3; ++i) {
    Dispatch(1, 1);
    Submit();
  }
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);
  EXPECT_EQ(ReadyCount(trace), 2u);
  for (const Sequence sequence : {Sequence::BeginHook, Sequence::EndRoom, Sequence::BeginSample, Sequence::EndSample}) {
    EXPECT_LE(Of(session).Written(sequence), Of(session).Reserved(sequence).dwords) << u32(sequence);
  }
  EXPECT_EQ(Send(session, Destroy), Done);
}

// When the client holds every buffer of a trace, a sample still starts; the trace records nothing in it, and records
// again once a buffer is given back.
TEST_P(ThreadTraceTest, ATraceWhoseBuffersAreAllMappedSitsOutTheSample) {
  const u64 session = NewSession();
  const u64 trace = NewTrace(session);
  ASSERT_EQ(Send(session, Finalize), Done);
  const auto sample = [&] {
    ASSERT_EQ(Send(session, Start), Done);
    Dispatch(1, 1);
    ASSERT_EQ(Send(session, End), Done);
    WaitFor(session);
  };
  sample();
  ThreadTraceMapping mapping{};
  ASSERT_EQ(Map(trace, 0, mapping), Done);
  sample();
  EXPECT_EQ(ReadyCount(trace), 1u) << "only the mapped one";
  EXPECT_EQ(Map(trace, 0, mapping), Invalid) << "still mapped";
  EXPECT_EQ(Send(trace, TraceUnmap, {0}), Done);
  EXPECT_EQ(ReadyCount(trace), 0u);
  sample();
  EXPECT_EQ(ReadyCount(trace), 1u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

INSTANTIATE_TEST_SUITE_P(Families, ThreadTraceTest, testing::Values("110:0", "120:20"), FamilyName);

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// Only the newer layout streams counters.
class StreamingTest : public ProfilerTest {
 public:
  u64 NewStreaming(u64 session) {
    EXPECT_EQ(Send(session, CreateTraceObject, {0, 1}), Done);
    return request.Handle(1);
  }
  u64 AddStreaming(u64 streaming, u32 block, u32 instance, u32 event) {
    EXPECT_EQ(Send(streaming, StreamingCreateCounter, {block, instance, event}), Done) << block;
    return request.Handle(2);
  }
  u32 Position(u64 counter) {
    EXPECT_EQ(Send(counter, StreamingCounterGetValue), Done);
    return request.Arg(0);
  }
};

TEST_P(StreamingTest, ASingleGlobalCounterTakesTwoLines) {
  const u64 session = NewSession();
  const u64 streaming = NewStreaming(session);
  EXPECT_EQ(Send(session, CreateTraceObject, {0, 1}), NothingFree) << "one a session";
  const u64 counter = AddStreaming(streaming, 3, 0, 1);
  EXPECT_EQ(Send(streaming, StreamingSampleSize), Done);
  EXPECT_EQ(request.Arg(0), 0u) << "not final yet";
  ASSERT_EQ(Send(session, Finalize), Done);
  EXPECT_EQ(Send(streaming, StreamingSampleSize), Done);
  EXPECT_EQ(request.Arg(0), 64u);
  EXPECT_EQ(Position(counter), 4u) << "behind the four reserved entries";
  EXPECT_EQ(Send(session, Destroy), Done);
}

TEST_P(StreamingTest, CountersOfOneSlotShareItsGroup) {
  const u64 session = NewSession();
  const u64 streaming = NewStreaming(session);
  EXPECT_EQ(Send(streaming, StreamingSetParameter, {1, 0}), NotSupported);
  EXPECT_EQ(Send(streaming, TraceSetOption, {0, 0x8000000}), Invalid);
  // Block 4 is laid out by engine; its slots stream one counter each (kind 4).
  const u64 first = AddStreaming(streaming, 4, 0, 1);
  // A counter of all the instances takes its slot on each, but has no segment to be placed in.
  const u64 everywhere = AddStreaming(streaming, 4, kAll, 1);
  EXPECT_EQ(Send(streaming, StreamingCreateCounter, {2, 0, 1}), Invalid) << "block 2 does not stream";
  // Block 5 (kind 6) takes two counters in one slot.
  const u64 a = AddStreaming(streaming, 5, 0, 1);
  const u64 b = AddStreaming(streaming, 5, 0, 2);
  ASSERT_EQ(Send(session, Finalize), Done);
  // Engine 0's segment follows the global one's two lines. Its even entries fill the even lines from its start, its odd
  // ones the odd lines: sub-index 1 of the shared slot is the first odd entry.
  EXPECT_EQ(Position(first), 32u);
  EXPECT_EQ(Position(a), 33u);
  EXPECT_EQ(Position(b), 48u);
  EXPECT_EQ(Position(everywhere), 0u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

TEST_P(StreamingTest, ARingIsMappedAfterTheSample) {
  const u64 session = NewSession();
  const u64 streaming = NewStreaming(session);
  AddStreaming(streaming, 3, 0, 1);
  Add(session, kShaderBlock, kAll, kThreadGroups);
  ASSERT_EQ(Send(streaming, TraceSetOption, {1, 2}), Done);
  ASSERT_EQ(Send(streaming, TraceSetOption, {2, 1}), Done);
  ASSERT_EQ(Send(streaming, StreamingSetParameter, {0, 100}), Done);
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(1, 1);
  // The sample interval is kept in steps of 32, in the upper half of the control register.
  constexpr u32 kStreamingControl = 0xDC80;
  const DecodedBuffer first = Submit();
  const auto control = std::ranges::find_if(first.packets, [](const Packet& packet) {
    return packet.opcode == kCopyData && packet.body.size() > 3 && packet.body[3] == kStreamingControl;
  });
  ASSERT_NE(control, first.packets.end());
  EXPECT_EQ(control->body[1] >> 16, 96u);
  Dispatch(1, 1);
  ASSERT_EQ(Send(session, End), Done);
  WaitFor(session);
  EXPECT_EQ(Send(streaming, TraceReadyCount), Done);
  EXPECT_EQ(request.Arg(0), 2u);
  StreamingMapping mapping{};
  request = {};
  request.SetHandle(1, &mapping);
  ASSERT_EQ(ExecuteProfilerCommand(streaming, u32(TraceMap), request), Done);
  EXPECT_NE(mapping.data, nullptr);
  EXPECT_EQ(Send(streaming, TraceUnmap, {40}), Done) << "an index of no buffer is ignored";
  EXPECT_EQ(Send(streaming, TraceUnmap, {0}), Done);
  EXPECT_EQ(Send(streaming, TraceReadyCount), Done);
  EXPECT_EQ(request.Arg(0), 1u);
  for (const Sequence sequence : {Sequence::BeginHook, Sequence::EndRoom, Sequence::BeginSample, Sequence::EndSample}) {
    EXPECT_LE(Of(session).Written(sequence), Of(session).Reserved(sequence).dwords) << u32(sequence);
  }
  // A streaming handle is no thread trace: command 14 leaves it until the session goes.
  request.SetHandle(0, streaming);
  EXPECT_EQ(ExecuteProfilerCommand(session, u32(DestroyTraceObject), request), Done);
  EXPECT_EQ(Send(streaming, TraceReadyCount), Done);
  EXPECT_EQ(Send(session, Destroy), Done);
}

// A session whose only counters stream runs them from its start to its end.
TEST_P(StreamingTest, ASessionThatOnlyStreamsStartsItsCounters) {
  constexpr u32 kStreamingRunning = 16, kStreamingStopped = 32;
  const u64 session = NewSession();
  const u64 streaming = NewStreaming(session);
  AddStreaming(streaming, 3, 0, 1);
  ASSERT_EQ(Send(session, Finalize), Done);
  ASSERT_EQ(Send(session, Start), Done);
  Dispatch(1, 1);
  ASSERT_EQ(Send(session, End), Done);
  const DecodedBuffer sampled = Submit();
  const std::vector<u32> control = WritesTo(sampled, CounterControlReg(Settings().oldPacketSet));
  const auto running = std::ranges::find(control, kStreamingRunning);
  ASSERT_NE(running, control.end());
  EXPECT_NE(std::find(running, control.end(), kStreamingStopped), control.end());
  WaitFor(session);
  EXPECT_EQ(Send(streaming, TraceReadyCount), Done);
  EXPECT_EQ(request.Arg(0), 1u);
  EXPECT_EQ(Send(session, Destroy), Done);
}

INSTANTIATE_TEST_SUITE_P(Families, StreamingTest, testing::Values("120:20"), FamilyName);

}  // namespace
}  // namespace qor::test
