// Working beside a caller's own GPU work: the compute-only mode, its escapes, and the chip codes that it asks for.
#include <future>
#include <thread>

#include "common/registers.h"
#include "driver/device/blit_client/blit_client.h"
#include "driver/device/extension_operations.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/memory/stream/chunk_manager.h"
#include "driver/memory/stream/reference_lists.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kDispatch = 0x15;

class ComputeMode : public HwlTest {
 public:
  ComputeMode() {
    kernel.SetEscapeHandler([this](EscapeCode code, std::span<std::byte> payload) {
      escapes.emplace_back(code, std::vector(payload.begin(), payload.end()));
      return HResult::Ok;
    });
    EXPECT_EQ(CreateDevice(), HResult::Ok);
    escapes.clear();
  }
  ~ComputeMode() override { kernel.SetEscapeHandler({}); }

  template <typename Payload>
  Payload Sent(size_t index) const {
    Payload payload;
    std::memcpy(&payload, escapes.at(index).second.data(), sizeof(payload));
    return payload;
  }

  std::vector<std::pair<EscapeCode, std::vector<std::byte>>> escapes;
};
QOR_ON_EACH_CHIP(ComputeMode);

TEST_P(ComputeMode, NeedsTheComputeStreamThatTheFrameValueMakes) {
  BeginCaptureRegionArgs begin{.value = 5, .selector = 1};
  EXPECT_EQ(Hwl().DoBeginCaptureRegion(begin), HResult::Fail);
  SynchronizeCaptureArgs frame{.frame = 0x1234'5678'9ABC, .fence = 7};
  ASSERT_EQ(Hwl().DoSynchronizeCapture(frame), HResult::Ok);
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(escapes[0].first, EscapeCode::FrameValue);
  // The escape record is packed to four bytes: its 64-bit value is read as a copy.
  EXPECT_EQ(u64{Sent<FrameValueEscape>(0).value}, frame.frame);
  ASSERT_NE(Hwl().Stream(EngineType::Compute), nullptr);

  ASSERT_EQ(Hwl().DoBeginCaptureRegion(begin), HResult::Ok);
  EXPECT_EQ(Hwl().DoBeginCaptureRegion(begin), HResult::Fail) << "once at a time";
  EndCaptureRegionArgs end;
  EXPECT_EQ(Hwl().DoEndCaptureRegion(end), HResult::Ok);
  EXPECT_EQ(Hwl().DoEndCaptureRegion(end), HResult::Fail) << "not on";
}

// The caller names its interop allocations by their kernel handles. Every buffer after the submission lists the first
// of each array while it lives, and a word that names no allocation of the device is refused, leaving the last arrays.
TEST_P(ComputeMode, ListsTheInteropAllocationsThatTheDeviceKnowsInEveryBuffer) {
  TestResources resources(Core());
  GpuAllocation& first = *resources.Buffer(BindFlag::ShaderResource).SubresourceAt(0).Allocation();
  TestResources doomed(Core());
  GpuAllocation& second = *doomed.Buffer(BindFlag::ShaderResource).SubresourceAt(0).Allocation();
  SubmitCaptureRegionArgs interop{.first = {first.GetKernelHandle()}, .second = {second.GetKernelHandle()}};
  ASSERT_EQ(Hwl().DoSubmitCaptureRegion(interop), HResult::Ok);

  CmdStream& stream = Hwl().Commands();
  const auto listedInNextBuffer = [&](const GpuAllocation& allocation) {
    (void)stream.Flush(FlushReason::CpuWaits);
    Hwl().WriteOcclusionCountBit();  // begins a buffer, with its preamble
    if (ReferenceLists* lists = stream.Chunks().Lists()) {
      for (u32 i = 0; i < lists->AllocationCount(); ++i)
        if (lists->Entry(i)->allocation == allocation.GetKernelHandle()) return true;
      return false;
    }
    return allocation.GetStreamStamp(stream.Desc().Index()) == stream.OpenFenceId();
  };
  EXPECT_TRUE(listedInNextBuffer(first));
  EXPECT_TRUE(listedInNextBuffer(second));

  const u64 unknown[] = {0xDEAD'BEEF, u64{first.GetKernelHandle()} << 32 | first.GetKernelHandle()};
  for (const u64 word : unknown) {
    SCOPED_TRACE(word);
    SubmitCaptureRegionArgs wrong = interop;
    wrong.second[5] = word;
    EXPECT_EQ(Hwl().DoSubmitCaptureRegion(wrong), HResult::InvalidArg);
  }
  EXPECT_TRUE(listedInNextBuffer(second)) << "the refused arrays leave the last ones";

  // The device forgets a destroyed allocation's handle: a later buffer does not name it, nor may a caller.
  const KernelHandle gone = second.GetKernelHandle();
  doomed.Clear();
  (void)stream.Flush(FlushReason::CpuWaits);
  Hwl().Memory().ReleaseAll();
  EXPECT_FALSE(Hwl().Memory().Handles().Knows(gone));
  SubmitCaptureRegionArgs stale{.first = {gone}};
  EXPECT_EQ(Hwl().DoSubmitCaptureRegion(stale), HResult::InvalidArg);
}

// The interop submission holds the lock of the device's streams, not that of the sibling library's streams, which a
// thread of the sibling may hold the while.
TEST_P(ComputeMode, TheInteropSubmissionWaitsForNoLockOfTheSiblingsStreams) {
  if (!Device().IsThreadSafe()) GTEST_SKIP() << "a device without locks";
  std::promise<void> held, done;
  std::thread sibling([&] {
    const LockGuard guard(Core().SyncLock());
    held.set_value();
    done.get_future().wait();
  });
  held.get_future().wait();
  std::future<HResult> submitted = std::async(std::launch::async, [&] {
    SubmitCaptureRegionArgs none{};
    return Hwl().DoSubmitCaptureRegion(none);
  });
  const bool finished = submitted.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  done.set_value();
  sibling.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(submitted.get(), HResult::Ok);
}

// The frame's fence value goes to the kernel in two records of each buffer, the high half first.
TEST_P(ComputeMode, HandsTheKernelTheFramesFenceValueInEveryBuffer) {
  // On a device whose buffers the kernel patches; the chunks of the others carry no records.
  ASSERT_NO_FATAL_FAILURE(RecreateDeviceWithPatchedBuffers());
  SynchronizeCaptureArgs frame{.frame = 1, .fence = 0x0000'0003'0000'0007};
  ASSERT_EQ(Hwl().DoSynchronizeCapture(frame), HResult::Ok);
  CmdStream& stream = Hwl().Commands();
  (void)stream.Flush(FlushReason::CpuWaits);
  Hwl().WriteOcclusionCountBit();
  ReferenceLists* lists = stream.Chunks().Lists();
  ASSERT_NE(lists, nullptr);
  std::vector<std::pair<u32, u32>> records;
  for (const PatchLocation& patch : lists->Patches()) {
    if (PatchLocation::kReferenceKind.Get(patch.slotId) == ToUnderlying(ReferenceKind::InteropFence))
      records.emplace_back(patch.driverId, patch.allocationOffset);
  }
  const std::vector<std::pair<u32, u32>> expected{{0x2AC04, 3}, {0x2AC03, 7}};
  EXPECT_EQ(records, expected);
}

TEST_P(ComputeMode, FlushesOnlyWhatItIsAsked) {
  SendDeviceEscapeArgs none{0};
  const size_t submitted = buffers.size();
  EXPECT_EQ(Hwl().DoSendDeviceEscape(none), HResult::Ok);
  EXPECT_TRUE(escapes.empty());
  EXPECT_EQ(buffers.size(), submitted) << "nothing written";

  SendDeviceEscapeArgs kernelFlush{0b10};
  EXPECT_EQ(Hwl().DoSendDeviceEscape(kernelFlush), HResult::Ok);
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(escapes[0].first, EscapeCode::CacheFlush);
  EXPECT_EQ(Sent<CacheFlushEscape>(0).mode, 0b10u);

  SendDeviceEscapeArgs deviceFlush{0b0100};
  EXPECT_EQ(Hwl().DoSendDeviceEscape(deviceFlush), HResult::Ok);
  EXPECT_EQ(escapes.size(), 1u) << "the device flushes these itself";
  EXPECT_GT(buffers.size(), submitted);
}

// A stream that cannot submit never completes the flush's fence; the request fails instead of waiting for it.
TEST_P(ComputeMode, AFlushThatCannotBeSubmittedFails) {
  CmdStream& stream = Hwl().MainStream();
  stream.CloseKernelContext();
  SendDeviceEscapeArgs deviceFlush{0b0100};
  EXPECT_EQ(Hwl().DoSendDeviceEscape(deviceFlush), HResult::Fail);
  ASSERT_EQ(stream.ReopenKernelContext(), HResult::Ok);
  reportedErrors.clear();
  EXPECT_EQ(Hwl().DoSendDeviceEscape(deviceFlush), HResult::Ok);
}

// The flush that begins the mode pads the buffer so that it submits; a stream without room takes no padding, and
// keeps no room that it does not have.
TEST_P(ComputeMode, TheFlushThatBeginsTheModePadsOnlyWhereThereIsRoom) {
  SynchronizeCaptureArgs frame{.frame = 1, .fence = 1};
  ASSERT_EQ(Hwl().DoSynchronizeCapture(frame), HResult::Ok);
  CmdStream& stream = Hwl().MainStream();
  stream.CloseKernelContext();
  BeginCaptureRegionArgs begin{.value = 5, .selector = 1};
  ASSERT_EQ(Hwl().DoBeginCaptureRegion(begin), HResult::Ok);
  EXPECT_EQ(stream.WritePointer(), nullptr);
  EXPECT_EQ(stream.FreeDwords(), 0u);
  ASSERT_EQ(stream.ReopenKernelContext(), HResult::Ok);
  EndCaptureRegionArgs end;
  EXPECT_EQ(Hwl().DoEndCaptureRegion(end), HResult::Ok);
  reportedErrors.clear();
}

TEST_P(ComputeMode, PacksTheDisplayConfiguration) {
  GetCaptureCapabilityArgs config{.first = 9, .second = 2, .fields = {1, 0, 0xF, 2, 0x5}};
  ASSERT_EQ(Hwl().DoGetCaptureCapability(config), HResult::Ok);
  const DisplayConfigEscape sent = Sent<DisplayConfigEscape>(0);
  EXPECT_EQ(sent.first, 5u) << "past the last value";
  EXPECT_EQ(sent.second, 3u);
  EXPECT_EQ(sent.packed >> 14, (((2u * 16 + 0xF) * 4 + 2) * 16 + 5));
}

TEST_P(ComputeMode, DescribesEachResourcesSubresource) {
  TestResources resources(Core());
  Resource& buffer = resources.Buffer(BindFlag::ShaderResource);
  Resource& texture = resources.Create({.mips = 2});
  Resource* const list[] = {&buffer, nullptr, &texture};
  const ResourceInfoEntry entries[] = {
      {.address = 0xABC000, .value = 1, .kind = 2}, {}, {.subresource = 1, .value = 9, .kind = 3}};
  SendCaptureEscapeArgs request{entries, 3, list};
  ASSERT_EQ(Hwl().DoSendCaptureEscape(request), HResult::Ok);
  ASSERT_EQ(escapes.size(), 1u);
  const std::vector<std::byte>& payload = escapes[0].second;
  ASSERT_EQ(payload.size(), ResourceInfoEscape::SizeFor(3));
  ResourceInfoRecord records[3];
  std::memcpy(records, payload.data() + sizeof(ResourceInfoEscape), sizeof(records));
  EXPECT_EQ(records[0].address, 0xABC000u);
  EXPECT_EQ(records[0].kind, 2u);
  EXPECT_EQ(records[1].address, 0u) << "left out";
  EXPECT_EQ(records[2].address, texture.SubresourceAt(1).GpuAddress());
  EXPECT_EQ(records[2].value, 9u);

  const ResourceInfoEntry past[] = {{.subresource = 2}};
  Resource* const one[] = {&texture};
  SendCaptureEscapeArgs bad{past, 1, one};
  EXPECT_EQ(Hwl().DoSendCaptureEscape(bad), HResult::InvalidArg);
  // A count whose payload size would wrap is refused before anything is written.
  SendCaptureEscapeArgs wrapping{entries, ResourceInfoEscape::kMaxCount + 1, list};
  EXPECT_EQ(Hwl().DoSendCaptureEscape(wrapping), HResult::InvalidArg);
  EXPECT_EQ(escapes.size(), 1u);
}

// A texture's record gives the element that the entry's coordinates name: in a linear layout, the row and the column.
TEST_P(ComputeMode, DescribesTheElementThatTheEntryNames) {
  TestResources resources(Core());
  Resource& texture = resources.Create({.width = 64, .height = 16, .usage = ResourceUsage::Dynamic});
  const SubresourceLayout& layout = texture.SubresourceAt(0).Layout();
  if (!IsLinear(ToAddrTileMode(DriverTileMode(layout.tileMode)))) GTEST_SKIP() << "laid out in tiles here";
  Resource* const list[] = {&texture};
  const ResourceInfoEntry entries[] = {{.x = 5, .y = 3}};
  SendCaptureEscapeArgs request{entries, 1, list};
  ASSERT_EQ(Hwl().DoSendCaptureEscape(request), HResult::Ok);
  ResourceInfoRecord record;
  std::memcpy(&record, escapes.at(0).second.data() + sizeof(ResourceInfoEscape), sizeof(record));
  constexpr u32 kTexelBytes = 4;
  EXPECT_EQ(record.address, texture.SubresourceAt(0).GpuAddress() + (3 * layout.pitch + 5) * kTexelBytes);
}

// The frame value readies the compute stream for the caller's work, which adds its own dwords to every buffer.
TEST_P(ComputeMode, TheFramesComputeStreamKeepsRoomForTheCallersWork) {
  const auto heldDwords = [](const CmdStream& stream) {
    return stream.Chunks().Area(SubStream::Main).FreeDwords() - stream.FreeDwords();
  };
  ASSERT_EQ(Core().CreateStream(EngineType::Compute, StreamKind::Compute), HResult::Ok);
  const u32 plain = heldDwords(*Hwl().Stream(EngineType::Compute));
  DestroyDevice();
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  SynchronizeCaptureArgs frame{.frame = 1, .fence = 1};
  ASSERT_EQ(Hwl().DoSynchronizeCapture(frame), HResult::Ok);
  EXPECT_EQ(heldDwords(*Hwl().Stream(EngineType::Compute)), plain + 2);
}

// The caller's work reads the compute program's registers and its scratch ring: after the frame value the next commit
// binds the program again, and the ring takes memory that the CPU can map.
TEST_P(ComputeMode, TheFrameValueReadiesTheComputeProgramAndItsRing) {
  DestroyDevice();
  Settings().compileLayeredShaders = true;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const std::vector<u32> il = ComputeShaderIl();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Compute, {.il = il});
  ASSERT_TRUE(shader);
  Core().SetComputeShader(shader.get());
  Hwl().CommitState();
  (void)Submit();
  const auto programWritten = [&] {
    Core().MarkTopologyDirty();
    Hwl().CommitState();
    return Submit().registers.contains(0x2C00 + ToUnderlying(reg::ShReg::ComputeProgram));
  };
  EXPECT_FALSE(programWritten());

  std::span<std::byte> ring;
  EXPECT_EQ(Hwl().MapComputeRing(1, ring), HResult::NotImplemented);
  EXPECT_EQ(Hwl().UnmapComputeRing(1), HResult::NotImplemented);
  ASSERT_EQ(Hwl().MapComputeRing(0, ring), HResult::Ok);
  EXPECT_TRUE(ring.empty()) << "no scratch yet";
  EXPECT_EQ(Hwl().UnmapComputeRing(0), HResult::Fail);
  WaveRing& scratch = *Hwl().Pipelines().Rings().computeScratch;
  scratch.SetRequirement(4);
  scratch.Resize(4);
  ASSERT_TRUE(scratch.Update());
  const KernelHandle before = scratch.Allocation()->GetKernelHandle();

  SynchronizeCaptureArgs frame{.frame = 1, .fence = 1};
  ASSERT_EQ(Hwl().DoSynchronizeCapture(frame), HResult::Ok);
  EXPECT_TRUE(programWritten());
  EXPECT_FALSE(programWritten()) << "once";
  ASSERT_TRUE(scratch.Allocation());
  EXPECT_NE(scratch.Allocation()->GetKernelHandle(), before) << "memory that the CPU can map";
  ASSERT_EQ(Hwl().MapComputeRing(0, ring), HResult::Ok);
  EXPECT_EQ(ring.size(), scratch.Allocation()->GetSize());
  EXPECT_EQ(Hwl().UnmapComputeRing(0), HResult::Ok);
  Core().SetComputeShader(nullptr);
}

// Only a resource that asks for it copies into its companion, or from it, and only once the companion has memory;
// the copy is then the blit library's, on the extra copy slot's engine, which records no copy of whole buffers of
// this kind: that answer is the operation's.
TEST_P(ComputeMode, CopiesBetweenAResourceAndItsCompanionOnlyWhenAsked) {
  TestResources resources(Core());
  const TestShape buffer{.dimension = ResourceDimension::Buffer, .format = DxgiFormat::Unknown, .width = 256};
  Resource& plain = resources.Create(buffer);
  TestShape asking = buffer;
  asking.createFlags = CreateFlag::Flag9;
  Resource& paired = resources.Create(asking);
  const u32 toCompanion = 0;
  CopyRegionBetweenResourcesArgs args{&paired, nullptr};
  EXPECT_EQ(Hwl().DoCopyRegionBetweenResources(args), HResult::Fail) << "no flags";
  args.flags = &toCompanion;
  EXPECT_EQ(Hwl().DoCopyRegionBetweenResources(args), HResult::Fail) << "no companion";
  ASSERT_TRUE(paired.CreateCompanion());
  ASSERT_TRUE(plain.CreateCompanion());
  CopyRegionBetweenResourcesArgs unasked{&plain, &toCompanion};
  EXPECT_EQ(Hwl().DoCopyRegionBetweenResources(unasked), HResult::Fail);

  ASSERT_EQ(Core().CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
  CmdStream* extra = Core().Stream(EngineType::ExtraCopy);
  ASSERT_EQ(Core().Blits()->CreateEngineContext(BlitEngineSlot::ExtraCopy, extra, extra), HResult::Ok);
  EXPECT_EQ(Hwl().DoCopyRegionBetweenResources(args), HResult::Fail);
}

TEST_P(ComputeMode, GivesTheChipItsGenerationCodes) {
  DeviceInfoBlock block{};
  GetDeviceInfoArgs args{.index = 0, .block = &block};
  ASSERT_EQ(Core().GetDeviceInfo(args), HResult::Ok);
  const ChipInfoEntry& entry = block.entries[0];
  struct Expected {
    u32 family, revision, familyCode, revisionCode;
  };
  for (const Expected& e : {Expected{110, 0, 12, 28}, Expected{120, 20, 13, 33}, Expected{125, 1, 14, 34},
                            Expected{130, 20, 15, 40}, Expected{135, 1, 16, 42}}) {
    if (e.family != GetParam().family || e.revision != GetParam().revision) continue;
    EXPECT_EQ(entry.familyCode, e.familyCode);
    EXPECT_EQ(entry.revisionCode, e.revisionCode);
  }
}

}  // namespace
}  // namespace qor
