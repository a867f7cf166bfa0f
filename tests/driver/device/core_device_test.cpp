// Opening and closing a core device, and the DXGI entries that reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <thread>

#include "driver/device/layer_chain.h"
#include "driver/device/layers/packet_queue_layer.h"
#include "driver/device/present.h"
#include "driver/device/resource_operations.h"
#include "driver/device/sync_object_mode.h"
#include "driver/front/dxgi_entries.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor::test {
namespace {

TEST(CoreDevice, OpensAndClosesOnEveryChip) {
  for (const host::ChipProfile& chip : host::ChipProfiles()) {
    CoreDriver driver(chip);
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok) << chip.Name();
    EXPECT_TRUE(driver.Core().Memory().Paging().IsEnabled());
  }
}

// The adapter keeps the handle and the callback tables of the device made last, whether or not it was made.
TEST(CoreDevice, TheAdapterKeepsTheCallbacksOfTheLatestDevice) {
  CoreDriver driver;
  EXPECT_EQ(driver.Adapter().LatestDevice().kernelCallbacks, nullptr);
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const DdiAdapter::DeviceCallbacks& latest = driver.Adapter().LatestDevice();
  EXPECT_EQ(latest.kernelCallbacks, &host::Kernel::Callbacks());
  EXPECT_EQ(latest.coreLayerCallbacks, &driver.CoreCallbacks());
  EXPECT_EQ(latest.runtimeDevice, driver.Device().RuntimeDevice());
  driver.DestroyDevice();
  EXPECT_NE(driver.CreateDevice(0x1234), HResult::Ok);
  EXPECT_EQ(driver.Adapter().LatestDevice().kernelCallbacks, &host::Kernel::Callbacks());
}

// A present of nothing fails, but still submits what the device has recorded and keeps the frame latency; the
// runtime is not asked to show anything.
TEST(CoreDevice, APresentWithoutAViewFailsAfterSubmittingTheOpenBuffer) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  u32 submissions = 0;
  driver.kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  CmdStream& stream = driver.Core().MainStream();
  stream.WritePadding(stream.GetSpace(1));
  stream.Advance(1);
  PresentArgs args{};
  EXPECT_EQ(driver.Core().Present(args), HResult::Fail);
  EXPECT_GE(submissions, 1u);
  driver.kernel.SetSubmissionObserver({});

  // The device's reset starts the count of presents again, before it meets the stream that cannot be reset.
  ASSERT_GT(driver.Core().PresentCount(), 0u);
  EXPECT_EQ(driver.Core().ResetState(), HResult::Fail);
  EXPECT_EQ(driver.Core().PresentCount(), 0u);
  EXPECT_TRUE(driver.Core().IsPresentIdle());
}

// The runtime need not listen to submissions: without its callback the device still submits, and closes.
TEST(CoreDevice, SubmitsWithoutTheRuntimesSubmissionCallback) {
  CoreDriver driver;
  driver.CoreCallbacks().notifySubmission = nullptr;
  u32 submissions = 0;
  driver.kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EXPECT_TRUE(driver.Core().MainStream().Flush(FlushReason::Application));
  driver.DestroyDevice();
  EXPECT_GT(submissions, 0u);
  driver.kernel.SetSubmissionObserver({});
}

// The core device's own answers, beneath the hardware layer's: no gamma, no extensions, nothing from the services
// that only the hardware has. What only the hardware layer would build, in a way nobody knows, says so.
TEST(CoreDevice, AnswersTheHardwareLayersServicesWithNothing) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  GammaCaps caps;
  std::memset(&caps, 0xAB, sizeof(caps));
  EXPECT_EQ(core.CoreDevice::GetGammaCaps(caps), HResult::Ok);
  EXPECT_TRUE(std::ranges::all_of(std::as_bytes(std::span(&caps, 1)), [](std::byte b) { return b == std::byte{}; }));
  EXPECT_FALSE(core.CoreDevice::QueryExtensionSupport());
  EXPECT_TRUE(core.QueryExtensionSupport());
  EXPECT_EQ(core.CoreDevice::RunBlitQuery(), 0u);
  EXPECT_EQ(core.CoreDevice::HardwareQueryA(), 0u);
  EXPECT_EQ(core.CoreDevice::GetHardwareContext(), nullptr);
  EXPECT_EQ(core.CoreDevice::PreparePresentSurface(nullptr), HResult::Ok);
  ConvertResourceArgs conversion;
  core.ConvertResource(conversion);  // handed to the hardware layer's view refresh, which has nothing to do
  EXPECT_TRUE(driver.reportedErrors.empty());
  core.CoreDevice::HardwareNoOpA();
  core.CoreDevice::WriteOptionalMarker();
  EXPECT_EQ(core.BlitWithConversion(), HResult::NotImplemented);
}

TEST(CoreDevice, DescribesTheExtentOfTwoSubresourcesInMemory) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  TestResources resources(core);
  const Resource& texture = resources.Create({.width = 100, .height = 30, .mips = 2});
  const Resource& volume =
      resources.Create({.dimension = ResourceDimension::Texture3D, .width = 16, .height = 8, .depth = 4});
  SurfaceLayoutPair record{{&texture.SubresourceAt(1), &volume.SubresourceAt(0)}, {}};
  core.CoreDevice::FillSurfaceLayoutInfo(record);
  for (u32 i = 0; i < 2; ++i) {
    const SubresourceLayout& layout = record.subresources[i]->Layout();
    EXPECT_GE(layout.pitch, i == 0 ? 50u : 16u);
    EXPECT_EQ(record.boxes[i].left | record.boxes[i].top | record.boxes[i].front, 0u);
    EXPECT_EQ(record.boxes[i].right, layout.pitch);
    EXPECT_EQ(record.boxes[i].bottom, layout.alignedHeight);
    EXPECT_EQ(record.boxes[i].back, i == 0 ? 1u : 4u);
  }
  // A record without subresources keeps its boxes.
  SurfaceLayoutPair empty{{}, {ddi::Box{1, 2, 3, 4, 5, 6}, {}}};
  core.CoreDevice::FillSurfaceLayoutInfo(empty);
  EXPECT_EQ(empty.boxes[0].back, 6u);
}

// Before a copy the hardware layer widens both boxes to their subresources' extents, unless the record keeps boxes
// and one of them does not cover its subresource.
TEST(CoreDevice, WidensTheBoxesOfACopyUnlessItKeepsPartialOnes) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  TestResources resources(core);
  const Resource& texture = resources.Create({.width = 100, .height = 30});
  const Resource& volume =
      resources.Create({.dimension = ResourceDimension::Texture3D, .width = 16, .height = 8, .depth = 4});
  const ddi::Box wholeTexture{0, 0, 0, 100, 30, 1}, wholeVolume{0, 0, 0, 16, 8, 4};
  // The texture's rows are padded past its width: its extent in memory is not its own.
  ASSERT_GT(texture.SubresourceAt(0).Layout().pitch, 100u);
  const struct {
    const char* what;
    bool keep;
    ddi::Box first, second;
    bool widened;
  } cases[] = {
      {"partial boxes, not kept", false, {3, 0, 0, 10, 10, 1}, {0, 0, 1, 4, 4, 2}, true},
      {"whole boxes, kept", true, {0, 0, 0, 100, 30, 1}, {0, 0, 0, 16, 8, 1}, true},
      {"the first box off the left edge", true, {1, 0, 0, 100, 30, 1}, wholeVolume, false},
      {"the first box off the top edge", true, {0, 2, 0, 100, 30, 1}, wholeVolume, false},
      {"the first box short of the right edge", true, {0, 0, 0, 99, 30, 1}, wholeVolume, false},
      {"the first box short of the bottom edge", true, {0, 0, 0, 100, 29, 1}, wholeVolume, false},
      {"the second box off the left edge", true, wholeTexture, {4, 0, 0, 16, 8, 4}, false},
      {"the second box short of the bottom edge", true, wholeTexture, {0, 0, 0, 16, 7, 4}, false},
  };
  const auto edges = [](const ddi::Box& box) {
    return std::array{box.left, box.top, box.front, box.right, box.bottom, box.back};
  };
  for (const auto& c : cases) {
    SurfaceLayoutPair record{{&texture.SubresourceAt(0), &volume.SubresourceAt(0)}, {c.first, c.second}, c.keep};
    core.FillSurfaceLayoutInfo(record);
    EXPECT_EQ(edges(record.boxes[0]), edges(c.widened ? wholeTexture : c.first)) << c.what;
    EXPECT_EQ(edges(record.boxes[1]), edges(c.widened ? wholeVolume : c.second)) << c.what;
  }
}

// A shared device has no kernel context of its own to submit to: its main stream gets no chunk manager, and the
// device cannot be made. Its core device is taken down at once, and the chain counts it as none.
TEST(CoreDevice, ASharedDeviceGetsNoCommandStream) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  DdiDevice& companion = driver.Device();
  auto shared = std::make_unique<DdiDevice>(companion.GetAdapter(), &companion);
  const CreateDeviceArgs args{
      companion.RuntimeDevice(), CoreDriver::kD3d11_2Interface,       0, &host::Kernel::Callbacks(), {shared.get()},
      &driver.CoreCallbacks(),   Flags<CreateDeviceFlag>::FromBits(6)};
  EXPECT_EQ(shared->Init(args, true), HResult::Fail);
  EXPECT_TRUE(shared->Has(DeviceFlag::Shared));
  EXPECT_FALSE(shared->Chain().HasCore());
  EXPECT_NE(dynamic_cast<PacketQueueLayer*>(&shared->Chain().Entry(LayerOp::Draw)), nullptr);
  shared.reset();
  EXPECT_TRUE(driver.Core().MainStream().Flush(FlushReason::Application));
}

// The surface-addressing library refuses tiling registers that it cannot decode. The device comes up without it all
// the same, and a resource whose layout needs it fails on its own.
TEST(CoreDevice, StandsWithoutTheAddressingLibraryAndFailsTheLayoutsThatNeedIt) {
  CoreDriver driver;
  driver.Chip().registers.memoryBankConfig = 3;  // no bank count has that code
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const MipSize size{64, 64, 1, 64, 64, 1};
  const ResourceCreateRequest request =
      test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm);
  EXPECT_EQ(driver.Core().CreateResource(request), nullptr);
}

// The hardware layer's configuration words follow the runtime's feature tier: the first and third are set above the
// first tier, which also doubles the second; the fourth is 64 only on the highest tier.
TEST(CoreDevice, SetsItsConfigurationWordsByTheFeatureTier) {
  struct Case {
    u32 interfaceNumber;
    DeviceLimits words;
  };
  const Case cases[] = {
      {0xA0001, {false, 16, false, 8}},
      {0xA0002, {true, 32, true, 8}},
      {kD3d12Interface, {true, 32, true, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interfaceNumber);
    CoreDriver driver;
    ASSERT_EQ(driver.CreateDevice(c.interfaceNumber), HResult::Ok);
    const DeviceLimits& words = driver.Core().Limits();
    EXPECT_EQ(words.aboveFirstTier, c.words.aboveFirstTier);
    EXPECT_EQ(words.vertexBufferSlots, c.words.vertexBufferSlots);
    EXPECT_EQ(words.word2, c.words.word2);
    EXPECT_EQ(words.unorderedAccessSlots, c.words.unorderedAccessSlots);
  }
}

// The locks of the checked kind exclude another thread only on a device that the runtime may call from several.
TEST(CoreDevice, ItsCheckedLocksExcludeOnlyOnAThreadSafeDevice) {
  for (const bool threadSafe : {false, true}) {
    CoreDriver driver;
    driver.Settings().threadSafeEnable = threadSafe;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    ASSERT_EQ(driver.Device().IsThreadSafe(), threadSafe);
    CoreDevice& core = driver.Core();
    for (Lock* lock : {&core.SyncLock(), &core.ResourceLock()}) {
      const LockGuard held(*lock);
      bool entered = false;
      std::thread([&] {
        entered = lock->TryEnter();
        if (entered) lock->Leave();
      }).join();
      EXPECT_EQ(entered, !threadSafe) << threadSafe;
    }
  }
}

// The driver checks on destruction that nothing is left.
TEST(CoreDevice, SurvivesEveryFailureOfTheHeap) {
  for (size_t n = 0, reached = true; reached; ++n) {
    CoreDriver driver;
    platform::testing::FailHeapAllocationAfter(n);
    const HResult result = driver.CreateDevice();
    reached = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter({});
    EXPECT_TRUE(reached || result == HResult::Ok);
  }
}

TEST(CoreDevice, SurvivesEveryFailureOfTheKernel) {
  for (u32 n = 1, reached = true; reached; ++n) {
    CoreDriver driver;
    driver.kernel.FailCall(n);
    const HResult result = driver.CreateDevice();
    reached = driver.kernel.HasFailedCall();
    driver.kernel.FailCall(0);
    EXPECT_TRUE(reached || result == HResult::Ok);
  }
}

// A switch into sync-object mode that fails on the way undoes what it did, and the next one makes it.
TEST(CoreDevice, AFailedSwitchIntoSyncObjectModeIsUndoneAndTriedAgain) {
  u32 refused = 0;
  for (u32 n = 1, reached = true; reached; ++n) {
    CoreDriver driver;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    CoreDevice& core = driver.Core();
    SyncObjectMode& mode = core.SyncMode();
    const u32 syncObjects = driver.Device().SyncObjects().Count();
    driver.kernel.FailCall(n);
    mode.Enable();
    reached = driver.kernel.HasFailedCall();
    driver.kernel.FailCall(0);
    if (!mode.IsOn()) {
      ++refused;
      EXPECT_EQ(core.Stream(EngineType::SyncCopy), nullptr) << n;
      EXPECT_EQ(driver.Device().SyncObjects().Count(), syncObjects) << n;
    }
    mode.Enable();
    EXPECT_TRUE(mode.IsOn()) << n;
    EXPECT_NE(core.Stream(EngineType::SyncCopy), nullptr) << n;
  }
  EXPECT_GE(refused, 2u) << "the stream and the semaphore can each fail";
}

// A main stream that cannot be made with residency on is made once more without it, and the device works without GPU
// addresses. Only below Direct3D 12, whose GPU addresses exist only with residency.
TEST(CoreDevice, MakesItsMainStreamWithoutResidencyWhenItCannotWithIt) {
  bool fellBack = false;
  for (u32 n = 1, reached = true; reached && !fellBack; ++n) {
    CoreDriver driver;
    driver.kernel.FailCall(n);
    const HResult result = driver.CreateDevice();
    reached = driver.kernel.HasFailedCall();
    driver.kernel.FailCall(0);
    if (!reached || result != HResult::Ok || driver.Core().Memory().Paging().IsEnabled()) continue;
    fellBack = true;
    EXPECT_TRUE(driver.Core().MainStream().Flush(FlushReason::Application));
  }
  EXPECT_TRUE(fellBack);
}

struct DxgiTest : testing::Test, CoreDriver {
  DxgiTest() { FillDxgiFuncs(dxgi); }
  DxgiFuncs dxgi{};
};

TEST_F(DxgiTest, RefusesAMissingRecordOrDevice) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  EXPECT_EQ(dxgi.getGammaCaps(nullptr), HResult::InvalidArg);
  EXPECT_EQ(dxgi.checkPresentDurationSupport(nullptr), HResult::Fail);
  GammaCaps gamma{};
  DxgiGammaCapsArgs noDevice{{}, &gamma};
  EXPECT_EQ(dxgi.getGammaCaps(&noDevice), HResult::InvalidArg);
}

TEST_F(DxgiTest, AnswersAboutTheDisplay) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  GammaCaps gamma{};
  DxgiGammaCapsArgs gammaArgs{DeviceHandle(), &gamma};
  EXPECT_EQ(dxgi.getGammaCaps(&gammaArgs), HResult::Ok);
  EXPECT_EQ(gamma.controlPoints[gamma.controlPointCount - 1], 1.0f);

  kernel.SetEscapeHandler([](EscapeCode code, std::span<std::byte> payload) {
    if (code == EscapeCode::DisplayCommand) std::memcpy(&payload[192], &payload[156], sizeof(u32));
    return HResult::Ok;
  });
  DxgiPresentDurationArgs duration{DeviceHandle(), 0, 166667, {1, 1}};
  kernel.FailCall(1);
  EXPECT_TRUE(Failed(dxgi.checkPresentDurationSupport(&duration)));
  EXPECT_EQ(duration.closest.larger, 1u);
  EXPECT_EQ(dxgi.checkPresentDurationSupport(&duration), HResult::Ok);
  EXPECT_EQ(duration.closest.larger, 166667u);
}

// Out words are copied back only on success, and only those that the operation answers.
TEST_F(DxgiTest, AnswersAboutOverlaysAndMarksReclaimedResourcesDiscardedFirst) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  DxgiOverlayCapsArgs overlay{DeviceHandle(), 0, 7, 0x5A5A};
  EXPECT_EQ(dxgi.getMultiplaneOverlayCaps(&overlay), HResult::Ok);
  EXPECT_EQ(overlay.maxPlanes, 0u);
  EXPECT_EQ(overlay.groupCount, 0x5A5Au);
  DxgiOverlayGroupCapsArgs group{DeviceHandle(), 0, 0, {.maxPlanes = 9, .overlayCaps = 0x5A}};
  EXPECT_EQ(dxgi.getMultiplaneOverlayGroupCaps(&group), HResult::Ok);
  EXPECT_EQ(group.caps.maxPlanes, 0u);
  EXPECT_EQ(group.caps.overlayCaps, 0u);
  EXPECT_EQ(group.caps.maxStretch, 4.0f);
  EXPECT_EQ(group.caps.maxShrink, 0.25f);
  // Beneath the entry, which hands the device zeros, the device answers four of the words and leaves the overlay word.
  OverlayGroupCaps caps{.maxPlanes = 9, .maxStretch = 1.0f, .maxShrink = 1.0f, .overlayCaps = 0x77, .stereoCaps = 3};
  EXPECT_EQ(Core().GetMultiplaneOverlayGroupCaps(0, 0, caps), HResult::Ok);
  EXPECT_EQ(caps.maxPlanes, 0u);
  EXPECT_EQ(caps.maxStretch, 4.0f);
  EXPECT_EQ(caps.maxShrink, 0.25f);
  EXPECT_EQ(caps.overlayCaps, 0x77u);
  EXPECT_EQ(caps.stereoCaps, 0u);

  TestResources made(Core());
  Resource* buffer = &made.Buffer(BindFlag::VertexBuffer);
  const std::vector<ddi::HResource> resources(3, ddi::HResource{&buffer});
  std::vector<u32> discarded(4, 7);
  DxgiReclaimArgs reclaim{DeviceHandle(), resources.data(), discarded.data(), 3};
  EXPECT_EQ(dxgi.reclaimResources(&reclaim), HResult::Ok);
  EXPECT_EQ(discarded, (std::vector<u32>{0, 0, 0, 7})) << "nothing was offered, so nothing was lost";
  reclaim.discarded = nullptr;
  EXPECT_EQ(dxgi.reclaimResources(&reclaim), HResult::Ok);
}

// A layer that answers S_FALSE, with answers that no caller may take, and counts the residency batches.
struct HesitantLayer final : DdiLayer {
  using DdiLayer::DdiLayer;
  HResult QueryResourceResidency(Resources resources, ResidencyStatus*) override {
    batches.push_back(u32(resources.size()));
    return HResult::False;
  }
  HResult CheckPresentDurationSupport(u32, u32, PresentDurations& closest) override {
    closest = {5, 6};
    return HResult::False;
  }
  HResult GetMultiplaneOverlayCaps(u32, u32& maxPlanes) override {
    maxPlanes = 5;
    return HResult::False;
  }
  HResult GetMultiplaneOverlayGroupCaps(u32, u32, OverlayGroupCaps& caps) override {
    caps.maxPlanes = 5;
    return HResult::False;
  }
  std::vector<u32> batches;
};

// Any answer but S_OK goes back as it is, leaves the caller's record alone and ends a residency query.
TEST_F(DxgiTest, PassesBackAnAnswerOtherThanSuccessAndCopiesNothing) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto layer = MakeOwned<HesitantLayer>(Device());
  ASSERT_TRUE(layer);
  HesitantLayer& hesitant = *layer;
  Device().Chain().InsertAboveCore(std::move(layer));

  const std::vector<ddi::HResource> resources(70);
  std::vector<ResidencyStatus> statuses(70);
  DxgiResidencyArgs residency{DeviceHandle(), resources.data(), statuses.data(), 70};
  EXPECT_EQ(dxgi.queryResourceResidency(&residency), HResult::False);
  EXPECT_EQ(hesitant.batches, std::vector<u32>{32});
  DxgiPresentDurationArgs duration{DeviceHandle(), 0, 166667, {1, 1}};
  EXPECT_EQ(dxgi.checkPresentDurationSupport(&duration), HResult::False);
  EXPECT_EQ(duration.closest.larger, 1u);
  DxgiOverlayCapsArgs overlay{DeviceHandle(), 0, 7, 0};
  EXPECT_EQ(dxgi.getMultiplaneOverlayCaps(&overlay), HResult::False);
  EXPECT_EQ(overlay.maxPlanes, 7u);
  DxgiOverlayGroupCapsArgs group{DeviceHandle(), 0, 0, {.maxPlanes = 9}};
  EXPECT_EQ(dxgi.getMultiplaneOverlayGroupCaps(&group), HResult::False);
  EXPECT_EQ(group.caps.maxPlanes, 9u);
}

// A list that names no resource in some entry is refused whole.
TEST_F(DxgiTest, RefusesResourceListsWithAnEmptyEntry) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  TestResources made(Core());
  Resource* buffer = &made.Buffer(BindFlag::VertexBuffer);
  const ddi::HResource resources[] = {ddi::HResource{&buffer}, ddi::HResource{}};
  std::vector<ResidencyStatus> statuses(2);
  DxgiOfferArgs offer{DeviceHandle(), resources, 1, OfferPriority::Low};
  EXPECT_EQ(dxgi.offerResources(&offer), HResult::Ok);
  DxgiReclaimArgs reclaim{DeviceHandle(), resources, nullptr, 1};
  EXPECT_EQ(dxgi.reclaimResources(&reclaim), HResult::Ok);

  offer.count = reclaim.count = 2;
  EXPECT_EQ(dxgi.offerResources(&offer), HResult::InvalidArg);
  EXPECT_EQ(dxgi.reclaimResources(&reclaim), HResult::InvalidArg);
  DxgiResidencyArgs residency{DeviceHandle(), resources, statuses.data(), 2};
  EXPECT_EQ(dxgi.queryResourceResidency(&residency), HResult::InvalidArg);
  DxgiRotateArgs rotate{DeviceHandle(), resources, 2};
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::InvalidArg);
}

TEST_F(DxgiTest, TakesListsOfAnyLength) {
  Settings().systemMemoryLayerEnable = true;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const std::vector<ddi::HResource> resources(70);
  std::vector<ResidencyStatus> statuses(71);
  DxgiResidencyArgs residency{DeviceHandle(), resources.data(), statuses.data(), 70};
  EXPECT_EQ(dxgi.queryResourceResidency(&residency), HResult::Ok);
  EXPECT_EQ(std::ranges::count(statuses, ResidencyStatus::GpuMemory), 70);

  TestResources made(Core());
  std::vector<Resource*> buffers;
  for (u32 i = 0; i < 70; ++i) buffers.push_back(&made.Buffer(BindFlag::VertexBuffer));
  std::vector<ddi::HResource> handles;
  for (Resource*& buffer : buffers) handles.push_back({&buffer});
  DxgiRotateArgs rotate{DeviceHandle(), handles.data(), 70};
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::Ok);
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::OutOfMemory);
  platform::testing::FailHeapAllocationAfter({});
}

// Up to 16 resources are offered and reclaimed without the heap; the empty entries then reach the operation, which
// refuses them. With 17 the entry's list is the first thing that needs memory.
TEST_F(DxgiTest, OffersOfMoreThanSixteenTakeTheirListFromTheHeap) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const std::vector<ddi::HResource> resources(17);
  std::vector<u32> discarded(17);
  for (const auto& [count, answer] : {std::pair{16u, HResult::InvalidArg}, {17u, HResult::OutOfMemory}}) {
    DxgiOfferArgs offer{DeviceHandle(), resources.data(), count, OfferPriority::Low};
    DxgiReclaimArgs reclaim{DeviceHandle(), resources.data(), discarded.data(), count};
    platform::testing::FailHeapAllocationAfter(0);
    EXPECT_EQ(dxgi.offerResources(&offer), answer) << count;
    platform::testing::FailHeapAllocationAfter(0);
    EXPECT_EQ(dxgi.reclaimResources(&reclaim), answer) << count;
    platform::testing::FailHeapAllocationAfter({});
    EXPECT_EQ(dxgi.offerResources(&offer), HResult::InvalidArg) << count;
  }
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// A Direct3D 12 device's handles hold objects that no layer knows, which are never taken for core resources.
TEST_F(DxgiTest, RefusesTheResourceHandlesOfDirect3D12) {
  ASSERT_EQ(CreateDevice(kD3d12Interface), HResult::Ok);
  u64 notACoreResource = 0x1234;
  const ddi::HResource handle{&notACoreResource};
  DxgiRotateArgs rotate{DeviceHandle(), &handle, 1};
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::InvalidArg);
  DxgiPriorityArgs priority{DeviceHandle(), handle, 1};
  EXPECT_EQ(dxgi.setResourcePriority(&priority), HResult::InvalidArg);
  DxgiResolveSharedArgs resolve{DeviceHandle(), handle};
  EXPECT_EQ(dxgi.resolveSharedResource(&resolve), HResult::InvalidArg);
  EXPECT_EQ(notACoreResource, 0x1234u);
}

}  // namespace
}  // namespace qor::test
