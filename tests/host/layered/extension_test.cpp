// The core device's extension operations, called through the layered client.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/core_device.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

// Sends extension operations to the core device by way of `device.Call` and checks three things:
// the result code, the argument block the caller passed in, and the state left behind in the core
// device. Output fields are mostly given a recognisable wrong value first, so that an answer of 0
// or null has to come from the call. The last two tests also change state that lies outside the
// test body, the adapter's chip block and the kernel's submission observer, and put it back before
// they end.
struct Extensions : testing::Test, LayeredDriver {};

TEST_F(Extensions, KeepTheStateThatTheHardwareLayerCommits) {
  GetDisplayStateInfoArgs info;
  // The pattern makes every word non-zero, so the zeros expected below must have been written by
  // the call.
  std::memset(&info, 0xA5, sizeof(info));
  EXPECT_EQ(device.Call<LayerOp::GetDisplayStateInfo>({&info}), HResult::Ok);
  EXPECT_TRUE(std::ranges::all_of(info.words, [](u32 word) { return word == 0; }));
  EXPECT_TRUE(Core().Extensions().displayStateInfoRequested);

  // Emptied so that the flag checked below can only come from the value set next.
  Core().Bindings().dirty = {};
  EXPECT_EQ(device.Call<LayerOp::SetDisplayStateValueA>({1.5f}), HResult::Ok);
  EXPECT_EQ(Core().Extensions().displayStateValueA, 1.5f);
  EXPECT_TRUE(Core().Bindings().dirty.Has(DirtyState::Extensions));

  // Forty words overfill the 32 that are kept, and the last kept word reads 7 only if the copy
  // fills the array to its end.
  const std::vector<u32> block(40, 7);
  EXPECT_EQ(device.Call<LayerOp::SetDisplayStateBlock>({block}), HResult::Ok);
  EXPECT_EQ(Core().Extensions().displayStateBlock.back(), 7u) << "a longer block is cut to the 32 words kept";

  device.Call<LayerOp::SetDepthBoundsRange>({true, 0.25f, 0.75f});
  EXPECT_TRUE(Core().Extensions().depthBoundsEnable);
  EXPECT_EQ(Core().Extensions().depthBoundsMin, 0.25f);
  EXPECT_EQ(Core().Extensions().depthBoundsMax, 0.75f);
  EXPECT_EQ(device.Call<LayerOp::SetProfileValue>({9}), HResult::Ok);
  EXPECT_EQ(Core().Extensions().profileValue, 9u);
}

TEST_F(Extensions, FillTheCoreDevicesPartOfTheDeviceInformation) {
  auto block = std::make_unique<DeviceInfoBlock>();
  std::memset(block.get(), 0xA5, sizeof(*block));
  GetDeviceInfoArgs args{0, 0, block.get()};
  EXPECT_EQ(device.Call<LayerOp::GetDeviceInfo>({&args}), HResult::Ok);
  EXPECT_EQ(block->interfaceLevel, 0u) << "above the fourth interface level";
  const AdapterChipBlock& chip = device.Device().GetAdapter().Chip();
  const ChipInfoEntry& entry = block->entries[0];
  EXPECT_EQ(entry.deviceId, chip.deviceId);
  EXPECT_EQ(entry.revision, chip.revision);
  // A chip that reports a frequency of 0 is expected to give 13'500'000 in its entry, not 0.
  EXPECT_EQ(entry.timestampFrequency, chip.timestampFrequency != 0 ? chip.timestampFrequency : 13'500'000u);
  EXPECT_EQ(entry.memorySize, LocalMemorySize(device.Device().GetAdapter().Caps(), chip));
  EXPECT_EQ(entry.reserved0, 0u);
  u32 filled;
  // The count is read by its byte offset in the block, and copied out with memcpy so that neither
  // alignment nor aliasing matters.
  std::memcpy(&filled, reinterpret_cast<std::byte*>(block.get()) + DeviceInfoBlock::kFilledCountOffset, 4);
  EXPECT_EQ(filled, 1u);

  // The first call has overwritten the pattern, so it is laid down again; otherwise an untouched
  // block could not be told from a filled one. The result is Ok either way.
  std::memset(block.get(), 0xA5, sizeof(*block));
  args.index = 8;
  EXPECT_EQ(device.Call<LayerOp::GetDeviceInfo>({&args}), HResult::Ok);
  EXPECT_EQ(block->interfaceLevel, 0xA5A5A5A5u) << "an index past the last entry writes nothing";
}

// Leaves a trace in both directions: it keeps the argument it was given and writes 42 into the
// record. It returns False because the operation answers Ok when there is no object, so a False
// must have come from here.
struct Callback : ExtensionCallbackObject {
  HResult Invoke(u64 argument, InvokeObjectCallbackRecord& record) override {
    seen = argument;
    record.word = 42;
    return HResult::False;
  }
  u64 seen = 0;
};

TEST_F(Extensions, HandOnWhatTheHardwareLayerServes) {
  Callback callback;
  InvokeObjectCallbackRecord record{0, &callback};
  InvokeObjectCallbackArgs invoke{5, &record};
  EXPECT_EQ(device.Call<LayerOp::InvokeObjectCallback>({&invoke}), HResult::False);
  EXPECT_EQ(callback.seen, 5u);
  EXPECT_EQ(record.word, 42u);
  // `invoke` points at this record, so the next call sees the change without new arguments.
  record.object = nullptr;
  EXPECT_EQ(device.Call<LayerOp::InvokeObjectCallback>({&invoke}), HResult::Ok);

  SynchronizeCaptureArgs capture;
  EXPECT_EQ(device.Call<LayerOp::SynchronizeCapture>({&capture}), HResult::Fail) << "outside a capture";
  GetQueueCounterAArgs counter;
  EXPECT_EQ(device.Call<LayerOp::GetQueueCounterA>({&counter}), HResult::Fail);
  QueryFeatureAArgs feature;
  EXPECT_EQ(device.Call<LayerOp::QueryFeatureA>({&feature}), HResult::False) << "left to the caller";
  EXPECT_EQ(device.Call<LayerOp::ExtensionQueryA>({}), 0u);

  // The adapter has no compute library.
  EnableComputeLibraryArgs compute{};
  EXPECT_EQ(device.Call<LayerOp::EnableComputeLibrary>({&compute}), HResult::Ok);
  // Starts with a non-null pointer, so the null expected afterwards shows that the call clears it.
  GetProfilerObjectArgs profiler{&callback};
  EXPECT_EQ(device.Call<LayerOp::GetProfilerObject>({&profiler}), nullptr);
  EXPECT_EQ(profiler.object, nullptr);
}

TEST_F(Extensions, AnswerForBuffersOnlyAndWithoutAStereoResourceZero) {
  MipSize size{256, 1, 1, 256, 1, 1};
  ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::VertexBuffer);
  Resource* buffer = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(buffer, nullptr);
  // A value that is neither 0 nor a likely address, so the 0 below is known to be written.
  GpuAddress address = 7;
  EXPECT_EQ(device.Call<LayerOp::GetResourceGpuAddress>({buffer, &address}), HResult::Ok);
  EXPECT_EQ(address, 0u) << "the compute library is off";
  // With the library on, in its address space: moved by its base unless the adapter's addresses are there already.
  ComputeLibraryInfo& library = const_cast<AdapterChipBlock&>(device.Device().GetAdapter().Chip()).computeLibrary;
  // `library` refers into the adapter's own chip block, so each assignment below is what the next
  // call sees. Keep to EXPECT until the block is restored: a failed ASSERT would return early and
  // leave it changed.
  const ComputeLibraryInfo before = library;
  const GpuAddress own = buffer->SubresourceAt(0).GpuAddress();
  ASSERT_NE(own, 0u);
  library.mode = 1;
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined. The base is 2^44, so
  // adding it by mistake would show plainly against `own`.
  library.gpuAddressBase = u64{0x1000} << 32;
  library.addressFlags = 0;
  EXPECT_EQ(device.Call<LayerOp::GetResourceGpuAddress>({buffer, &address}), HResult::Ok);
  EXPECT_EQ(address, own) << "the base is the linked library's, and there is no link";
  library.addressFlags = 1;
  EXPECT_EQ(device.Call<LayerOp::GetResourceGpuAddress>({buffer, &address}), HResult::Ok);
  EXPECT_EQ(address, own);
  library = before;

  MipSize texel{4, 4, 1, 4, 4, 1};
  // The buffer's request is used again, so whatever is not replaced here carries over to the
  // texture.
  request.mipSizes = &texel;
  request.dimension = ResourceDimension::Texture2D;
  request.bindFlags = BindFlag::ShaderResource;
  request.format = DxgiFormat::R8G8B8A8Unorm;
  Resource* texture = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(texture, nullptr);
  // The library block is back as it was when the buffer got Ok, so the failure comes from the
  // resource being a texture.
  EXPECT_EQ(device.Call<LayerOp::GetResourceGpuAddress>({texture, &address}), HResult::Fail);

  u32 row = 9;
  EXPECT_EQ(device.Call<LayerOp::GetActiveResourceProperty>({&row}), HResult::Ok);
  EXPECT_EQ(row, 0u);
  EXPECT_EQ(device.Call<LayerOp::GetActiveResourceProperty>({nullptr}), HResult::Ok);
  CreateResourceQueryArgs query{buffer, 1};
  EXPECT_EQ(device.Call<LayerOp::CreateResourceQuery>({&query}), HResult::Ok) << "not a wrapped allocation";
  for (Resource* resource : {buffer, texture}) device.Call<LayerOp::DestroyResource>({resource});
}

// No chunk manager keeps submitted chunks, so a command list cannot be captured; making one still submits the stream.
TEST_F(Extensions, CommandListsSubmitTheMainStreamAndFailWithoutChunksToKeep) {
  u32 submissions = 0;
  // Submits whatever setup recorded before the observer is installed, so the count starts from an
  // empty stream.
  device.Call<LayerOp::Flush>({0});
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  CreateCommandListArgs args{.creatorArgument = 3};
  EXPECT_EQ(device.Call<LayerOp::CreateCommandList>({&args}), HResult::Fail);
  EXPECT_EQ(args.list, nullptr);
  EXPECT_EQ(submissions, 1u) << "an empty stream too";
  ExecuteCommandListArgs execute{};
  EXPECT_EQ(device.Call<LayerOp::ExecuteCommandList>({&execute}), HResult::InvalidArg);

  // A list made by hand still keeps its creator's argument, and its replay fails by name rather than submitting
  // nothing as a success.
  CapturedCmdBuffer list(&Core());
  // Init fails but has already flushed, which takes the count from 1 to 2. Everything after it,
  // both replays and the list without a device, must leave it at 2.
  EXPECT_EQ(list.Init(5), HResult::Fail);
  EXPECT_EQ(list.CreatorArgument(), 5u);
  EXPECT_EQ(submissions, 2u);
  EXPECT_EQ(list.Execute(), HResult::NotImplemented);
  EXPECT_EQ(submissions, 2u);
  CapturedCmdBuffer orphan(nullptr);
  EXPECT_EQ(orphan.Init(6), HResult::Fail);
  EXPECT_EQ(orphan.CreatorArgument(), 6u);
  EXPECT_EQ(orphan.Execute(), HResult::Fail);
  EXPECT_EQ(submissions, 2u) << "without a device nothing is flushed";
  // The observer holds a reference to the local `submissions`, while the kernel belongs to the
  // fixture and outlives it. A submission during teardown would otherwise write to a dead
  // variable.
  kernel.SetSubmissionObserver({});
}

}  // namespace
}  // namespace qor::host
