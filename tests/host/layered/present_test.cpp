// Presents through the layered client: which surface reaches the runtime, and the bookkeeping after every present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/resource_desc.h"
#include "driver/device/subresource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "interface/kernel_escape.h"
#include "interface/query_escapes.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

struct Presents : testing::Test {
  // What reached the runtime's present callbacks: the records, and the plane count of each present of planes.
  std::vector<DxgiPresentRecord>& Presented() {
    std::ranges::copy(device.TakePresents(), std::back_inserter(presented));
    return presented;
  }
  std::vector<u32>& Planes() {
    for (const DxgiPresentPlanesRecord& record : device.TakePlanePresents()) planes.push_back(record.planeCount);
    return planes;
  }

  CoreDevice& Core() const { return device.Device().Core(); }

  Resource* Texture(u32 arraySize, u32 samples = 1) {
    std::vector<MipSize> sizes(arraySize, MipSize{64, 64, 1, 64, 64, 1});
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = BindFlag::ShaderResource | BindFlag::RenderTarget;
    request.mipLevels = 1;
    request.arraySize = arraySize;
    request.sampleCount = samples;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    resources.push_back(resource);
    return resource;
  }

  HResult Present(PresentArgs args) { return device.Call<LayerOp::Present>({&args}); }

  // The texels of a texture of Texture's size.
  std::vector<u32> Read(Resource* texture) {
    qor::Mapping mapping;
    texture->MapSubresource(0, MapType::Read, 0, mapping);
    std::vector<u32> texels(64 * 64);
    if (!mapping.data) {
      ADD_FAILURE() << "not mapped";
      return texels;
    }
    for (u32 y = 0; y < 64; ++y) {
      std::memcpy(&texels[y * 64], static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch, 64 * 4);
    }
    texture->UnmapSubresource(0);
    return texels;
  }

  KernelHandle HandleOf(Resource* resource, u32 subresource) const {
    return resource->SubresourceAt(subresource).Allocation()->GetKernelHandle();
  }

  ~Presents() override {
    for (Resource* resource : resources) device.Call<LayerOp::DestroyResource>({resource});
  }

  std::vector<DxgiPresentRecord> presented;
  std::vector<u32> planes;
  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel{DefaultChipProfile()};
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
  std::vector<Resource*> resources;
};

// Before the adapter reads its settings, and cleared after the device is gone.
struct MemoryIndicator {
  MemoryIndicator() { SetSetting(&SettingsBlock::presentMemoryIndicator, "1"); }
  ~MemoryIndicator() { platform::testing::ClearRegistry(); }
};

// The memory indicator marks each view that is presented.
struct IndicatedPresents : MemoryIndicator, Presents {
  bool IsMarked(Resource* resource, u32 subresource) {
    Mapping mapping;
    resource->MapSubresource(subresource, MapType::Read, 0, mapping);
    EXPECT_NE(mapping.data, nullptr);
    u32 texel = 0;
    if (mapping.data) std::memcpy(&texel, mapping.data, sizeof(texel));
    resource->UnmapSubresource(subresource);
    return texel != 0;
  }
};

TEST_F(IndicatedPresents, ShowTheViewOfAStereoPairThatTheFlagsAskFor) {
  struct Case {
    u32 arraySize;
    Flags<PresentFlag> flags;
    u32 view;
  };
  const Case cases[] = {
      {2, PresentFlag::PreferRight, 1},
      {2, PresentFlag::PreferRight | PresentFlag::TemporaryMono, 0},
      {1, PresentFlag::PreferRight, 0},
  };
  for (const Case& c : cases) {
    Resource* source = Texture(c.arraySize);
    Presented().clear();
    EXPECT_EQ(Present({.source = source, .flags = c.flags}), HResult::Ok);
    ASSERT_EQ(Presented().size(), 1u);
    EXPECT_EQ(Presented()[0].source, HandleOf(source, c.view));
    EXPECT_EQ(Presented()[0].context, Core().MainStream().Context().Handle());
    for (u32 view = 0; view < c.arraySize; ++view) EXPECT_EQ(IsMarked(source, view), view == c.view) << view;
  }
  Presented().clear();
  EXPECT_EQ(Present({.source = Texture(2), .flags = PresentFlag::SkipRuntime}), HResult::Ok);
  EXPECT_TRUE(Presented().empty());
}

TEST_F(Presents, CountIdlePresentsAndTrimTheBindingsNowAndThen) {
  Resource* image = Texture(1);
  BindingState& bindings = Core().Bindings();
  bindings.vertexBuffers.count = 3;
  bindings.indexBufferBound = 1;
  for (u32 present = 1; present <= 10; ++present) {
    EXPECT_EQ(Present({.source = image}), HResult::Ok);
    EXPECT_EQ(bindings.vertexBuffers.count, present < 10 ? 3u : 1u) << present;
  }
  EXPECT_EQ(bindings.indexBufferBound, 0u);
  EXPECT_EQ(Core().PresentCount(), 10u);
  EXPECT_EQ(Core().IdlePresentCount(), 10u) << "no draw since the device was made";
  device.Call<LayerOp::Draw>({3, 0});
  (void)device.TakeReportedErrors();
  for (u32 present = 0; present < 3; ++present) EXPECT_EQ(Present({.source = image}), HResult::Ok);
  EXPECT_EQ(Core().IdlePresentCount(), 2u);
}

// Before the adapter reads its settings: commands buffers start small and grow where they keep overflowing.
struct AdaptiveChunks {
  AdaptiveChunks() { SetSetting(&SettingsBlock::chunkAdaptScale, "1"); }
  ~AdaptiveChunks() { platform::testing::ClearRegistry(); }
};
struct AdaptingPresents : AdaptiveChunks, Presents {
  // Of a buffer of the main stream that holds nothing of ours.
  u32 CapacityOfTheNextBuffer() {
    CmdStream& stream = Core().MainStream();
    (void)stream.FlushAlways(FlushReason::Application);
    return stream.FreeDwords();
  }
};

// Every tenth present, a sub-stream that overflowed more often than ten times the scale gets larger buffers.
TEST_F(AdaptingPresents, GrowTheBuffersThatOverflowedEveryTenthPresent) {
  Resource* image = Texture(1);
  CmdStream& stream = Core().MainStream();
  for (u32 overflow = 0; overflow < 11; ++overflow) {
    const std::span<u32> rest = stream.GetSpace(stream.FreeDwords() - 8);
    stream.WritePadding(rest);
    stream.Advance(u32(rest.size()));
    (void)stream.GetSpace(16);
  }
  const u32 before = CapacityOfTheNextBuffer();
  for (u32 present = 1; present <= 10; ++present) {
    EXPECT_EQ(Present({.source = image}), HResult::Ok);
    const u32 capacity = CapacityOfTheNextBuffer();
    if (present < 10) {
      EXPECT_EQ(capacity, before) << present;
    } else {
      EXPECT_GT(capacity, before);
    }
  }
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

TEST_F(Presents, GiveTheStagingMemoryBackAfterTenIdleOnes) {
  Resource* image = Texture(1);
  const std::array<u8, 64 * 64 * 4> texels{};
  image->SubresourceAt(0).Upload({0, 0, 0, 64, 64, 1}, texels.data(), 64 * 4, sizeof(texels), true, 0);
  const StagingBuffer& staging = *Core().CopyHelper().Buffer(EngineType::Main);
  // The first present after the upload is not idle.
  for (u32 present = 0; present <= 10; ++present) {
    EXPECT_TRUE(staging.IsMapped()) << present;
    EXPECT_EQ(Present({.source = image}), HResult::Ok);
  }
  EXPECT_EQ(Core().IdlePresentCount(), 10u);
  EXPECT_FALSE(staging.IsMapped());
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// Of several surfaces the runtime is handed the last, to the destination's subresource that the record names; of a
// single surface, to the destination's subresource of the view presented.
TEST_F(Presents, HandTheRuntimeTheLastOfSeveralSurfaces) {
  Resource* first = Texture(1);
  Resource* last = Texture(1);
  Resource* destination = Texture(2);
  int context = 0;
  Resource* const surfaces[] = {first, last};
  EXPECT_EQ(Present({.destination = destination,
                     .destinationSubresource = 1,
                     .dxgiContext = &context,
                     .surfaces = surfaces,
                     .surfaceCount = 2}),
            HResult::Ok);
  EXPECT_EQ(Present({.source = first, .destination = destination, .destinationSubresource = 1}), HResult::Ok);
  ASSERT_EQ(Presented().size(), 2u);
  EXPECT_EQ(Presented()[0].source, HandleOf(last, 0));
  EXPECT_EQ(Presented()[0].destination, HandleOf(destination, 1));
  EXPECT_EQ(Presented()[0].dxgiContext, &context);
  EXPECT_EQ(Presented()[1].source, HandleOf(first, 0));
  EXPECT_EQ(Presented()[1].destination, HandleOf(destination, 0));
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// Two of the driver's own present flags: a reference to the source after the present, in a buffer that is submitted
// on its own, and the copy stream of the sync-object mode before it has signalled anything.
TEST_F(Presents, FollowTheDriversOwnFlags) {
  Resource* image = Texture(1);
  u32 submissions = 0;
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  for (const bool reference : {false, true}) {
    device.Call<LayerOp::Flush>({0});
    submissions = 0;
    PresentArgs args{.source = image};
    args.flags.Set(PresentFlag::ReferenceSource, reference);
    EXPECT_EQ(Present(args), HResult::Ok);
    EXPECT_EQ(submissions, reference ? 1u : 0u) << "nothing else was in the buffer";
  }
  kernel.SetSubmissionObserver({});

  Core().SyncMode().Enable();
  ASSERT_TRUE(Core().SyncMode().IsOn());
  Presented().clear();
  EXPECT_EQ(Present({.source = image}), HResult::Ok);
  EXPECT_EQ(Present({.source = image, .flags = PresentFlag::OnSyncStream}), HResult::Ok);
  ASSERT_EQ(Presented().size(), 2u);
  EXPECT_EQ(Presented()[0].context, Core().MainStream().Context().Handle());
  EXPECT_EQ(Presented()[1].context, Core().Stream(EngineType::SyncCopy)->Context().Handle());
  // There the reference is a buffer of the copy stream's own.
  submissions = 0;
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  EXPECT_EQ(Present({.source = image, .flags = PresentFlag::OnSyncStream | PresentFlag::ReferenceSource}), HResult::Ok);
  EXPECT_EQ(submissions, 1u);
  kernel.SetSubmissionObserver({});
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

TEST_F(Presents, RefuseWhatTheirRecordsCannotHold) {
  Resource* image = Texture(1);
  OverlayPlane plane{.resource = image};
  EXPECT_EQ(Present({.planeCount = 0, .planes = &plane}), HResult::Fail);
  EXPECT_EQ(Present({.planeCount = 1, .planes = &plane}), HResult::Ok);
  EXPECT_EQ(Planes(), std::vector<u32>{1});
  // The runtime's record has room for 16 planes.
  std::vector<OverlayPlane> many(17, plane);
  EXPECT_EQ(Present({.planeCount = 17, .planes = many.data()}), HResult::InvalidArg);
  EXPECT_EQ(Planes(), std::vector<u32>{1});

  // A multisampled one of several surfaces reaches no runtime, but what the stream holds is submitted all the same.
  Resource* multisampled = Texture(1, 4);
  Resource* const surfaces[] = {image, multisampled};
  u32 submissions = 0;
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  CmdStream& stream = Core().MainStream();
  stream.WritePadding(stream.GetSpace(1));
  stream.Advance(1);
  Presented().clear();
  EXPECT_EQ(Present({.surfaces = surfaces, .surfaceCount = 2}), HResult::InvalidArg);
  EXPECT_GE(submissions, 1u);
  EXPECT_TRUE(Presented().empty());
  // Asked to, it still references the first surface after the stream is flushed.
  device.Call<LayerOp::Flush>({0});
  submissions = 0;
  EXPECT_EQ(Present({.flags = PresentFlag::ReferenceSource, .surfaces = surfaces, .surfaceCount = 2}),
            HResult::InvalidArg);
  EXPECT_EQ(submissions, 1u);
  kernel.SetSubmissionObserver({});
  EXPECT_EQ(Present({.source = nullptr}), HResult::Fail);
}

// Once the copy stream of the sync-object mode has signalled a copy, presents follow it on that stream.
TEST_F(Presents, GoToTheCopyStreamOnceItHasSignalledACopy) {
  Resource* image = Texture(1);
  Core().SyncMode().Enable();
  ASSERT_TRUE(Core().SyncMode().IsOn());
  EXPECT_EQ(Present({.source = image}), HResult::Ok);
  SyncObject* semaphore = device.Device().CreateSyncObject(INT32_MAX);
  ASSERT_NE(semaphore, nullptr);
  Core().SyncMode().SignalCopied(*semaphore);
  EXPECT_EQ(Present({.source = image}), HResult::Ok);
  ASSERT_EQ(Presented().size(), 2u);
  EXPECT_EQ(Presented()[0].context, Core().MainStream().Context().Handle());
  EXPECT_EQ(Presented()[1].context, Core().Stream(EngineType::SyncCopy)->Context().Handle());
  Core().SyncMode().Forget(*semaphore);
  device.Device().DestroySyncObject(semaphore);
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// A device whose kernel-mode driver reports the output mode of the given index.
struct OutputModePresents : Presents {
  void UseOutputMode(u32 index) {
    kernel.SetEscapeHandler([index](EscapeCode code, std::span<std::byte> bytes) {
      if (code != EscapeCode::QueryOutputMode) return HResult::Ok;
      QueryOutputModeEscape query;
      EXPECT_EQ(bytes.size(), sizeof(query));
      std::memcpy(&query, bytes.data(), sizeof(query));
      query.hasMode = 1;
      query.modeIndex = index;
      std::memcpy(bytes.data(), &query, sizeof(query));
      return HResult::Ok;
    });
    const_cast<AdapterCapsBlock&>(device.Device().GetAdapter().Caps()).caps.Set(AdapterCap::DisplayEscapes);
    auto& settings = const_cast<SettingsBlock&>(Core().Settings());  // the device's own copy
    settings.displayFeaturesEnable = settings.outputModeQueryEnable = true;
    ASSERT_TRUE(device.Device().HasOutputMode());
  }

  Resource* Primary(u32 width, u32 height) {
    test::PrimaryRequest request(width, height, DxgiFormat::B8G8R8A8Unorm);
    Resource* primary = device.Call<LayerOp::CreateResource>({&request.request});
    EXPECT_NE(primary, nullptr);
    return primary;
  }

  ~OutputModePresents() override { kernel.SetEscapeHandler({}); }
};

// An output mode that needs the image converted hands the runtime the scratch primary that the first primary made, in
// use from then on; a present to a destination of its own takes the image as it is.
TEST_F(OutputModePresents, HandTheRuntimeTheScratchPrimaryWhereTheModeConverts) {
  UseOutputMode(2);  // a mode of one view across, which converts
  Resource* primary = Primary(64, 64);
  ASSERT_NE(primary, nullptr);
  resources.push_back(primary);
  const Resource* scratch = Core().OutputScratch();
  ASSERT_NE(scratch, nullptr);

  EXPECT_EQ(Present({.source = primary}), HResult::Ok);
  ASSERT_EQ(Presented().size(), 1u);
  EXPECT_EQ(Presented()[0].source, scratch->SubresourceAt(0).Allocation()->GetKernelHandle());
  EXPECT_EQ(scratch->SubresourceAt(0).Usage(), UsageState::Used);
  EXPECT_EQ(Present({.source = primary, .destination = Texture(1)}), HResult::Ok);
  ASSERT_EQ(Presented().size(), 2u);
  EXPECT_EQ(Presented()[1].source, primary->SubresourceAt(0).Allocation()->GetKernelHandle());
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// The scratch primary of a mode of two views across is as wide as one view of the primaries, in the display's
// common format; a primary of another size makes a new one, and it goes with the last primary.
TEST_F(OutputModePresents, KeepAScratchPrimaryOfOneViewOfTheMode) {
  UseOutputMode(1);
  ASSERT_EQ(device.Device().QueryOutputMode().count, 2u);
  const auto shape = [this] {
    const Resource* scratch = Core().OutputScratch();
    if (!scratch) return std::array<u32, 3>{};
    const SubresourceLayout& layout = scratch->SubresourceAt(0).Layout();
    return std::array{layout.width, layout.height, u32(scratch->Desc().format)};
  };
  constexpr u32 kCommonFormat = u32(DxgiFormat::R8G8B8A8Unorm);

  Resource* first = Primary(64, 48);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(shape(), (std::array{32u, 48u, kCommonFormat}));
  const Resource* scratch = Core().OutputScratch();
  Resource* same = Primary(64, 48);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(Core().OutputScratch(), scratch) << "a primary of the same size keeps it";
  Resource* other = Primary(128, 16);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(shape(), (std::array{64u, 16u, kCommonFormat}));

  for (Resource* primary : {first, same}) device.Call<LayerOp::DestroyResource>({primary});
  EXPECT_NE(Core().OutputScratch(), nullptr);
  device.Call<LayerOp::DestroyResource>({other});
  EXPECT_EQ(Core().OutputScratch(), nullptr);
  (void)device.TakeReportedErrors();
}

// Primaries shown as stereo pairs packed into one frame: the right eye lies `kGap` rows down, as the display reports.
struct StereoPairs : Presents {
  static constexpr u32 kWidth = 32, kHeight = 16, kGap = 24;
  static constexpr u32 kRows = kGap + kHeight;  // to the end of the right eye

  StereoPairs() {
    kernel.SetEscapeHandler([](EscapeCode code, std::span<std::byte> bytes) {
      if (code != EscapeCode::QueryPrimaryMode) return HResult::Ok;
      PrimaryModeEscape query;
      std::memcpy(&query, bytes.data(), sizeof(query));
      query.modeWord = 1 << 3;  // frame-packed stereo
      query.stereoGap = kGap;
      std::memcpy(bytes.data(), &query, sizeof(query));
      return HResult::Ok;
    });
  }
  ~StereoPairs() override { kernel.SetEscapeHandler({}); }

  // In linear memory that the CPU reaches, so that both eyes can be read.
  Resource* Pair(bool stereo = true) {
    test::PrimaryRequest pair(kWidth, kHeight, DxgiFormat::R8G8B8A8Unorm);
    pair.request.miscFlags = ResourceMiscFlag::LinearSystemMemory;
    pair.request.createFlags.Set(CreateFlag::Stereo, stereo);
    Resource* primary = device.Call<LayerOp::CreateResource>({&pair.request});
    EXPECT_NE(primary, nullptr);
    if (primary) resources.push_back(primary);
    return primary;
  }

  // Every texel of both eyes and the gap between them, row by row.
  std::vector<u32> Rows(Resource* pair, u32 rows = kRows) {
    std::vector<u32> texels(rows * kWidth);
    Mapping mapping;
    pair->MapSubresource(0, MapType::Read, 0, mapping);
    if (!mapping.data) {
      ADD_FAILURE() << "not mapped";
      return texels;
    }
    for (u32 y = 0; y < rows; ++y) {
      std::memcpy(&texels[y * kWidth], static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch, kWidth * 4);
    }
    pair->UnmapSubresource(0);
    return texels;
  }

  void Fill(Resource* pair) {
    Mapping mapping;
    pair->MapSubresource(0, MapType::Write, 0, mapping);
    ASSERT_NE(mapping.data, nullptr);
    for (u32 y = 0; y < kRows; ++y) {
      auto* row = reinterpret_cast<u32*>(static_cast<std::byte*>(mapping.data) + y * mapping.rowPitch);
      for (u32 x = 0; x < kWidth; ++x) row[x] = y << 16 | x | 0xFF000000;
    }
    pair->UnmapSubresource(0);
  }

  // Rows of the right eye hold what the source held; the gap and the rest of the left eye hold nothing.
  static bool CopiedRow(u32 y, bool rightEyeToo) { return y < kHeight / 2 || (rightEyeToo && y >= kGap && y < kRows); }
};

// Only the primary holds both eyes: a stereo resource beside it is laid out as one image.
TEST_F(StereoPairs, HoldBothEyesOnlyInThePrimary) {
  Resource* primary = Pair();
  ASSERT_NE(primary, nullptr);
  EXPECT_GE(primary->SubresourceAt(0).Layout().size, u64(kRows) * kWidth * 4);
  const MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
  ResourceCreateRequest request = test::OneLevelRequest(
      size, ResourceDimension::Texture2D, BindFlag::ShaderResource | BindFlag::RenderTarget, DxgiFormat::R8G8B8A8Unorm);
  u64 sizes[2] = {};
  for (const bool stereo : {false, true}) {
    request.createFlags.Set(CreateFlag::Stereo, stereo);
    Resource* beside = device.Call<LayerOp::CreateResource>({&request});
    ASSERT_NE(beside, nullptr);
    resources.push_back(beside);
    EXPECT_EQ(beside->IsFramePackedStereo(), stereo);
    sizes[stereo] = beside->SubresourceAt(0).Layout().size;
  }
  EXPECT_EQ(sizes[true], sizes[false]);
}

// A blit between two frame-packed pairs copies the right eye too, across the whole width; a copy of a region does
// so when the profile asks for it and the destination is a primary.
TEST_F(StereoPairs, CopyTheRightEyeOfAFramePackedPair) {
  Resource* source = Pair();
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->IsFramePackedStereo());
  ASSERT_EQ(source->SubresourceAt(0).Layout().rightEyeRow, kGap);
  Fill(source);
  for (const bool stereo : {true, false}) {
    Resource* destination = Pair(stereo);
    ASSERT_NE(destination, nullptr);
    BltArgs blt{.destination = destination,
                .destinationRect = {0, 0, kWidth, kHeight / 2},
                .source = source,
                .sourceRect = {0, 0, kWidth, kHeight / 2}};
    EXPECT_EQ(device.Call<LayerOp::Blt>({&blt}), HResult::Ok);
    const u32 rows = stereo ? kRows : kHeight;  // a single image ends with the left eye
    const std::vector<u32> copied = Rows(destination, rows);
    for (u32 y = 0; y < rows; ++y) {
      const u32 expected = CopiedRow(y, stereo) ? (y << 16 | 0xFF000000) : 0;
      ASSERT_EQ(copied[y * kWidth], expected) << "stereo " << stereo << ", row " << y;
    }
  }

  const ddi::Box upperHalf{0, 0, 0, kWidth, kHeight / 2, 1};
  for (const u32 profile : {0u, 1u}) {
    EXPECT_EQ(device.Call<LayerOp::SetProfileValue>({profile}), HResult::Ok);
    Resource* destination = Pair();
    ASSERT_NE(destination, nullptr);
    CopySubresourceRegionArgs copy{.destination = destination, .source = source, .sourceBox = &upperHalf};
    device.Call<LayerOp::CopySubresourceRegion>({&copy});
    const std::vector<u32> copied = Rows(destination);
    for (u32 y = 0; y < kRows; ++y) {
      const u32 expected = CopiedRow(y, profile == 1) ? (y << 16 | 0xFF000000) : 0;
      ASSERT_EQ(copied[y * kWidth], expected) << "profile " << profile << ", row " << y;
    }
  }
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// A copy keeps the bits of its source, unless the runtime created the device with flag bit 28 and the copy reaches a
// primary: then the texels are converted into the primary's format.
TEST(PrimaryCopies, ConvertTheirTexelsWhereTheRuntimeAsksForIt) {
  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel{DefaultChipProfile()};
  Adapter adapter{library, kernel};
  constexpr u32 kTexel = 0x11223344;      // R 44, G 33, B 22, A 11
  constexpr u32 kConverted = 0x11443322;  // the same colour in blue-green-red-alpha order
  const auto kConvertingCopies = Flags<CreateDeviceFlag>::FromBits(1u << 28);
  struct Case {
    Flags<CreateDeviceFlag> createFlags;
    bool primary;
    u32 expected;
  };
  const Case cases[] = {{{}, true, kTexel}, {kConvertingCopies, false, kTexel}, {kConvertingCopies, true, kConverted}};
  for (const Case& c : cases) {
    LayeredDevice device{adapter, c.createFlags};
    const auto create = [&](DxgiFormat format, bool primary) {
      MipSize size{8, 8, 1, 8, 8, 1};
      PrimaryDesc display{.width = 8, .height = 8, .format = format, .rotation = 1};
      Flags<BindFlag> binds = BindFlag::ShaderResource | BindFlag::RenderTarget;
      if (primary) binds |= BindFlag::Present;
      ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Texture2D, binds, format);
      request.primary = primary ? &display : nullptr;
      return device.Call<LayerOp::CreateResource>({&request});
    };
    Resource* source = create(DxgiFormat::R8G8B8A8Unorm, false);
    Resource* destination = create(DxgiFormat::B8G8R8A8Unorm, c.primary);
    ASSERT_TRUE(source && destination);
    std::array<u32, 64> texels;
    texels.fill(kTexel);
    source->SubresourceAt(0).Upload({0, 0, 0, 8, 8, 1}, texels.data(), 8 * 4, sizeof(texels), true, 0);
    CopySubresourceRegionArgs copy{.destination = destination, .source = source};
    device.Call<LayerOp::CopySubresourceRegion>({&copy});
    Mapping mapping;
    destination->MapSubresource(0, MapType::Read, 0, mapping);
    ASSERT_NE(mapping.data, nullptr);
    u32 copied = 0;
    std::memcpy(&copied, mapping.data, sizeof(copied));
    destination->UnmapSubresource(0);
    EXPECT_EQ(copied, c.expected) << "flags " << c.createFlags.Bits() << ", primary " << c.primary;
    for (Resource* resource : {source, destination}) device.Call<LayerOp::DestroyResource>({resource});
    EXPECT_TRUE(device.TakeReportedErrors().empty());
  }
}

// A blit copies its source rectangle into its destination rectangle; one of the present counts as a present.
TEST_F(Presents, BlitTheirRectangleAndCountAsAPresentWhenTheyAreOne) {
  Resource* source = Texture(1);
  Resource* destination = Texture(1);
  std::array<u32, 64 * 64> texels;
  std::iota(texels.begin(), texels.end(), 1u);
  source->SubresourceAt(0).Upload({0, 0, 0, 64, 64, 1}, texels.data(), 64 * 4, sizeof(texels), true, 0);

  BltArgs blt{
      .destination = destination, .destinationRect = {4, 2, 20, 10}, .source = source, .sourceRect = {8, 16, 24, 24}};
  EXPECT_EQ(device.Call<LayerOp::Blt>({&blt}), HResult::Ok);
  EXPECT_EQ(Core().PresentCount(), 0u);
  const std::vector<u32> copied = Read(destination);
  for (u32 y = 0; y < 64; ++y) {
    for (u32 x = 0; x < 64; ++x) {
      const bool inside = x >= 4 && x < 20 && y >= 2 && y < 10;
      const u32 expected = inside ? texels[(y - 2 + 16) * 64 + (x - 4 + 8)] : 0;
      ASSERT_EQ(copied[y * 64 + x], expected) << x << ", " << y;
    }
  }

  blt.flags = BltFlag::Present;
  EXPECT_EQ(device.Call<LayerOp::Blt>({&blt}), HResult::Ok);
  EXPECT_EQ(Core().PresentCount(), 1u);
  EXPECT_TRUE(Presented().empty()) << "the runtime presents a blit itself";
  // One with nothing to copy still counts.
  for (const bool destinationMissing : {true, false}) {
    BltArgs empty = blt;
    (destinationMissing ? empty.destination : empty.source) = nullptr;
    EXPECT_EQ(device.Call<LayerOp::Blt>({&empty}), HResult::Ok);
  }
  EXPECT_EQ(Core().PresentCount(), 3u);
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// A blit of a whole multisampled source that neither converts nor stretches is a resolve.
TEST_F(Presents, ResolveAWholeMultisampledSourceThatTheyNeitherConvertNorStretch) {
  Resource* source = Texture(1, 4);
  Resource* destination = Texture(1);
  const ddi::Box whole{0, 0, 0, 64, 64, 1};
  ClearRecord clear{.boxes = &whole, .format = DxgiFormat::R8G8B8A8Unorm, .boxCount = 1};
  clear.values = {FloatBits(1.0f), FloatBits(0.0f), FloatBits(1.0f), FloatBits(1.0f)};
  source->SubresourceAt(0).Clear(clear);

  BltArgs blt{.destination = destination,
              .destinationRect = {0, 0, 64, 64},
              .source = source,
              .sourceRect = {0, 0, 64, 64},
              .flags = BltFlag::Resolve};
  EXPECT_EQ(device.Call<LayerOp::Blt>({&blt}), HResult::Ok);
  EXPECT_EQ(Read(destination), std::vector<u32>(64 * 64, 0xFFFF00FF));
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

TEST_F(Presents, RotateAndReclaimOnlyWhatThereIs) {
  Resource* image = Texture(1);
  Resource* const one[] = {image};
  EXPECT_EQ(device.Call<LayerOp::RotateResourceIdentities>({one}), HResult::Ok);
  u32 discarded[] = {0};
  EXPECT_EQ(device.Call<LayerOp::ReclaimResources>({one, discarded}), HResult::Ok);
  EXPECT_EQ(discarded[0], 0u);
  // A resource takes part with any entry but non-zero, and is answered only for an entry of 1.
  for (const u32 entry : {1u, 2u}) {
    discarded[0] = entry;
    EXPECT_EQ(device.Call<LayerOp::ReclaimResources>({one, discarded}), HResult::Ok);
    EXPECT_EQ(discarded[0], entry == 1 ? 0u : entry);
  }
  EXPECT_EQ(device.Call<LayerOp::ResolveSharedResource>({image}), HResult::Ok);
}

}  // namespace
}  // namespace qor::host
