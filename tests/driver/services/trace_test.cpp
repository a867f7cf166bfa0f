// Which events reach a trace, and in what form.
#include "driver/services/trace/trace.h"
#include "driver/services/trace/flush_reason.h"

#include "tests/driver/front/front_fixture.h"

namespace qor {
namespace {

using enum platform::TraceControl::Code;

// The top bit of an event's 64-bit keyword marks the channel; the low bits name the subject, and 4
// is the one that the manifest calls "Cb".
constexpr u64 kChannel = u64{1} << 63;
constexpr u64 kCommandBuffers = 4;

struct Trace : FrontTest {
  // The value is stored before Open because opening is what takes it up. A failed assertion in
  // here leaves only this helper, so the calling test still runs on.
  void SetGate(const char* value) {
    os::SetRegistryText("KLV", "LogEvent", value);
    ASSERT_EQ(Open(), HResult::Ok);
  }
};

TEST_F(Trace, NeedsTheGateAndAControllerThatAsks) {
  // The control holds the code, the level, the keywords of which one must match and the keywords
  // that must all match. A flush for CommandsFull needs level 4, while PoolExhausted and CpuWaits
  // already pass at 3; level 0 lets the event through as well. An any-mask of 0 selects nothing,
  // and an all-mask of 8 fails because the flush does not carry that bit. The CaptureState row
  // relies on the row before it: it changes nothing, so the earlier Enable still holds.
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
    // Taking the events also empties the list, so each row counts its own. The pointer difference
    // prints the index of the row that failed.
    EXPECT_EQ(os::TakeTracedEvents().size(), c.written) << &c - kCases;
  }

  // Only the settings subkey has a say; without a value there the gate stays as it was.
  os::ClearRegistry();
  // The last row left the gate at "4", which writes nothing, and its controller still enabled. A
  // "3" read from this wrong place would therefore show up as one event.
  os::SetRegistryText("", "LogEvent", "3");
  ASSERT_EQ(Open(), HResult::Ok);
  TraceEvent(TraceId::CmdBufferFlush, 0, 0, FlushReason::CommandsFull);
  EXPECT_TRUE(os::TakeTracedEvents().empty());
}

// A flush also tells of itself in the debug output, as a trace that a controller takes.
TEST_F(Trace, AFlushWritesItsMessageWithItsEvent) {
  SetGate("3");
  // The enabled round comes first, so the second also shows that Disable silences the messages.
  for (const bool enabled : {true, false}) {
    os::ControlTracing({enabled ? Enable : Disable, 4, kChannel});
    testing::internal::CaptureStderr();
    TraceEvent(TraceId::CmdBufferFlush, 3, 1, FlushReason::PatchListFull);
    // This event has no message, so the expected output goes straight from the flush to the memory
    // wait.
    TraceEvent(TraceId::ShaderInstanceMgrMiss, 1, 2);
    TraceEvent(TraceId::VMWait, 0);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, enabled ? "Flush Command Buffer: CmdMgrType = 3, BufType = 1, Flush Reason = 2.\n"
                                "Virtual memory wait - reason 0\n"
                              : "");
    (void)os::TakeTracedEvents();
  }
  // The gate outlives a reopening that finds no value, so it is closed by hand here to keep it
  // from leaking into later tests.
  SetGate("0");
}

TEST_F(Trace, WritesEachFieldAtItsWidth) {
  SetGate("3");
  os::ControlTracing({Enable, 4, kChannel});
  // The manifest has 29 events, so 29 is the first number past the last of them; it writes
  // nothing, and the list below holds the other event alone.
  TraceEvent(TraceId(29), 1);
  // The fields are 4, 8 and 4 bytes wide. The first value loses its 0xFF above bit 31, the second
  // keeps its 9 in the upper half, and the 16 bytes follow each other in little-endian order
  // without padding.
  TraceEvent(TraceId::ShaderInstanceMgrHit, 0xFF00000001, 0x0900000002, 3);
  const std::vector<os::TracedEvent> events = os::TakeTracedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].descriptor.id, 7112);
  EXPECT_EQ(events[0].descriptor.keyword, kChannel | 0x80);
  EXPECT_EQ(events[0].data, (std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0}));
  SetGate("0");
}

// A call whose values are not one for each field of its event writes nothing; the build refuses such a call by
// name, so only a write of its own reaches this.
TEST_F(Trace, WritesNothingForValuesThatAreNotOneForEachField) {
  SetGate("3");
  os::ControlTracing({Enable, 4, kChannel});
  // This event has five fields, so six values are one too many.
  trace_detail::Write(TraceId::MtBufferQueueStart, {1, 2, 3, 4, 5, 6});
  trace_detail::Write(TraceId::CmdBufferFlush, {});
  trace_detail::Write(TraceId::DeviceEndPresent, {1});
  EXPECT_TRUE(os::TakeTracedEvents().empty());
  // The exact number gets through, which shows that the gate and the controller were open and that
  // the counts alone stopped the three writes above.
  trace_detail::Write(TraceId::MtBufferQueueStart, {1, 2, 3, 4, 5});
  EXPECT_EQ(os::TakeTracedEvents().size(), 1u);
  SetGate("0");
}

// What the tools that read the events learn of them from the manifest that the library carries.
TEST_F(Trace, TheManifestNamesTheChannelTheKeywordsAndEveryEvent) {
  constexpr platform::Guid kProvider{0x915374C1, 0x54C3, 0x4AF9, {0x98, 0xA3, 0xBB, 0x76, 0x16, 0x0E, 0x6E, 0xC0}};
  const platform::TraceManifest* manifest = os::RegisteredManifest(kProvider);
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->channel.value, 16u);
  EXPECT_EQ(manifest->channel.name, "QOR-Drivers-QLT-64/Debug");
  EXPECT_EQ(manifest->level.value, 4u);
  EXPECT_EQ(manifest->level.name, "win:Informational");
  EXPECT_EQ(manifest->levelMessage, "Information");
  EXPECT_EQ(manifest->opcode.value, 0u);
  EXPECT_EQ(manifest->opcode.name, "win:Info");
  EXPECT_EQ(manifest->opcodeMessage, "Info");

  // Each keyword is a single bit of its own, so a controller can combine them in one mask.
  const std::pair<u64, std::string_view> kKeywords[] = {{0x1, "Cf"},   {0x2, "Co"},  {0x4, "Cb"},
                                                        {0x8, "Mem"},  {0x10, "Vm"}, {0x20, "Mt"},
                                                        {0x40, "Rec"}, {0x80, "Sc"}, {0x100, "Pre"}};
  // The sizes must agree before the loop, which indexes both lists by the same number.
  ASSERT_EQ(manifest->keywords.size(), std::size(kKeywords));
  for (size_t i = 0; i < std::size(kKeywords); ++i) {
    EXPECT_EQ(manifest->keywords[i].value, kKeywords[i].first);
    EXPECT_EQ(manifest->keywords[i].name, kKeywords[i].second);
  }

  // This has to stop the test on a mismatch, since the last event is read by its index 28 below.
  ASSERT_EQ(manifest->events.size(), 29u);
  EXPECT_EQ(manifest->events[0].identifier, 1100);
  EXPECT_EQ(manifest->events[0].message, "DeviceBeginPresent event");
  EXPECT_EQ(manifest->events[28].identifier, 7112);
  EXPECT_EQ(manifest->events[28].name, "ShaderInstanceMgrHit");
  for (const platform::TraceEventEntry& event : manifest->events) {
    EXPECT_EQ(std::string(event.name) + " event", event.message) << event.identifier;
  }
}

}  // namespace
}  // namespace qor
