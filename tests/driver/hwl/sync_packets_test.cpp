// The command stream's writers of cache syncs, copies and the constant engine's packets, as a decoder that shares no
// table with the driver reads them.
#include <algorithm>

#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kSurfaceSync = 0x43, kLoadConstRam = 0x80, kWriteConstRam = 0x81, kDumpConstRam = 0x83,
              kIncrementConstCounter = 0x84, kIncrementDrawCounter = 0x85, kWaitOnConstCounter = 0x86;

class SyncPackets : public HwlTest {
 public:
  SyncPackets() { EXPECT_EQ(CreateDevice(), HResult::Ok); }
};
QOR_ON_EACH_CHIP(SyncPackets);

// A sync of an allocation's range covers it in whole units of 256 bytes from its first; without one, everything.
TEST_P(SyncPackets, ASurfaceSyncCoversItsRangeInWholeUnitsOrElseAllMemory) {
  const AllocationPtr memory = Allocate(0x2000);
  HwlCmdBuffer& stream = Hwl().Commands();
  stream.SurfaceSync(pm4::CacheAction::Vector, pm4::Stage::Executor, {memory.get(), 0x1000}, 300);
  stream.SurfaceSync(pm4::CacheAction::Vector, pm4::Stage::Executor);
  const DecodedBuffer buffer = Submit();
  const u32 base = u32((memory->GetGpuAddress() + 0x1000) >> 8);
  const auto synced = [&](u32 size, u32 first) {
    return std::ranges::count_if(buffer.packets, [&](const Packet& packet) {
      return packet.opcode == kSurfaceSync && packet.body.size() == 4 && packet.body[1] == size &&
             packet.body[2] == first;
    });
  };
  EXPECT_EQ(synced(2, base), 1);
  EXPECT_GE(synced(~0u, 0), 1);
}

// A copy records its references in no mode, and so leaves a stream that is in a mode of registers as it came back to
// it: the registers are to be loaded again.
TEST_P(SyncPackets, ACopyRecordsItsReferencesInNoModeAndComesBack) {
  const AllocationPtr memory = Allocate(256);
  HwlCmdBuffer& stream = Hwl().Commands();
  const ModeScope registers(stream, StreamMode::Registers);
  (void)stream.TakePendingStateLoad();
  stream.CopyData({.from = pm4::DataSource::Immediate, .source = 7, .to = pm4::DataDestination::Memory}, nullptr,
                  memory.get());
  EXPECT_TRUE(stream.TakePendingStateLoad());
  EXPECT_EQ(stream.RequiredModes(), StreamMode::Registers);
}

// The wait for stream output to be written out is predicated as the stream is, and written outside any mode, which
// leaves a stream in a mode of registers to load them again.
TEST_P(SyncPackets, AStreamOutputSyncWaitsAsTheStreamsWaitsDo) {
  constexpr u32 kEventWrite = 0xC0004600, kFlushStreamOut = 31, kPredicatedWait = 0xC0053C01;
  std::vector<u32> words;
  kernel.SetSubmissionObserver([&](const gpu::Submission& submission) {
    if (submission.commands.sizeInBytes != 0)
      words = Read(submission.commands.address, submission.commands.sizeInBytes / 4);
  });
  HwlCmdBuffer& stream = Hwl().Commands();
  {
    const ModeScope registers(stream, StreamMode::Registers);
    (void)stream.TakePendingStateLoad();
    stream.SetPredicated(true);
    stream.SyncStreamOut();
    stream.SetPredicated(false);
    EXPECT_TRUE(stream.TakePendingStateLoad());
  }
  stream.FlushAlways(FlushReason::Application);
  const auto event = std::ranges::search(words, std::array{kEventWrite, kFlushStreamOut});
  ASSERT_FALSE(event.empty());
  ASSERT_NE(event.end(), words.end());
  EXPECT_EQ(*event.end(), kPredicatedWait);
}

// The constant engine's writers write only where it runs, into its own stream but for the counters that the draw
// engine waits on; a load from the main stream is refused.
TEST(ConstantEnginePackets, AreWrittenOnlyWhereTheConstantEngineRuns) {
  for (const bool constantEngine : {false, true}) {
    SCOPED_TRACE(constantEngine);
    HwlDriver driver;
    driver.Settings().constantRamEnable = constantEngine;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    std::vector<Packet> constantPackets;
    driver.kernel.SetSubmissionObserver([&](const gpu::Submission& submission) {
      if (submission.commands.sizeInBytes != 0) {
        const std::vector<u32> words = driver.Read(submission.commands.address, submission.commands.sizeInBytes / 4);
        driver.buffers.push_back({DecodePackets(words)});
      }
      if (submission.constantCommands.sizeInBytes == 0) return;
      const std::vector<u32> words =
          driver.Read(submission.constantCommands.address, submission.constantCommands.sizeInBytes / 4);
      for (Packet& packet : DecodePackets(words)) constantPackets.push_back(std::move(packet));
    });
    HwlCmdBuffer& stream = driver.Hwl().Commands();
    ASSERT_EQ(stream.HasConstantEngine(), constantEngine);
    const AllocationPtr memory = driver.Allocate(256);
    const GpuAddress address = memory->GetGpuAddress();
    const u32 data[] = {5, 6};
    stream.WriteConstRam(0x10, data);
    stream.LoadConstRam(SubStream::Main, memory.get(), 4);
    stream.LoadConstRam(SubStream::Constant, memory.get(), 4);
    stream.DumpConstRam({memory.get(), 0x40}, 0x10, 2);
    stream.WriteConstEngineCounter();
    stream.IncrementConstEngineCounter();
    stream.WaitConstEngineCounter();
    const DecodedBuffer main = driver.Submit();

    const auto count = [](const std::vector<Packet>& packets, u32 opcode) {
      return std::ranges::count(packets, opcode, &Packet::opcode);
    };
    for (u32 opcode : {kLoadConstRam, kWriteConstRam, kDumpConstRam, kIncrementConstCounter}) {
      EXPECT_EQ(count(main.packets, opcode), 0) << opcode;
    }
    EXPECT_EQ(main.Has({kIncrementDrawCounter, {0}}), constantEngine);
    EXPECT_EQ(main.Has({kWaitOnConstCounter, {0}}), constantEngine);
    const auto sent = [&](const Packet& packet) { return std::ranges::count(constantPackets, packet) != 0; };
    EXPECT_EQ(sent({kWriteConstRam, {0x10, 5, 6}}), constantEngine);
    EXPECT_EQ(sent({kLoadConstRam, {Low32(address), High32(address), 4, 0}}), constantEngine);
    EXPECT_EQ(sent({kDumpConstRam, {0x10, 2, Low32(address + 0x40), High32(address + 0x40)}}), constantEngine);
    EXPECT_EQ(sent({kIncrementConstCounter, {1}}), constantEngine);
    EXPECT_EQ(std::ranges::count(constantPackets, Packet{kLoadConstRam, {Low32(address), High32(address), 4, 0}}),
              constantEngine ? 1 : 0);
  }
}

}  // namespace
}  // namespace qor
