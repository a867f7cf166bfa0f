// Filling and submitting command streams, and their fences.
#include <chrono>
#include <random>
#include <thread>

#include "driver/device/allocation_escapes.h"
#include "driver/memory/manager/kernel_device.h"
#include "driver/memory/stream/chunk_ring.h"
#include "driver/memory/stream/stream_desc.h"
#include "interface/allocation_escapes.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/streams/stream_fixture.h"
#include "tests/support/trace_capture.h"

namespace qor::test {
namespace {

using namespace pm4;

// A buffer whose memory another device made: its allocation keeps the addresses that the kernel-mode driver gives.
const TestShape kForeignBuffer{.dimension = ResourceDimension::Buffer,
                               .format = DxgiFormat::Unknown,
                               .bind = {},
                               .width = 256,
                               .createFlags = CreateFlag::KernelNotified6};

struct StreamTest : testing::Test, StreamBench {
  static void Store(HwlCmdBuffer& stream, GpuAllocation* target, u32 dword, u32 value) {
    stream.CopyData({DataSource::Immediate, value, DataDestination::Memory, dword * sizeof(u32)}, nullptr, target);
  }
};

// The GPU refuses a packet that is split, and any dword that was never written.
TEST(Streams, RandomWritesArriveWholeAndInOrder) {
  enum Road { kChunks, kAdaptiveChunks, kPatchedChunks, kRender, kRenderWithFenceMemory };
  for (const host::ChipProfile& chip : host::ChipProfiles()) {
    for (Road road : {kChunks, kAdaptiveChunks, kPatchedChunks, kRender, kRenderWithFenceMemory}) {
      SCOPED_TRACE(chip.Name() + " road " + std::to_string(road));
      StreamBench bench(chip);
      SettingsBlock& settings = bench.Settings();
      settings.graphicsMaxCommandBytes0 = 1024;
      settings.graphicsMinCommandBytes0 = 256;
      settings.graphicsMaxAllocations = 12;
      settings.graphicsMaxPatches = 40;
      settings.chunkAdaptScale = road == kAdaptiveChunks;
      settings.streamAccessOverride = true;
      if (road >= kRender) bench.RefuseChunks();
      if (road == kPatchedChunks || road == kRenderWithFenceMemory)
        bench.Caps().caps.Clear(AdapterCap::VirtualAddressing);
      HwlCmdBuffer& stream = bench.Open();
      bench.device->writesPreambles = true;
      stream.AddClosingRoom(StreamMode::Graphics, {{kEventDwords}});

      std::vector<GpuAllocation*> targets(16);
      for (GpuAllocation*& target : targets) std::ranges::fill(bench.Contents(target = bench.Allocate()), 0);
      std::vector<std::array<u32, 1024>> model(targets.size());
      std::mt19937 random(road);
      for (u32 step = 1; step < 2000; ++step) {
        const u32 which = random() % targets.size(), first = random() % 1000;
        const std::vector<u32> data(1 + random() % 20, step);
        std::ranges::copy(data, &model[which][first]);
        stream.Reserve(WriteDataDwords(u32(data.size())), 1);
        stream.WriteData({targets[which], first * sizeof(u32)}, data);
        stream.AddAllocationReference(targets[which], {.kind = ReferenceKind::CopyData});
        if (random() % 100 == 0) stream.Flush(FlushReason::Application);
        if (random() % 200 == 0) stream.AdaptChunkSizes(0);
      }
      for (size_t i = 0; i < targets.size(); ++i) EXPECT_TRUE(std::ranges::equal(bench.Contents(targets[i]), model[i]));

      EXPECT_GT(bench.submissions.size(), 30u);
      for (const StreamBench::Words& words : bench.submissions) {
        if (words[0] == kOldFiller || words[0] == kNewFiller) continue;
        ASSERT_EQ(words[0], Header(Opcode::NumInstances, 2));
        ASSERT_EQ(words[1], 15u);
        ASSERT_EQ(std::ranges::count(words, Header(Opcode::EventWrite, 2)), 1);
      }
      EXPECT_TRUE(bench.reportedErrors.empty());
    }
  }
}

TEST_F(StreamTest, FlushesOnlyWhatHoldsCommandsAndOnlyWhenFull) {
  HwlCmdBuffer& stream = Open();
  const u32 id = stream.OpenFenceId();
  EXPECT_FALSE(stream.Flush(FlushReason::Application));
  stream.Packets(stream.FreeDwords() - 3).Nop(stream.FreeDwords() - 3);
  stream.SetContextReg(ContextReg::DepthInfo, 0);
  EXPECT_EQ(stream.OpenFenceId(), id);
  EXPECT_EQ(stream.Reserve(1), Shortage::Dwords);
  EXPECT_TRUE(stream.IsFenceComplete(id));
  EXPECT_FALSE(stream.IsFenceComplete(stream.OpenFenceId()));

  // A wait for an empty buffer ends too.
  EXPECT_EQ(stream.WaitForFence(stream.OpenFenceId()), HResult::Ok);
  EXPECT_TRUE(stream.GetSpace(1 << 20).empty());
  EXPECT_EQ(reportedErrors.at(0), HResult::OutOfMemory);
}

TEST_F(StreamTest, FencesAgreeWithTheKernelFarBehind) {
  constexpr u32 kCount = 600;
  Settings().chunkRingDepth0 = Settings().chunkRingDepth1 = Settings().chunkRingDepth2 = 2 * kCount;
  Settings().chunkBytes0 = Settings().chunkBytes1 = 4096;
  HwlCmdBuffer& stream = Open();
  GpuAllocation* target = Allocate();
  const u32* values = Contents(target).data();
  const u32 first = stream.OpenFenceId();
  kernel.HoldCompletion(true);
  for (u32 i = 0; i < kCount; ++i) {
    Store(stream, target, i, i + 1);
    stream.Flush(FlushReason::Application);
  }
  for (u32 i = 0; i < kCount; ++i) {
    ASSERT_TRUE(!stream.IsFenceComplete(first + i) && target->IsBusy());
    ASSERT_TRUE(kernel.CompleteOneSubmission());
    ASSERT_TRUE(stream.IsFenceComplete(first + i));
    ASSERT_EQ(values[i], i + 1);
  }
  EXPECT_FALSE(target->IsBusy());
  kernel.HoldCompletion(false);
}

// Each buffer copies from the slice that a discard map gave it; none is written again before the GPU has read it.
TEST_F(StreamTest, NoRenamedSliceIsRewrittenWhilePending) {
  constexpr u32 kCount = 600;
  Settings().chunkRingDepth0 = Settings().chunkRingDepth1 = Settings().chunkRingDepth2 = 2 * kCount;
  Settings().chunkBytes0 = Settings().chunkBytes1 = 4096;
  HwlCmdBuffer& stream = Open();
  GpuAllocation* target = Allocate();
  const AllocationPtr renamable = CreateAllocation(
      device->Memory(),
      {.size = 16,
       .alignment = 16,
       .flags = AllocationFlag::CpuVisible | AllocationFlag::Renamable | AllocationFlag::RenameInChunks,
       .segments = {MemorySegment::SystemCached}});
  ASSERT_TRUE(renamable);
  kernel.HoldCompletion(true);
  for (u32 i = 0; i < kCount; ++i) {
    auto* slice = static_cast<u32*>(renamable->Map(MapFlag::Discard));
    ASSERT_TRUE(slice);
    *slice = i + 1;
    renamable->Unmap();
    stream.CopyData({DataSource::Memory, 0, DataDestination::Memory, (i % 1024) * sizeof(u32)}, renamable.get(),
                    target);
    stream.Flush(FlushReason::Application);
  }
  while (kernel.CompleteOneSubmission()) {
  }
  kernel.HoldCompletion(false);
  const std::span<u32> values = Contents(target);
  for (u32 i = 0; i < kCount; ++i) ASSERT_EQ(values[i], i + 1) << i;
}

TEST_F(StreamTest, AFailedSubmissionIsReportedAndEndsWithThoseBeforeIt) {
  HwlCmdBuffer& stream = Open();
  GpuAllocation* target = Allocate();
  kernel.HoldCompletion(true);
  Store(stream, target, 0, 1);
  stream.Flush(FlushReason::Application);
  Store(stream, target, 0, 2);
  kernel.FailCall(1);
  stream.Flush(FlushReason::Application);
  EXPECT_EQ(reportedErrors.size(), 1u);
  EXPECT_TRUE(target->IsBusy());
  kernel.CompleteOneSubmission();
  kernel.HoldCompletion(false);
  EXPECT_EQ(Contents(target)[0], 1u);
  Store(stream, target, 0, 3);
  EXPECT_EQ(Contents(target)[0], 3u);
}

// The setting makes a flush that submitted wait until the GPU has finished that buffer.
TEST_F(StreamTest, AFlushWaitsForItsBufferWhereTheSettingAsks) {
  HwlCmdBuffer& stream = Open();
  GpuAllocation* target = Allocate();
  kernel.HoldCompletion(true);
  for (const bool waits : {false, true}) {
    Settings().flushWaitsForFence = waits;
    Store(stream, target, 0, 1);
    const u32 id = stream.OpenFenceId();
    EXPECT_TRUE(stream.Flush(FlushReason::Application));
    EXPECT_EQ(stream.IsFenceComplete(id), waits);
    // Nothing to submit: nothing to wait for.
    EXPECT_FALSE(stream.Flush(FlushReason::Application));
  }
  kernel.HoldCompletion(false);
  Settings().flushWaitsForFence = false;
}

TEST_F(StreamTest, AStreamThatNeverSubmitsDropsFullBuffers) {
  Settings().contextKind = 2;
  HwlCmdBuffer& stream = Open();
  for (u32 i = 0; i < 20000; ++i) stream.SetInstanceCount(i);
  EXPECT_TRUE(submissions.empty() && reportedErrors.empty());
}

// A reservation that finds too little room says what was short and flushes once for all of it; the room is then taken
// from the fresh buffer. The lists are made so that the patch list runs out before the allocation list.
TEST_F(StreamTest, AReservationReportsWhatWasShortAndFlushesOnce) {
  using enum Shortage;
  RefuseChunks();
  Settings().graphicsMinPatches = Settings().graphicsMaxPatches = 256;
  HwlCmdBuffer& stream = Open();
  const ReferenceLists& lists = *stream.Chunks().Lists();
  ASSERT_LT(lists.FreePatches() + 1, lists.FreeAllocations());
  struct Case {
    bool dwordsShort;
    u32 entriesPast;  // those that a reservation asks for beyond its room
    Flags<Shortage> shortage;
  };
  const Case cases[] = {
      {false, 1, PatchEntries},
      {true, 1, Dwords | PatchEntries},
      {false, 1 << 16, PatchEntries | AllocationEntries},
      {true, 0, Dwords},
      {false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    stream.SetContextReg(ContextReg::DepthInfo, 0);
    const u32 id = stream.OpenFenceId();
    EXPECT_EQ(stream.Reserve(stream.FreeDwords() + c.dwordsShort, stream.FreeEntries() + c.entriesPast), c.shortage);
    EXPECT_EQ(stream.OpenFenceId(), c.shortage.Empty() ? id : id + 1);
  }
}

// Only what overflowed more often than the threshold grows, to twice its size within its limit, and every count
// starts again after each adaptation.
TEST_F(StreamTest, AdaptingGrowsWhatOverflowedMoreOftenThanTheThreshold) {
  RefuseChunks();
  Settings().chunkAdaptScale = 1;
  HwlCmdBuffer& stream = Open();
  ASSERT_TRUE(stream.Desc().adaptiveSizes);
  const BufferSizes first = stream.Chunks().Sizes();
  const BufferSizes& limits = stream.Desc().largestSizes;
  ASSERT_LT(first.commandBytes[0], limits.commandBytes[0]);
  // Preambles would ask for room for the whole reservation.
  const ModeScope noModes(stream);
  const auto overflow = [&](u32 commands, u32 lists) {
    for (u32 i = 0; i < commands; ++i) EXPECT_EQ(stream.Reserve(stream.FreeDwords() + 1), Shortage::Dwords);
    for (u32 i = 0; i < lists; ++i) EXPECT_FALSE(stream.Reserve(0, stream.FreeEntries() + 1).Empty());
  };
  const auto sizes = [&] {
    const BufferSizes& now = stream.Chunks().Sizes();
    return std::array{now.commandBytes[0], now.allocationEntries, now.patchEntries};
  };

  overflow(2, 2);
  stream.AdaptChunkSizes(2);
  stream.AdaptChunkSizes(0);
  EXPECT_EQ(sizes(), (std::array{first.commandBytes[0], first.allocationEntries, first.patchEntries}));

  overflow(3, 1);
  stream.AdaptChunkSizes(2);
  const u32 grownCommands = std::min(2 * first.commandBytes[0], limits.commandBytes[0]);
  EXPECT_EQ(sizes(), (std::array{grownCommands, first.allocationEntries, first.patchEntries}));

  overflow(0, 1);
  stream.AdaptChunkSizes(0);
  EXPECT_EQ(sizes(), (std::array{grownCommands, std::min(2 * first.allocationEntries, limits.allocationEntries),
                                 std::min(2 * first.patchEntries, limits.patchEntries)}));
}

// A stream waits for the active engines of its row of the table, the other table's while resources are not mirrored
// for the sibling library, and keeps a ring of semaphores for those that wait for it.
TEST_F(StreamTest, AStreamWaitsForTheActiveEnginesOfItsRowAndRingsForThoseThatWait) {
  Settings().secondaryStreamsEnable = Settings().streamKind2Enable = Settings().extraEngineEnable = true;
  Caps().caps.Set(AdapterCap::SecondCopyEngine);
  Open();
  ASSERT_TRUE(device->HasUploadStreams() && device->IsStreamKind2Enabled());
  ASSERT_GT(Device().Level(), InterfaceLevel::D3d11);
  constexpr auto kMask = [](std::initializer_list<u32> engines) {
    u32 mask = 0;
    for (u32 engine : engines) mask |= 1u << engine;
    return mask;
  };
  // The extra copy engine counts wherever the settings let the device make its stream: one that was made but not
  // counted would find no ring of the main stream to wait on, and would not wait at all.
  const struct {
    EngineType engine;
    bool mirrors;
    bool restricted;
    bool extraEngine;
    u32 ringSetting;
    u32 peers;
    u32 waiters;
    u32 ring;
  } kCases[] = {
      {EngineType::Upload, true, false, true, 16, 0, 7, 16},
      {EngineType::Upload, true, false, true, 0, 0, 7, 512},
      {EngineType::Upload, true, false, true, 1000, 0, 7, 512},
      {EngineType::Upload, true, false, true, 5, 0, 7, 8},
      {EngineType::Upload, true, true, true, 5, 0, 0, 0},
      {EngineType::Main, true, false, true, 16, kMask({1, 2, 7, 9, 10}), 4, 16},
      {EngineType::Main, true, false, false, 16, kMask({1, 2, 7, 9, 10}), 3, 16},
      {EngineType::Main, false, false, true, 16, kMask({1, 2}), 1, 16},
      {EngineType::Main, false, false, false, 16, kMask({1, 2}), 0, 0},
      {EngineType(7), true, false, true, 16, kMask({0, 1, 2, 9, 10}), 3, 16},
      {EngineType(7), false, false, true, 16, kMask({1, 2}), 0, 0},
      {EngineType(9), true, false, true, 16, kMask({0, 1, 2, 7}), 2, 16},
      {EngineType::ExtraCopy, false, false, true, 16, kMask({0}), 0, 0},
      {EngineType::Compute, true, false, true, 16, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    Settings().siblingMirroringDisable = !c.mirrors;
    Settings().semaphoreRingSize = c.ringSetting;
    Caps().caps.Set(AdapterCap::Restricted, c.restricted);
    Settings().extraEngineEnable = c.extraEngine;
    const StreamDesc desc = DescribeStream(*device, {.engine = c.engine}, 1);
    EXPECT_EQ(desc.peerMask, c.peers);
    EXPECT_EQ(desc.waiterCount, c.waiters);
    EXPECT_EQ(desc.semaphoreRingSize, c.ring);
  }
  Settings().siblingMirroringDisable = false;
  Settings().setting328 = true;
  EXPECT_EQ(DescribeStream(*device, {.engine = EngineType(7)}, 1).peerMask, kMask({1, 2}));
}

// Every stream numbers its buffers alike: the low 9 bits of an id are the slot of its submission and the bits above
// count the times that the slots have wrapped, so that a later generation is later whatever its slot.
TEST_F(StreamTest, EveryStreamSplitsItsBufferIdsIntoAGenerationAndASlot) {
  Open();
  for (u32 engine = 0; engine < kStreamCount; ++engine) {
    const FenceIdLayout layout = DescribeStream(*device, {.engine = EngineType(engine)}, 1).fenceIds;
    EXPECT_EQ(layout.generationMask, 0xFFFFFE00u);
    EXPECT_EQ(layout.generationShift, 9u);
    EXPECT_EQ(layout.slotMask, 511u);
  }
  const FenceIdLayout layout;
  EXPECT_EQ(layout.Slot(0x3FF), 511u);
  EXPECT_EQ(layout.Generation(0x3FF), 1u);
  const struct {
    u32 id, than;
    bool later;
  } kCases[] = {{0x200, 0x1FF, true}, {0x1FF, 0x200, false}, {5, 5, false}, {6, 5, true}, {0x401, 0x3FF, true}};
  for (const auto& c : kCases) EXPECT_EQ(layout.IsLater(c.id, c.than), c.later) << c.id << " " << c.than;
}

// A chunked stream takes its chunk sizes and ring depths from the settings or their defaults, and the kernel's buffer
// only names the chunks. An engine that the adapter does not let take chunks writes into the kernel's buffer, with one
// sub-stream, whatever the hardware layer would like.
TEST_F(StreamTest, ChunksAreConfiguredByTheSettingsWhereTheEngineTakesThem) {
  Open();
  const struct {
    EngineType engine;
    u32 chunkBytes, ringDepth, fenceChunkBytes, tableBytes;
    u32 wantedChunkBytes, wantedRingDepth, wantedFenceChunkBytes, wantedTableBytes;
  } kCases[] = {
      {EngineType::Main, 0, 0, 0, 0x1000, Settings().graphicsMaxCommandBytes0, 64, 16384, 16384},
      {EngineType::Main, 8192, 3, 4096, 0x8000, 8192, 3, 4096, 0x8000},
      {EngineType::Upload, 0, 0, 0, 0x1000, Settings().engine1MaxCommandBytes, 64, 16384, 0x1000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    Settings().chunkBytes0 = c.chunkBytes;
    Settings().chunkRingDepth0 = c.ringDepth;
    Settings().fenceChunkBytes = c.fenceChunkBytes;
    Settings().chunkedMaxCommandBytes = c.tableBytes;
    const StreamDesc desc = DescribeStream(*device, {.engine = c.engine}, kSubStreamCount);
    ASSERT_TRUE(desc.chunkSubmit);
    EXPECT_EQ(desc.subStreamCount, kSubStreamCount);
    EXPECT_EQ(desc.largestSizes.commandBytes[0], c.wantedChunkBytes);
    EXPECT_EQ(desc.ringDepths[0], c.wantedRingDepth);
    EXPECT_EQ(desc.fenceChunkBytes, c.wantedFenceChunkBytes);
    EXPECT_EQ(desc.chunkTableBufferBytes, c.wantedTableBytes);
  }
  RefuseChunks();
  const StreamDesc unchunked = DescribeStream(*device, {.engine = EngineType::Main}, kSubStreamCount);
  EXPECT_FALSE(unchunked.chunkSubmit);
  EXPECT_EQ(unchunked.subStreamCount, 1u);
  EXPECT_EQ(unchunked.largestSizes.commandBytes[0], Settings().graphicsMaxCommandBytes0);
}

// The kernel's command buffer is the one place of an unchunked stream's commands: a second sub-stream there would have
// no room at all, and the constant engine's packets, which go to the second, could never be written.
TEST_F(StreamTest, AStreamWithoutChunksKeepsOneSubStreamWhateverTheConstantEngineSettingsSay) {
  ASSERT_TRUE(Settings().constantRamEnable && Settings().constantEnginePreambleEnable);
  RefuseChunks();
  HwlCmdBuffer& stream = Open();
  ASSERT_FALSE(stream.Desc().chunkSubmit);
  EXPECT_EQ(stream.Desc().subStreamCount, 1u);
  EXPECT_FALSE(stream.HasConstantEngine());
  GpuAllocation* target = Allocate();
  const u32 data[] = {7, 8};
  stream.WriteConstRam(0, data);
  stream.Reserve(WriteDataDwords(2), 1);
  stream.WriteData({target, 0}, data);
  stream.AddAllocationReference(target, {.kind = ReferenceKind::CopyData});
  EXPECT_TRUE(stream.Flush(FlushReason::Application));
  EXPECT_EQ(Contents(target)[1], 8u);
  EXPECT_TRUE(reportedErrors.empty());
}

// A present's reference patches the presented allocation from its start, also where the commands hold no addresses.
TEST_F(StreamTest, APresentReferencesTheAllocationFromItsStart) {
  constexpr u32 kKindShift = 10;
  for (const bool chunked : {true, false}) {
    SCOPED_TRACE(chunked);
    if (chunked) Caps().caps.Clear(AdapterCap::VirtualAddressing);
    if (!chunked) RefuseChunks();
    HwlCmdBuffer& stream = Open();
    ASSERT_EQ(stream.Desc().chunkSubmit, chunked);
    GpuAllocation* target = Allocate();
    std::vector<PatchLocation> patches;
    kernel.SetRenderObserver([&](const host::RenderedLists& lists) { patches = lists.patches; });
    EXPECT_TRUE(stream.FlushWithReference(*target));
    kernel.SetRenderObserver({});
    const auto presented = std::ranges::find_if(patches, [](const PatchLocation& patch) {
      return patch.slotId >> kKindShift == u32(ReferenceKind::Presented);
    });
    ASSERT_NE(presented, patches.end());
    EXPECT_EQ(presented->allocationOffset, 0u);
  }
}

// A redirection writes into room left open earlier, within the dwords it asks for, and may use the entries that the
// buffer holds back for closing its modes; it refuses what lies outside the sub-stream or a list, changing nothing.
TEST_F(StreamTest, ARedirectionWritesWithinItsRoomAndReleasesHeldEntriesUntilRestored) {
  RefuseChunks();
  HwlCmdBuffer& stream = Open();
  CmdStreamChunkManager& chunks = stream.Chunks();
  const ReferenceLists& lists = *chunks.Lists();
  stream.AddClosingRoom(StreamMode::Registers, {{0, 0, 0}, 8});
  const ModeScope registers(stream, StreamMode::Registers);
  stream.SetInstanceCount(1);
  const u32 entries = stream.FreeEntries();
  const u32 dwords = stream.FreeDwords();
  u32* const next = stream.WritePointer();
  const u32 capacity = u32(chunks.Area(SubStream::Main).end - chunks.Area(SubStream::Main).base);

  EXPECT_EQ(chunks.RedirectSubStream(SubStream::Main, capacity - 1, 2), nullptr);
  EXPECT_EQ(chunks.RedirectSubStream(SubStream::Main, 0, 1, lists.AllocationCapacity() + 1), nullptr);
  EXPECT_EQ(stream.WritePointer(), next);
  EXPECT_EQ(stream.FreeEntries(), entries);

  u32* const at = chunks.RedirectSubStream(SubStream::Main, 2, 3, 5);
  ASSERT_EQ(at, chunks.Area(SubStream::Main).base + 2);
  EXPECT_EQ(stream.FreeEntries(), entries + 5);
  EXPECT_EQ(chunks.Area(SubStream::Main).FreeDwords(), 3u);
  chunks.RestoreSubStream(SubStream::Main);
  EXPECT_EQ(stream.WritePointer(), next);
  EXPECT_EQ(stream.FreeDwords(), dwords);
  EXPECT_EQ(stream.FreeEntries(), entries);

  // No more is released than is held.
  ASSERT_NE(chunks.RedirectSubStream(SubStream::Main, 0, 1, 20), nullptr);
  EXPECT_EQ(stream.FreeEntries(), entries + 8);
  chunks.RestoreSubStream(SubStream::Main);
}

// Where the adapter keeps no fences every closed buffer counts as finished, and waiting for one returns at once; the
// open buffer never is finished.
TEST_F(StreamTest, WithoutFencesOnlyTheOpenBufferIsUnfinished) {
  for (const bool fences : {true, false}) {
    SCOPED_TRACE(fences);
    Caps().caps.Set(AdapterCap::Fences, fences);
    HwlCmdBuffer& stream = Open();
    kernel.HoldCompletion(true);
    stream.SetContextReg(ContextReg::DepthInfo, 0);
    const u32 closed = stream.OpenFenceId();
    ASSERT_TRUE(stream.Flush(FlushReason::Application));
    EXPECT_EQ(stream.IsFenceComplete(closed), !fences);
    EXPECT_FALSE(stream.IsFenceComplete(stream.OpenFenceId()));
    if (!fences) {
      EXPECT_EQ(stream.WaitForFence(closed), HResult::Ok);
    }
    kernel.HoldCompletion(false);
    while (kernel.CompleteOneSubmission()) {
    }
    EXPECT_TRUE(stream.IsFenceComplete(closed));
  }
}

// A buffer whose commands reached the kernel stays unfinished while the GPU holds it, even when the kernel refused
// to signal its fence; the next buffer's signal finishes it.
TEST_F(StreamTest, ARefusedFenceSignalLeavesTheBufferUnfinishedUntilALaterOne) {
  RefuseChunks();
  HwlCmdBuffer& stream = Open();
  GpuAllocation* target = Allocate();
  kernel.HoldCompletion(true);
  kernel.RefuseGpuSignals(true);
  Store(stream, target, 0, 1);
  const u32 unsignalled = stream.OpenFenceId();
  ASSERT_TRUE(stream.Flush(FlushReason::Application));
  EXPECT_EQ(stream.LastWaitFenceId(), unsignalled);
  kernel.RefuseGpuSignals(false);
  EXPECT_FALSE(stream.IsFenceComplete(unsignalled));
  EXPECT_TRUE(target->IsBusy());
  Store(stream, target, 1, 2);
  const u32 signalled = stream.OpenFenceId();
  ASSERT_TRUE(stream.Flush(FlushReason::Application));
  ASSERT_TRUE(kernel.CompleteOneSubmission());
  EXPECT_FALSE(stream.IsFenceComplete(unsignalled));
  kernel.HoldCompletion(false);
  while (kernel.CompleteOneSubmission()) {
  }
  EXPECT_TRUE(stream.IsFenceComplete(unsignalled));
  EXPECT_TRUE(stream.IsFenceComplete(signalled));
  EXPECT_EQ(Contents(target)[0], 1u);
}

// Without virtual addressing the fence value lives in a page of its own, which the trace records call fence words.
TEST_F(StreamTest, TheFenceMemoryOfAStreamIsMarkedAsFenceWords) {
  Caps().caps.Clear(AdapterCap::VirtualAddressing);
  std::optional<TraceCapture> capture(std::in_place);
  const u64 adapter = Core().Memory().AdapterKey();
  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  Open();
  TraceProviderReleaseAdapter(adapter);
  const std::vector<AllocationUsage> usages = AllocationUsages(*capture);
  capture.reset();
  const AllocationUsage fenceWords{4096, ToUnderlying(UsageFlag::Flag18), ToUnderlying(UsageKind::Internal)};
  EXPECT_EQ(std::ranges::count(usages, fenceWords), 1);
}

TEST_F(StreamTest, EveryEngineReachesItsFence) {
  Open();
  EXPECT_EQ(device->CreateStream(EngineType::Main, StreamKind::Graphics), HResult::InvalidArg);
  for (auto [engine, kind] : {std::pair{EngineType::SyncCopy, StreamKind::Copy},
                              {EngineType::Compute, StreamKind::Compute},
                              {EngineType::Upload, StreamKind::Graphics}}) {
    ASSERT_EQ(device->CreateStream(engine, kind), HResult::Ok);
    const u32 id = device->Stream(engine)->OpenFenceId();
    EXPECT_EQ(device->Stream(engine)->WaitForFence(id), HResult::Ok);
    EXPECT_TRUE(device->Stream(engine)->IsFenceComplete(id));
  }
  EXPECT_EQ(submissions.size(), 3u);
}

// Whatever stops a stream from being made whole, the device reports it as not made: a kernel without monitored fences
// as well as one that refuses the context.
TEST_F(StreamTest, AStreamThatCannotBeMadeIsReportedAsOutOfMemory) {
  Open();
  auto& kernelDevice = const_cast<KernelDevice&>(device->Memory().Kernel());
  KernelCallbacks withoutFences = *kernelDevice.callbacks;
  withoutFences.createFence = nullptr;
  const KernelCallbacks* const callbacks = std::exchange(kernelDevice.callbacks, &withoutFences);
  EXPECT_EQ(device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::OutOfMemory);
  kernelDevice.callbacks = callbacks;
  EXPECT_EQ(device->Stream(EngineType::ExtraCopy), nullptr);

  auto& chip = const_cast<AdapterChipBlock&>(Device().GetAdapter().Chip());
  const auto ordinals = std::exchange(chip.engineOrdinals, {});
  chip.engineOrdinals.fill(kNoNodeOrdinal);
  EXPECT_EQ(device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::OutOfMemory);
  EXPECT_EQ(kernel.TakeErrors().size(), 1u);
  chip.engineOrdinals = ordinals;
  EXPECT_EQ(device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
}

// A stream fails before it begins its first buffer, so a chunked one has nothing to hand in: whichever call of the
// kernel fails, nothing reaches the kernel, and the context, chunks, fence and semaphores made before go with it.
TEST_F(StreamTest, AChunkedStreamThatCannotBeMadeSubmitsNothingAndLeavesNothingBehind) {
  Open();
  const std::vector<std::string> before = kernel.LiveObjects();
  u32 failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE(failing);
    kernel.FailCall(failing);
    // Some calls may fail without stopping the stream: then it is made.
    const HResult result = device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy);
    if (Succeeded(result)) break;
    EXPECT_EQ(result, HResult::OutOfMemory);
    EXPECT_TRUE(submissions.empty());
    EXPECT_EQ(kernel.LiveObjects(), before);
  }
  kernel.FailCall(0);
  EXPECT_GT(failing, 4u);  // the context, the fence, and a semaphore of each of the two rings at least
  EXPECT_TRUE(device->Stream(EngineType::ExtraCopy)->Desc().chunkSubmit);
}

// What was alive when the kernel was asked to destroy a synchronisation object through the memory manager.
struct SyncObjectDestruction {
  static HResult Record(RuntimeHandle handle, const DestroySyncObjectArgs* args) {
    alive.push_back(kernel->LiveObjects());
    return destroy(handle, args);
  }

  static inline host::Kernel* kernel = nullptr;
  static inline RuntimeCallback<const DestroySyncObjectArgs> destroy = nullptr;
  static inline std::vector<std::vector<std::string>> alive;
};

// A stream gives back its fence first, then its semaphores, then its context, and its chunks last.
TEST_F(StreamTest, AStreamGivesBackItsFenceBeforeItsSemaphoresAndItsContext) {
  Open();
  ASSERT_EQ(device->CreateStream(EngineType::Upload, StreamKind::Graphics), HResult::Ok);
  const CmdStream& uploads = *device->Stream(EngineType::Upload);
  ASSERT_TRUE(uploads.Desc().chunkSubmit && uploads.Desc().semaphoreRingSize != 0);
  const std::string context = "context " + std::to_string(uploads.Context().Handle());
  const std::vector<std::string> before = kernel.LiveObjects();
  const auto semaphores = [](const std::vector<std::string>& objects) {
    return std::ranges::count_if(objects, [](const std::string& line) { return line.starts_with("semaphore"); });
  };

  auto& kernelDevice = const_cast<KernelDevice&>(device->Memory().Kernel());
  KernelCallbacks recording = *kernelDevice.callbacks;
  SyncObjectDestruction::kernel = &kernel;
  SyncObjectDestruction::destroy = std::exchange(recording.destroySyncObject, &SyncObjectDestruction::Record);
  SyncObjectDestruction::alive.clear();
  const KernelCallbacks* const callbacks = std::exchange(kernelDevice.callbacks, &recording);
  device->DestroyStream(EngineType::Upload);
  kernelDevice.callbacks = callbacks;

  ASSERT_EQ(SyncObjectDestruction::alive.size(), 1u);
  const std::vector<std::string>& atFence = SyncObjectDestruction::alive[0];
  EXPECT_EQ(std::ranges::count(atFence, context), 1);
  EXPECT_EQ(semaphores(atFence), semaphores(before));
  const std::vector<std::string> after = kernel.LiveObjects();
  EXPECT_EQ(std::ranges::count(after, context), 0);
  EXPECT_LT(semaphores(after), semaphores(before));
}

// A context that the kernel refuses leaves no context behind, not even the one made before, and no buffer that the one
// before was lent.
TEST_F(StreamTest, AContextThatCannotBeMadeTakesTheOneBeforeWithIt) {
  Open();
  KernelContext context(Device(), device->MainStream().Desc());
  const RenderSizes wanted{4096, 16, 16};
  for (const bool isVirtual : {false, true}) {
    SCOPED_TRACE(isVirtual);
    ASSERT_EQ(context.Create(wanted), HResult::Ok);
    EXPECT_FALSE(context.Buffers().commands.empty());
    const std::string made = "context " + std::to_string(context.Handle());
    kernel.FailCall(1);
    EXPECT_EQ(isVirtual ? context.CreateVirtual() : context.Create(wanted), HResult::OutOfMemory);
    EXPECT_EQ(context.Handle(), 0u);
    EXPECT_TRUE(context.Buffers().commands.empty());
    EXPECT_EQ(std::ranges::count(kernel.LiveObjects(), made), 0);
  }
}

TEST(Streams, ACopyWaitsForTheMainStreamsUseOfItsSource) {
  for (u32 ringSize : {1, 2}) {
    StreamBench bench;
    bench.RefuseChunks();
    bench.Settings().semaphoreRingSize = ringSize;
    HwlCmdBuffer& main = bench.Open();
    ASSERT_EQ(bench.device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
    HwlCmdBuffer& copies = HwlCmdBuffer::From(*bench.device->Stream(EngineType::ExtraCopy));
    GpuAllocation *source = bench.Allocate(), *target = bench.Allocate();
    for (u32 value = 1; value < 8; ++value) {
      // Nobody waits for these.
      for (u32 i = 0; i < value % 3; ++i) main.FlushAlways(FlushReason::Application);
      StreamTest::Store(main, source, 0, value);
      copies.CopyPackets(8, 2).CopyBytes(target->GetGpuAddress(), source->GetGpuAddress(), 4);
      copies.AddAllocationReference(source, {.kind = ReferenceKind::MoveSource});
      copies.AddAllocationReference(target, {.kind = ReferenceKind::MoveDestination});
      EXPECT_EQ(bench.Contents(target)[0], value);
    }
  }
}

// The copy engine runs ahead of the main one unless its context waits, also for work that the main stream submitted
// before anybody waited for it.
TEST(Streams, ACopyWaitsForTheMainEngineWhateverRunsFirst) {
  for (const auto& [chunks, ringSize, copiesFirst] : {std::tuple{true, 16u, false},
                                                      {true, 16u, true},
                                                      {true, 1u, false},
                                                      {false, 16u, false},
                                                      {false, 16u, true},
                                                      {false, 1u, true}}) {
    SCOPED_TRACE(testing::Message() << chunks << ringSize << copiesFirst);
    StreamBench bench;
    if (!chunks) bench.RefuseChunks();
    bench.Settings().semaphoreRingSize = ringSize;
    HwlCmdBuffer& main = bench.Open();
    const auto openCopies = [&] {
      EXPECT_EQ(bench.device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
      return &HwlCmdBuffer::From(*bench.device->Stream(EngineType::ExtraCopy));
    };
    HwlCmdBuffer* copies = copiesFirst ? openCopies() : nullptr;
    GpuAllocation *source = bench.Allocate(), *target = bench.Allocate();
    std::ranges::fill(bench.Contents(target), 0);
    bench.kernel.RunNewestContextsFirst(true);
    bench.kernel.HoldCompletion(true);
    StreamTest::Store(main, source, 0, 7);
    main.Flush(FlushReason::Application);
    if (!copies) copies = openCopies();
    copies->CopyPackets(8, 2).CopyBytes(target->GetGpuAddress(), source->GetGpuAddress(), 4);
    copies->AddAllocationReference(source, {.kind = ReferenceKind::MoveSource});
    copies->AddAllocationReference(target, {.kind = ReferenceKind::MoveDestination});
    copies->Flush(FlushReason::Application);
    while (bench.kernel.CompleteOneSubmission()) {
    }
    bench.kernel.HoldCompletion(false);
    EXPECT_EQ(bench.Contents(target)[0], 7u);
  }
}

// The semaphores of a ring are the device's sync objects for as long as the ring has them; the main stream gets its
// ring, under the device's sync lock, when the first stream that waits for it appears.
TEST(Streams, TheSemaphoresOfARingAreAmongTheDevicesSyncObjects) {
  StreamBench bench;
  bench.Settings().semaphoreRingSize = 4;
  bench.Open();
  ASSERT_TRUE(bench.Device().IsThreadSafe());
  const PtrList<SyncObject>& objects = bench.Device().SyncObjects();
  const u32 before = objects.Count();
  std::atomic<bool> created = false;
  bench.device->SyncLock().Enter();
  std::thread creator([&] {
    EXPECT_EQ(bench.device->CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
    created = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(created);
  bench.device->SyncLock().Leave();
  creator.join();
  ASSERT_TRUE(created);
  ASSERT_EQ(objects.Count(), before + 4);
  for (const SyncObject* semaphore : objects) EXPECT_NE(semaphore->handle, 0u);
  bench.device->DestroyStream(EngineType::ExtraCopy);
  EXPECT_EQ(objects.Count(), before + 4);
  bench.device.reset();
  EXPECT_EQ(objects.Count(), before);
}

// The kernel finds the chunks through their patch locations, in the table's order.
TEST_F(StreamTest, WithoutVirtualAddressingATableNamesTheChunks) {
  Caps().caps.Clear(AdapterCap::VirtualAddressing);
  HwlCmdBuffer& stream = Open();
  GpuAllocation* target = Allocate();
  const u32 patches = stream.Chunks().Lists()->PatchCount();
  Store(stream, target, 0, 1);
  Store(stream, target, 1, 1);
  EXPECT_EQ(stream.Chunks().Lists()->PatchCount(), patches + 1);
  ASSERT_TRUE(stream.Flush(FlushReason::Application));

  const auto& table = *reinterpret_cast<const SubmissionTable*>(stream.Context().Buffers().commands.data());
  ASSERT_EQ(table.chunkCount, 4u);
  EXPECT_EQ(table.chunks[0].flags, ChunkFlag::ConstantEngine | ChunkFlag::Preamble);
  EXPECT_EQ(table.chunks[2].commandBytes, 64u);
  EXPECT_EQ(table.chunks[3].type, ChunkType::Fence);
  EXPECT_EQ(Contents(target)[1], 1u);
  EXPECT_TRUE(reportedErrors.empty());
}

TEST_F(StreamTest, ListsAnAllocationOnceAndEachOfItsLocations) {
  RefuseChunks();
  Settings().streamAccessOverride = true;
  HwlCmdBuffer& stream = Open();
  TestResources resources(*device);
  Resource& foreign = resources.Create(kForeignBuffer);
  GpuAllocation* target = foreign.SubresourceAt(0).Allocation();
  kernel.SetEscapeHandler([](EscapeCode code, std::span<std::byte> payload) {
    auto* query = reinterpret_cast<std::array<u32, sizeof(QueryAddressEscape) / 4>*>(payload.data());
    if (code == EscapeCode::QueryAddress) (*query)[272 / 4] = (*query)[140 / 4] + 1;
    return HResult::Ok;
  });
  stream.SetIndexBase({target, 64});
  const RenderBuffers& buffers = stream.Context().Buffers();
  EXPECT_EQ(buffers.allocations[1].flags, 0u);
  const AllocationBatchRecord record{0, 10, 20};
  ResourceRing ring;
  ASSERT_TRUE(ring.Push(&foreign));
  ASSERT_EQ(BatchAllocationEscapes(*device, {&record, 1}, ring), HResult::Ok);
  stream.AddAllocationReference(target, {.kind = ReferenceKind::MoveDestination, .address = target->GetGpuAddress()});
  EXPECT_EQ(stream.Chunks().Lists()->AllocationCount(), 2u);
  EXPECT_EQ(buffers.allocations[1].flags, 1u);

  std::vector<std::array<u32, 4>> patches;
  for (const PatchLocation& patch : buffers.patches.first(stream.Chunks().Lists()->PatchCount())) {
    patches.push_back({patch.slotId, patch.driverId, patch.allocationOffset, patch.patchOffset});
  }
  const std::vector<std::array<u32, 4>> expected = {
      {29 << 10 | 3, 0, 0x2000000, 0}, {143 << 10 | 1, 0, 0, 0}, {18 << 10, 0x800, 64, 4}, {96 << 10, 0, 0, 8},
      {179 << 10, 0, 21, 0},           {179 << 10 | 1, 0, 0, 0}, {20 << 10, 0, 0, 12}};
  EXPECT_EQ(patches, expected);
}

// An allocation is listed once in a buffer and each of its locations patched; the kinds' table says which uses write,
// every kind past it writes, and a use without an allocation marks entry 0. Chunks are not patched: a chunked stream
// keeps only an allocation's first location and those that need no address.
TEST_F(StreamTest, TheListsHoldAnEntryForEachAllocationAndAPatchForEachLocation) {
  using enum ReferenceKind;
  using Patch = std::array<u32, 4>;  // allocation index, kind, driver flags, patch offset
  constexpr u32 kSecond = 0x800;
  Open();
  GpuAllocation* target = Allocate();
  struct Case {
    bool chunked;
    std::vector<Patch> patches;
  };
  const Case cases[] = {
      {false,
       {{0, 1, 0, 0},
        {1, 18, 0, 16},
        {1, 190, 0, 32},
        {1, 143, kSecond, 48},
        {1, 96, 0, 52},
        {1, 143, kSecond, 64},
        {1, 150, 0, 64}}},
      {true, {{0, 1, 0, 0}, {1, 18, 0, 0}, {1, 143, kSecond, 0}, {1, 143, kSecond, 0}, {1, 150, 0, 0}}},
  };
  u32 fenceId = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunked);
    StreamDesc desc;
    desc.chunkSubmit = c.chunked;
    desc.accessOverride = true;
    std::array<AllocationListEntry, 4> allocations{};
    std::array<PatchLocation, 8> patches{};
    ReferenceLists lists(desc);
    lists.Begin(allocations, patches, fenceId++);
    EXPECT_FALSE(lists.Add(nullptr, {.kind = ColorTarget}, 0));
    EXPECT_TRUE(lists.Add(target, {.kind = IndexBuffer}, 4));
    EXPECT_FALSE(lists.Add(target, {.kind = StreamingRing}, 8));
    EXPECT_FALSE(lists.Add(target, {.kind = Chunk, .secondKind = IndexBufferHigh, .secondDwordOffset = 1}, 12));
    EXPECT_FALSE(lists.Add(target, {.kind = Chunk, .secondKind = ChunkTable}, 16));

    EXPECT_EQ(lists.AllocationCount(), 2u);
    EXPECT_EQ(allocations[0].flags, 1u) << "a colour target is written";
    EXPECT_EQ(allocations[1].flags, 1u) << "as every kind past the table is";
    std::vector<Patch> written;
    for (const PatchLocation& patch : std::span(patches).first(lists.PatchCount())) {
      written.push_back(
          {patch.allocationIndex, PatchLocation::kReferenceKind.Get(patch.slotId), patch.driverId, patch.patchOffset});
    }
    EXPECT_EQ(written, c.patches);
  }
}

// The hardware layer serves the extension's allocation operations through the escapes and the main stream: a query
// replaces the value that it looks up, a reference waits alone in the buffer that the flush opened, a fill writes its
// dword at its offset, a batch gives foreign allocations their addresses, a copy for sharing asks first whether the
// memory that other devices address holds it, and the escape context is kept for the resources made after it.
TEST_F(StreamTest, TheAllocationOperationsReachTheKernelAndTheMainStream) {
  RefuseChunks();
  HwlCmdBuffer& stream = Open();
  u32 availableMiB = 0;
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    auto* query = reinterpret_cast<std::array<u32, sizeof(QueryAddressEscape) / 4>*>(payload.data());
    if (code == EscapeCode::QueryAddress) (*query)[272 / 4] = (*query)[140 / 4] + 1;
    if (code == EscapeCode::QueryCapability) (*query)[208 / 4] = availableMiB;
    return HResult::Ok;
  });
  AddressAnswer record{41, 7};
  QueryAllocationAddressArgs query{&record, nullptr};
  EXPECT_EQ(device->DoQueryAllocationAddress(query, nullptr, nullptr), HResult::Ok);
  EXPECT_EQ(record.first, 42u);
  query.record = nullptr;
  EXPECT_EQ(device->DoQueryAllocationAddress(query, nullptr, nullptr), HResult::Pointer);

  GpuAllocation* target = Allocate();
  const ReferenceLists& lists = *stream.Chunks().Lists();
  const std::array<u32, 2> empty{lists.AllocationCount(), lists.PatchCount()};
  stream.SetContextReg(ContextReg::DepthInfo, 0);
  CreateResourceQueryArgs reference{nullptr, 16};
  EXPECT_EQ(device->DoReferenceAllocation(reference, target), HResult::Ok);
  EXPECT_EQ((std::array{lists.AllocationCount(), lists.PatchCount()}), (std::array{empty[0] + 1, empty[1] + 1}));
  EXPECT_EQ(stream.Context().Buffers().patches[lists.PatchCount() - 1].allocationOffset, 16u);

  FillResourceArgs fill{nullptr, 0xC0FFEE, 8};
  EXPECT_EQ(device->DoFillAllocation(fill, target), HResult::Ok);
  EXPECT_EQ(Contents(target)[2], 0xC0FFEEu);

  TestResources resources(*device);
  Resource& foreign = resources.Create(kForeignBuffer);
  const AllocationBatchRecord announced{0, 10, 20};
  ResourceRing ring;
  BatchAllocationEscapesArgs batch{{&announced, 1}, nullptr};
  EXPECT_EQ(device->DoBatchAllocationEscapes(batch), HResult::Pointer);
  batch.resources = &ring;
  ASSERT_TRUE(ring.Push(&foreign));
  EXPECT_EQ(device->DoBatchAllocationEscapes(batch), HResult::Ok);
  EXPECT_TRUE(foreign.SubresourceAt(0).Allocation()->IsPairASet());

  // The allocation and the scratch copy's 4 KiB need a whole MiB.
  Resource& shared = resources.Buffer({});
  AddressAnswer answer;
  const AllocationCopyRecord exported{&answer};
  CopyAllocationsWithEscapeArgs copy{{&exported, 1}, &ring};
  const auto refill = [&] {
    while (ring.Pop()) {
    }
    ASSERT_TRUE(ring.Push(&shared));
  };
  refill();
  EXPECT_EQ(device->DoCopyAllocationsWithEscape(copy), HResult::Fail);
  EXPECT_TRUE(ring.Empty());
  availableMiB = 1;
  refill();
  EXPECT_EQ(device->DoCopyAllocationsWithEscape(copy), HResult::Ok);
  EXPECT_EQ(answer.first, shared.SubresourceAt(0).Allocation()->GetKernelHandle() + 1);

  SetEscapeContextArgs context{0x12340000};
  EXPECT_EQ(device->DoSetEscapeContext(context), HResult::Ok);
  EXPECT_EQ(device->EscapeContextWord(), 0x12340000u);
}

// A batch asks about its values whatever the kernel answered to its announcements, and answers as they did; a copy
// asks about every allocation and answers as the last question did.
TEST_F(StreamTest, EveryAllocationOfABatchOrACopyIsAskedAbout) {
  RefuseChunks();
  Open();
  TestResources resources(*device);
  Resource& foreignResource = resources.Create(kForeignBuffer);
  Resource& plainResource = resources.Buffer({});
  GpuAllocation* foreign = foreignResource.SubresourceAt(0).Allocation();
  GpuAllocation* plain = plainResource.SubresourceAt(0).Allocation();
  u32 queries = 0;
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    auto* query = reinterpret_cast<std::array<u32, sizeof(QueryAddressEscape) / 4>*>(payload.data());
    if (code == EscapeCode::AnnounceForeign) return HResult::Fail;
    if (code == EscapeCode::QueryCapability) (*query)[208 / 4] = 16;
    if (code != EscapeCode::QueryAddress) return HResult::Ok;
    ++queries;
    if ((*query)[140 / 4] == Low32(foreign->GetKernelHandle())) return HResult::Fail;
    (*query)[272 / 4] = (*query)[140 / 4] + 1;
    return HResult::Ok;
  });
  const AllocationBatchRecord batch[] = {{0, 10, 20}, {0, 30, 40}};
  ResourceRing ring;
  ASSERT_TRUE(ring.Push(&foreignResource) && ring.Push(&plainResource));
  EXPECT_EQ(BatchAllocationEscapes(*device, batch, ring), HResult::Fail);
  EXPECT_EQ(queries, 4u);
  EXPECT_TRUE(foreign->IsPairASet());
  ASSERT_EQ(ring.Count(), 2u) << "the batch puts each resource back";
  EXPECT_EQ(ring[0], &foreignResource);
  EXPECT_EQ(ring[1], &plainResource);

  std::array<AddressAnswer, 2> answers{};
  answers[0].first = 5;
  const AllocationCopyRecord exported[] = {{&answers[1]}, {&answers[0]}};
  ResourceRing shared;
  ASSERT_TRUE(shared.Push(&plainResource) && shared.Push(&foreignResource));
  EXPECT_EQ(CopyAllocationsWithEscape(*device, exported, shared), HResult::Fail) << "the last question failed";
  EXPECT_TRUE(shared.Empty());
  EXPECT_EQ(answers[1].first, plain->GetKernelHandle() + 1);
  EXPECT_EQ(answers[0].first, 5u);
  ASSERT_TRUE(shared.Push(&foreignResource) && shared.Push(&plainResource));
  // The GPU reads each allocation into a scratch page of the kind of memory that command chunks take.
  const TraceCapture capture;
  const u64 adapter = device->Memory().AdapterKey();
  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  EXPECT_EQ(CopyAllocationsWithEscape(*device, exported, shared), HResult::Ok);
  TraceProviderReleaseAdapter(adapter);
  std::vector<u32> scratchUsage;
  for (const AllocationUsage& usage : AllocationUsages(capture)) {
    if (usage.size == 4096) scratchUsage.push_back(usage.usageFlags);
  }
  EXPECT_EQ(scratchUsage, std::vector<u32>{Flags<UsageFlag>(UsageFlag::Flag22).Bits()});
  kernel.SetEscapeHandler(nullptr);
}

// A resource that has a companion is answered for by its companion's allocation, whose size counts against the memory
// that is available beside its own; a resource without memory, or one short of its companion, refuses the copy.
TEST_F(StreamTest, ACopyAsksAboutTheCompanionOfAResourceThatHasOne) {
  RefuseChunks();
  Open();
  TestResources resources(*device);
  TestShape pairedShape = kForeignBuffer;
  pairedShape.createFlags = CreateFlag::KernelNotified6 | CreateFlag::Flag9;
  Resource& paired = resources.Create(pairedShape);
  std::vector<u32> asked;
  u32 availableMiB = 16;
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    auto* query = reinterpret_cast<std::array<u32, sizeof(QueryAddressEscape) / 4>*>(payload.data());
    if (code == EscapeCode::QueryCapability) (*query)[208 / 4] = availableMiB;
    if (code == EscapeCode::QueryAddress) asked.push_back((*query)[140 / 4]);
    return HResult::Ok;
  });
  AddressAnswer answer;
  const AllocationCopyRecord record{&answer};
  ResourceRing ring;
  ASSERT_TRUE(ring.Push(&paired));
  EXPECT_EQ(CopyAllocationsWithEscape(*device, {&record, 1}, ring), HResult::InvalidArg) << "no companion yet";
  EXPECT_TRUE(ring.Empty());

  Resource* companion = paired.CreateCompanion();
  ASSERT_NE(companion, nullptr);
  ASSERT_TRUE(ring.Push(&paired));
  EXPECT_EQ(CopyAllocationsWithEscape(*device, {&record, 1}, ring), HResult::Ok);
  EXPECT_EQ(asked, std::vector<u32>{Low32(companion->SubresourceAt(0).Allocation()->GetKernelHandle())});

  // Both allocations and the scratch page count: with no memory at all the copy is refused before anything is asked.
  availableMiB = 0;
  asked.clear();
  ASSERT_TRUE(ring.Push(&paired));
  EXPECT_EQ(CopyAllocationsWithEscape(*device, {&record, 1}, ring), HResult::Fail);
  EXPECT_TRUE(asked.empty());
  kernel.SetEscapeHandler(nullptr);
}

// Neither growing nor recycling waits for the GPU.
TEST_F(StreamTest, ARingGrowsToItsDepthAndThenRecycles) {
  constexpr u16 kVmWait = 6300;
  HwlCmdBuffer& stream = Open();
  const TraceCapture trace;
  ChunkRing ring(device->Memory(), 4, ChunkRing::Kind::Commands);
  kernel.HoldCompletion(true);
  std::vector<Chunk*> chunks;
  for (u32 i = 0; i < 3; ++i) {
    chunks.push_back(ring.Acquire(4096));
    stream.FlushWithReference(*chunks.back()->allocation);
  }
  EXPECT_EQ(ring.Count(), 3u);
  while (kernel.CompleteOneSubmission()) {
  }
  kernel.HoldCompletion(false);
  EXPECT_EQ(ring.Acquire(4096), chunks[0]);
  EXPECT_EQ(ring.Current(), chunks[0]);
  Chunk* larger = ring.Acquire(8192);
  EXPECT_EQ(larger->dwords.size(), 2048u);
  ring.Trim();
  EXPECT_EQ(ring.Count(), 1u);
  EXPECT_EQ(ring.Current(), larger);
  EXPECT_TRUE(std::ranges::none_of(trace.Take(), [](const auto& event) { return event.first == kVmWait; }));
}

// A full ring whose oldest chunk the GPU still uses waits for it, says so in the trace, and grows when the wait runs
// out; a fence chunk is handed out with its first dword cleared, also when it is recycled.
TEST_F(StreamTest, AFullRingWaitsForItsOldestChunkAndGrowsWhenItStaysBusy) {
  constexpr u16 kVmWait = 6300;
  HwlCmdBuffer& stream = Open();
  ChunkRing ring(device->Memory(), 1, ChunkRing::Kind::Fence);
  Chunk* first = ring.Acquire(4096);
  ASSERT_NE(first, nullptr);
  first->dwords[0] = 5;
  kernel.HoldCompletion(true);
  stream.FlushWithReference(*first->allocation);
  const TraceCapture trace;
  const auto start = std::chrono::steady_clock::now();
  Chunk* second = ring.Acquire(4096);
  ASSERT_NE(second, nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_NE(second, first);
  EXPECT_EQ(second->dwords[0], 0u);
  EXPECT_EQ(ring.Count(), 2u);
  EXPECT_EQ(std::ranges::count_if(trace.Take(), [](const auto& event) { return event.first == kVmWait; }), 1);

  while (kernel.CompleteOneSubmission()) {
  }
  kernel.HoldCompletion(false);
  EXPECT_EQ(first->dwords[0], 5u);
  EXPECT_EQ(ring.Acquire(4096), first);
  EXPECT_EQ(first->dwords[0], 0u);
}

// A ring of depth 0 is full from the start, but while it is empty there is no chunk to wait for: it makes one at once.
TEST_F(StreamTest, AnEmptyRingOfNoDepthMakesAChunkWithoutWaiting) {
  constexpr u16 kVmWait = 6300;
  Open();
  const TraceCapture trace;
  ChunkRing ring(device->Memory(), 0, ChunkRing::Kind::Commands);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NE(ring.Acquire(4096), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(std::ranges::none_of(trace.Take(), [](const auto& event) { return event.first == kVmWait; }));
}

// With nothing to wait for, a chunk that cannot be made is no chunk, and the ring stays as it was.
TEST_F(StreamTest, AnEmptyRingWithoutMemoryHandsOutNothing) {
  Open();
  for (ChunkRing::Kind kind : {ChunkRing::Kind::Commands, ChunkRing::Kind::Fence}) {
    ChunkRing ring(device->Memory(), 4, kind);
    platform::testing::FailHeapAllocationAfter(0);
    EXPECT_EQ(ring.Acquire(4096), nullptr);
    EXPECT_EQ(ring.Count(), 0u);
    ASSERT_NE(ring.Acquire(4096), nullptr);
    EXPECT_EQ(ring.Count(), 1u);
  }
}

}  // namespace
}  // namespace qor::test
