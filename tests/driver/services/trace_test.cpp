// Which events reach a trace, and in what form.
#include "driver/services/trace/trace.h"
#include "driver/services/trace/flush_reason.h"

#include "tests/driver/front/front_fixture.h"

namespace qor {
namespace {

using enum platform::TraceControl::Code;

constexpr u64 kChannel = u64{1} << 63;
constexpr u64 kCommandBuffers = 4;

struct Trace : FrontTest {
  void SetGate(const char* value) {
    os::SetRegistryText("KLV", "LogEvent", value);
    ASSERT_EQ(Open(), HResult::Ok);
  }
};

TEST_F(Trace, NeedsTheGateAndAControllerThatAsks) {
  const struct {
    const char* gate;
    platform::TraceControl control;
    FlushReason flushReason;
    size_t written;
  } kCases[] = {
      {"3", {Enable, 4, kCommandBuffers}, FlushReason::CommandsFull, 1},
      {"3", {CaptureState}, FlushReason::CommandsFull, 1},
      {"3", {Disable, 4, kCommandBuffers}, FlushReason::CommandsFull, 0},
      {"3", {Enable, 0, kCommandBuffers}, FlushReason::CommandsFull, 1},
      {"3", {Enable, 3, kCommandBuffers}, FlushReason::CommandsFull, 0},
      {"3", {Enable, 3, kCommandBuffers}, FlushReason::PoolExhausted, 1},
      {"3", {Enable, 4, 0}, FlushReason::CommandsFull, 0},
      {"3", {Enable, 4, kChannel, kChannel | kCommandBuffers}, FlushReason::CommandsFull, 1},
      {"3", {Enable, 4, kChannel, 8}, FlushReason::CommandsFull, 0},
      {"3", {Enable, 3, kCommandBuffers}, FlushReason::CpuWaits, 1},
      {"4", {Enable, 4, kCommandBuffers}, FlushReason::CommandsFull, 0},
  };
  for (const auto& c : kCases) {
    SetGate(c.gate);
    os::ControlTracing(c.control);
    TraceEvent(TraceId::CmdBufferFlush, 0, 0, c.flushReason);
    EXPECT_EQ(os::TakeTracedEvents().size(), c.written) << &c - kCases;
  }

  // Only the settings subkey has a say; without a value there the gate stays as it was.
  os::ClearRegistry();
  os::SetRegistryText("", "LogEvent", "3");
  ASSERT_EQ(Open(), HResult::Ok);
  TraceEvent(TraceId::CmdBufferFlush, 0, 0, FlushReason::CommandsFull);
  EXPECT_TRUE(os::TakeTracedEvents().empty());
}

// A flush also tells of itself in the debug output, as a trace that a controller takes.
TEST_F(Trace, AFlushWritesItsMessageWithItsEvent) {
  SetGate("3");
  for (const bool enabled : {true, false}) {
    os::ControlTracing({enabled ? Enable : Disable, 4, kChannel});
    testing::internal::CaptureStderr();
    TraceEvent(TraceId::CmdBufferFlush, 3, 1, FlushReason::PatchListFull);
    TraceEvent(TraceId::ShaderInstanceMgrMiss, 1, 2);
    TraceEvent(TraceId::VMWait, 0);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, enabled ? "Flush Command Buffer: CmdMgrType = 3, BufType = 1, Flush Reason = 2.\n"
                                "Virtual memory wait - reason 0\n"
                              : "");
    (void)os::TakeTracedEvents();
  }
  SetGate("0");
}

TEST_F(Trace, WritesEachFieldAtItsWidth) {
  SetGate("3");
  os::ControlTracing({Enable, 4, kChannel});
  TraceEvent(TraceId(29), 1);
  TraceEvent(TraceId::ShaderInstanceMgrHit, 0xFF00000001, 0x0900000002, 3);
  const std::vector<os::TracedEvent> events = os::TakeTracedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].descriptor.id, 7112);
  EXPECT_EQ(events[0].descriptor.keyword, kChannel | 0x80);
  EXPECT_EQ(events[0].data, (std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0}));
  SetGate("0");
}

}  // namespace
}  // namespace qor
