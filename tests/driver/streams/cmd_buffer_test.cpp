// The packets of the hardware layer's command stream.
#include "tests/driver/streams/stream_fixture.h"

namespace qor::test {
namespace {

using namespace pm4;

TEST(CmdBuffer, WritesEachPacketAsTheGpuReadsIt) {
  struct Case {
    const char* chip;
    void (*write)(HwlCmdBuffer&);
    StreamBench::Words words;
  };
  using S = HwlCmdBuffer;
  static constexpr MoveRequest kFromShare{.destination = 8,
                                          .source = 4,
                                          .byteCount = 16,
                                          .from = MoveRequest::Source::GlobalShare,
                                          .to = MoveRequest::Destination::GlobalShare};
  const Case cases[] = {
      {"110:0", [](S& s) { s.SetConfigReg(config::kStreamOutControl, 7); }, {0xC0016800, 0x13F, 7}},
      {"120:20", [](S& s) { s.SetConfigReg(config::kStreamOutControl, 7); }, {0xC0017900, 0x3F, 7}},
      {"120:20", [](S& s) { s.SetShReg(ShReg::ComputeLimits, 7); }, {0xC0017602, 0x215, 7}},
      {"120:20",
       [](S& s) {
         s.SetRegRun(0xC0026900, 0xA000, 0xA010, {7, 8});
       },
       {0xC0026900, 0x10, 7, 8}},
      {"110:0", [](S& s) { s.SetRegRun(0xC0006800, 0x2000, 0x1FFF, {}); }, {0xC0006800, ~0u}},
      {"110:0", [](S& s) { s.WritePerfReg(0x900, 7); }, {0xC0044000, 0x405, 7, 0, 0x900, 0}},
      {"120:20", [](S& s) { s.CopyImmediateToReg(0xA000, 7); }, {0xC0044000, 5, 7, 0, 0xA000, 0}},
      {"120:20", [](S& s) { s.FlushCaches(); }, {0xC0004600, 0x407, 0xC0034300, 0xAEE87FC3, ~0u, 0, 10}},
      {"130:20", [](S& s) { s.FlushCaches(); }, {0xC0004600, 0x407, 0xC0034300, 0xAEEC7FC3, ~0u, 0, 10}},
      {"130:20",
       [](S& s) { s.SyncCaches(Stage::Prefetcher, false); },
       {0xC0004600, 0x407, 0xC0034300, 0x287FC3, ~0u, 0, 10}},
      {"110:0", [](S& s) { s.WriteCounterEvent(3); }, {0xC0024600, 0x138, 7168, 0}},
      {"120:20",
       [](S& s) {
         s.WriteEosGlobalShare(Event::ComputeDone, 2, 3, {nullptr, 64});
       },
       {0xC0034802, 0x62F, 64, 1 << 29, 0x30002}},
      {"120:20",
       [](S& s) {
         s.WriteEosValue(Event::PixelDone, 9, {nullptr, 64});
       },
       {0xC0034800, 0x630, 64, 2 << 29, 9}},
      {"120:20", [](S& s) { s.SetPredicated(true), s.DrawIndexOffset(9, 3, 4); }, {0xC0033501, 0, 9, 3, 0}},
      {"120:20", [](S& s) { s.DrawAuto(); }, {0xC0012D00, 0, 0x42}},
      {"120:20", [](S& s) { s.DmaData(kFromShare, nullptr, nullptr); }, {0xC0044100, 4, 0xA0100000, 8, 0, 0x4C000010}},
      {"130:20",
       [](S& s) { s.DmaData(kFromShare, nullptr, nullptr, true); },
       {0xC0055002, 0xA0100000, 4, 0, 8, 0, 0x7C000010}},
      {"120:20",
       [](S& s) {
         s.LoadStreamOutOffset(2, {nullptr, 64});
       },
       {0xC0043400, 0x204, 0, 0, 64, 0}},
      {"120:20",
       [](S& s) {
         s.WriteStateControl({true, 3, false, 5});
       },
       {0xC0012800, 0x80000003, 5}},
  };
  for (const Case& each : cases) {
    StreamBench bench(*host::FindChipProfile(each.chip));
    bench.Settings().contextKind = 2;
    HwlCmdBuffer& stream = bench.Open();
    u32* start = stream.WritePointer();
    each.write(stream);
    EXPECT_EQ(StreamBench::Words(start, stream.WritePointer()), each.words) << "case " << &each - cases;
  }
}

// The hardware layer's stream starts its own state again once the buffer is taken back: the predicate and a load of
// the registers that a switch into their mode left pending.
TEST(CmdBuffer, ItsStateStartsAgainWithItsBuffer) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "kept");
    StreamBench bench;
    HwlCmdBuffer& stream = bench.Open();
    stream.SetPredicated(true);
    {
      const ModeScope none(stream);
      const ModeScope registers(stream, StreamMode::Registers);
    }
    if (reset) {
      EXPECT_EQ(stream.ResetState(), HResult::Ok);
    }
    EXPECT_EQ(stream.Predicate().Has(pm4::PacketFlag::Predicated), !reset);
    EXPECT_EQ(stream.TakePendingStateLoad(), !reset);
  }
}

// The fence writer that a stream calls for itself as it submits, called by the test.
struct FenceWriter : CmdStream {
  static u32 Dwords(const CmdStream& stream) { return (stream.*&FenceWriter::GetFenceWriteDwords)(); }
  static void Write(const CmdStream& stream, std::span<u32> space, u64 value, GpuAddress address) {
    (stream.*&FenceWriter::WriteFenceWrite)(space, value, address);
  }
};

// Each kind of engine pads and writes its fence in the words that it reads; an engine that cannot write a fence of
// its own is given no room for one and writes nothing.
TEST(CmdBuffer, EachEnginePadsAndWritesItsFenceInItsOwnWords) {
  constexpr GpuAddress kAddress = 0x1234'5678'9AB8;
  constexpr u64 kValue = 0x1'0000'0007;
  constexpr u32 kUntouched = 0xDEADBEEF;
  struct Case {
    const char* chip;
    StreamKind kind;
    u32 padding;
    StreamBench::Words fence;
  };
  const StreamBench::Words oldCopyFence{0x60000000, 0x56789AB9, 0x34, 7}, newCopyFence{5, 0x56789AB8, 0x1234, 7};
  const Case cases[] = {
      {"110:0", StreamKind::Graphics, 0x80000000, {0xC0044700, 0x100514, 0x56789AB8, 0x20001234, 7, 0}},
      {"120:20", StreamKind::Graphics, 0x80000000, {0xC0044700, 0x20514, 0x56789AB8, 0x20001234, 7, 0}},
      {"130:20", StreamKind::Graphics, 0xFFFF1000, {0xC0044700, 0x20514, 0x56789AB8, 0x20001234, 7, 0}},
      {"110:0", StreamKind::Copy, 0xF0000000, oldCopyFence},
      {"120:20", StreamKind::Copy, 0, newCopyFence},
      {"110:0", StreamKind::Kind2, 0x80000000, oldCopyFence},
      {"130:20", StreamKind::Kind2, 0xFFFF1000, newCopyFence},
      {"120:20", StreamKind::Compute, 0x80000000, {}},
      {"130:20", StreamKind::Kind4, 0xFFFF1000, {}},
      {"110:0", StreamKind::Kind7, 0x80000000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << ", kind " << ToUnderlying(c.kind));
    StreamBench bench(*host::FindChipProfile(c.chip));
    bench.Open();
    const HwlCmdBuffer stream(*bench.device, *bench.device, StreamDesc{.kind = c.kind});
    StreamBench::Words padding(3, kUntouched);
    stream.WritePadding(padding);
    EXPECT_EQ(padding, StreamBench::Words(3, c.padding));

    ASSERT_EQ(FenceWriter::Dwords(stream), c.fence.size());
    StreamBench::Words space(c.fence.size() + 1, kUntouched);
    FenceWriter::Write(stream, std::span(space).first(c.fence.size()), kValue, kAddress);
    StreamBench::Words expected = c.fence;
    expected.push_back(kUntouched);
    EXPECT_EQ(space, expected);
  }
}

TEST(CmdBuffer, MovesDataOnEveryChip) {
  for (const host::ChipProfile& chip : host::ChipProfiles()) {
    StreamBench bench(chip);
    HwlCmdBuffer& stream = bench.Open();
    GpuAllocation *a = bench.Allocate(), *b = bench.Allocate();
    stream.DmaData({.destination = 0, .source = 7, .byteCount = 64, .from = MoveRequest::Source::Data}, nullptr, a);
    stream.WaitForMemory({a, 60}, 7, ~0u);
    stream.DmaData({.destination = 0, .source = 8, .byteCount = 8}, a, b);
    stream.WriteEopEvent(Event::EndOfPipe, DataSelect::Value32, 0, 8, {b, 8});
    stream.WriteEosValue(Event::PixelDone, 9, {b, 12});
    stream.SetStreamOutOffset(1, 10);
    stream.SaveStreamOutFilledSize(1, {b, 16});
    stream.WriteConstRam(16, {11, 12});
    stream.DumpConstRam({b, 20}, 16, 2);
    stream.WriteConstEngineCounter();
    stream.WaitConstEngineCounter();
    stream.IncrementConstEngineCounter();
    EXPECT_TRUE(std::ranges::equal(bench.Contents(b).first(7), std::array{7u, 7u, 8u, 9u, 10u, 11u, 12u}))
        << chip.Name();
  }
}

}  // namespace
}  // namespace qor::test
