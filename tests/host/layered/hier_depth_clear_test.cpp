// Clears of a depth target that keeps hierarchical depth, through the layered client on each chip: a clear of the
// whole target is kept for the registers that the bound view writes, a copy of the target takes it along, and a clear
// of a part leaves the last one's state. A multisampled target that shaders read keeps its hierarchical depth, as no
// fragment mask is kept beside it.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/library_heap.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

constexpr u32 kWidth = 128, kHeight = 64;
constexpr u32 kDepth = ToUnderlying(DepthStencilAspect::Depth), kStencil = ToUnderlying(DepthStencilAspect::Stencil);

// Set before the adapter reads its settings, and cleared after the device is gone: with the state tracker on, the
// chips with the write-back cache let shaders read a depth target compressed.
struct TrackedState {
  TrackedState() { SetSetting(&SettingsBlock::stateTrackingEnable, "1"); }
  ~TrackedState() { platform::testing::ClearRegistry(); }
};

// The settings are read when the adapter opens, so they are set before it.
template <typename Settings>
struct DepthTargets : testing::TestWithParam<ChipProfile>, Settings, LayeredDriver {
  DepthTargets() : LayeredDriver(GetParam()) {}

  Resource* DepthTexture(DxgiFormat format, u32 samples) {
    MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = {BindFlag::DepthStencil, BindFlag::ShaderResource};
    request.mipLevels = request.arraySize = 1;
    request.sampleCount = samples;
    request.format = format;
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) created.push_back(resource);
    return resource;
  }

  ViewObject* DepthView(Resource* resource, DxgiFormat format) {
    const ViewRequest request{
        .resource = resource, .format = format, .dimension = ViewDimension::Texture2D, .mipCount = 1, .count = 1};
    CreateDepthStencilViewArgs args{{&request, 0, nullptr}};
    EXPECT_EQ(device.Call<LayerOp::CreateDepthStencilView>({&args}), HResult::Ok);
    if (args.view) views.push_back(args.view);
    return args.view;
  }

  ~DepthTargets() override {
    ViewObject* none = nullptr;
    device.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, nullptr});
    for (ViewObject* view : views) device.Call<LayerOp::DestroyDepthStencilView>({view});
    for (Resource* resource : created) device.Call<LayerOp::DestroyResource>({resource});
  }

  std::vector<Resource*> created;
  std::vector<ViewObject*> views;
};

struct HierDepthClears : DepthTargets<TrackedState> {};

// Where the samplers read the target compressed, the metadata also keeps whether the depth is neither 0 nor 1, and
// whether the stencil is not 0.
TEST_P(HierDepthClears, AWholeClearIsKeptAndAPartialOneLeavesTheLastOnesState) {
  struct Step {
    u32 aspects;
    float depth;
    u8 stencil;
    bool whole;
  };
  const Step steps[] = {{kDepth | kStencil, 0.5f, 0x5A, true}, {kDepth, 1.0f, 0, true}, {kDepth, 0.0f, 0, false}};
  struct Target {
    DxgiFormat format;
    u32 samples;
  };
  for (const auto [format, samples] :
       {Target{DxgiFormat::D32Float, 1}, Target{DxgiFormat::D32Float, 4}, Target{DxgiFormat::D24UnormS8Uint, 1}}) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(format) << ", " << samples << " samples");
    Resource* target = DepthTexture(format, samples);
    Resource* copy = DepthTexture(format, samples);
    ASSERT_TRUE(target && copy);
    ViewObject* view = DepthView(target, format);
    ASSERT_NE(view, nullptr);
    ViewObject* none = nullptr;
    device.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, view});
    auto& subresource = static_cast<HwlSubresource&>(target->SubresourceAt(0));
    const HwlHierDepthMeta* hierDepth = subresource.HierDepth();
    ASSERT_NE(hierDepth, nullptr);
    const bool hasStencil = target->Desc().planeCount > 1, readable = subresource.ShaderReadable();
    // Only multisampled targets are macro-tiled, which the samplers can read compressed where the cache writes back.
    EXPECT_EQ(readable, samples > 1 && device.Device().Core().Settings().variantB);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.depth);
      if (step.whole) {
        device.Call<LayerOp::ClearDepthStencilView>({view, step.aspects, step.depth, step.stencil});
      } else {
        // The older interfaces clear whole views; the core device clears boxes of a subresource. A clear of a part
        // writes its texels, so it may take a value other than the one the metadata keeps.
        const ddi::Box quarter{0, 0, 0, kWidth / 2, kHeight / 2, 1};
        ClearRecord record{.boxes = &quarter, .format = format, .boxCount = 1};
        record.values = {std::bit_cast<u32>(step.depth), step.stencil, step.aspects, 0};
        subresource.Clear(record);
      }
      EXPECT_TRUE(subresource.FastCleared()) << "a partial clear leaves the state of the whole one before";
      EXPECT_EQ(hierDepth->FastCleared(), step.whole);
      if (!step.whole) continue;
      EXPECT_EQ(hierDepth->ClearValues().depth, step.depth);
      // A copy of the whole target takes its clear along.
      device.Call<LayerOp::CopyResource>({copy, target});
      const auto& copied = static_cast<const HwlSubresource&>(copy->SubresourceAt(0));
      EXPECT_TRUE(copied.FastCleared());
      EXPECT_EQ(copied.HierDepth()->ClearValues().depth, step.depth);
      const Flags<HierDepthFlag> flags = hierDepth->HierFlags();
      EXPECT_EQ(flags.Has(HierDepthFlag::UncommonDepthClear), readable && step.depth != 1.0f);
      // The library is told all of it.
      const BlitMetadata described =
          static_cast<HwlBlitClient&>(*device.Device().Core().Blits()).DescribeSurface(subresource).clearMetadata;
      EXPECT_EQ(described.flags.Has(BlitMetadataFlag::Compressed), readable);
      EXPECT_EQ(BlitMetadata::kUncommonDepthClear.Get(described.clearState) != 0,
                flags.Has(HierDepthFlag::UncommonDepthClear));
      EXPECT_EQ(BlitMetadata::kNonZeroStencilClear.Get(described.clearState) != 0,
                flags.Has(HierDepthFlag::StencilClearNonZero));
      EXPECT_EQ(BlitMetadata::kSampleCode.Get(described.clearState), hierDepth->SampleCode());
      if ((step.aspects & kStencil) && hasStencil) {
        EXPECT_EQ(hierDepth->ClearValues().stencil, step.stencil);
        EXPECT_EQ(flags.Has(HierDepthFlag::StencilClearNonZero), readable);
        EXPECT_EQ(flags.Has(HierDepthFlag::DepthAboveTenth), step.depth > 0.1f) << "both planes were cleared";
      }
    }
  }
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

// A view that reads a depth target the samplers can read compressed points them at its hierarchical depth.
TEST_P(HierDepthClears, AViewOfACompressedDepthTargetReadsItsMetadata) {
  Resource* target = DepthTexture(DxgiFormat::D32Float, 4);
  ASSERT_NE(target, nullptr);
  const auto& subresource = static_cast<const HwlSubresource&>(target->SubresourceAt(0));
  const ViewRequest request{.resource = target,
                            .format = DxgiFormat::R32Float,
                            .dimension = ViewDimension::Texture2D,
                            .mipCount = 1,
                            .count = 1};
  CreateShaderResourceViewArgs args{{&request, 0, nullptr}};
  ASSERT_EQ(device.Call<LayerOp::CreateShaderResourceView>({&args}), HResult::Ok);
  const auto& words = static_cast<const TextureShaderResourceView*>(args.view)->Words();
  constexpr u32 kCompressed = 1u << 21;
  if (subresource.ShaderReadable()) {
    EXPECT_EQ(words[6] & kCompressed, kCompressed);
    EXPECT_EQ(words[7], u32(subresource.HierDepth()->GpuAddress() >> 8) | subresource.Layout().swizzles[0]);
  } else {
    EXPECT_EQ(words[6] & kCompressed, 0u);
    EXPECT_EQ(words[7], 0u);
  }
  device.Call<LayerOp::DestroyShaderResourceView>({args.view});
}

QOR_ON_EACH_CHIP(HierDepthClears);

// With the zone test on, the hierarchical depth keeps the zones that it placed, and the library is told them, to load
// ahead as they stand; without it, or without zones, the library places its own.
struct ZoneTest {
  explicit ZoneTest(bool zones) {
    SetSetting(&SettingsBlock::setting338, "1");
    SetSetting(&SettingsBlock::hierDepthZones, zones ? "1" : "0");
  }
  ~ZoneTest() { platform::testing::ClearRegistry(); }
};
struct TestedZones : ZoneTest {
  TestedZones() : ZoneTest(true) {}
};
struct NoZones : ZoneTest {
  NoZones() : ZoneTest(false) {}
};
struct ZonesTested : DepthTargets<TestedZones> {};
struct ZonesAbsent : DepthTargets<NoZones> {};
struct ZonesUntested : DepthTargets<TrackedState> {};

template <typename Fixture>
void CheckZonesTold(Fixture& test, bool kept) {
  for (const DxgiFormat format : {DxgiFormat::D32Float, DxgiFormat::D24UnormS8Uint}) {
    SCOPED_TRACE(ToUnderlying(format));
    Resource* target = test.DepthTexture(format, 1);
    ASSERT_NE(target, nullptr);
    auto& subresource = static_cast<HwlSubresource&>(target->SubresourceAt(0));
    const HwlHierDepthMeta* hierDepth = subresource.HierDepth();
    ASSERT_NE(hierDepth, nullptr);
    ASSERT_NE(hierDepth->Zones(), 0u) << "the zones are placed where they are tested";
    const BlitSurface described =
        static_cast<HwlBlitClient&>(*test.device.Device().Core().Blits()).DescribeSurface(subresource);
    EXPECT_EQ(described.clearMetadata.flags.Has(BlitMetadataFlag::ZonesKept), kept);
    EXPECT_EQ(described.preloadZone.Word(), kept ? hierDepth->Zones() : 0u);
    EXPECT_EQ(described.clearMetadata.blockSize, (std::array<u32, 2>{8, 8}));
  }
}

TEST_P(ZonesTested, AreToldToTheLibraryAsTheHierarchicalDepthPlacedThem) { CheckZonesTold(*this, true); }
QOR_ON_EACH_CHIP(ZonesTested);

TEST_P(ZonesUntested, LeaveTheLibraryToPlaceItsOwn) { CheckZonesTold(*this, false); }
QOR_ON_EACH_CHIP(ZonesUntested);

TEST_P(ZonesAbsent, LeaveTheLibraryToPlaceItsOwnToo) {
  Resource* target = DepthTexture(DxgiFormat::D32Float, 1);
  ASSERT_NE(target, nullptr);
  auto& subresource = static_cast<HwlSubresource&>(target->SubresourceAt(0));
  ASSERT_NE(subresource.HierDepth(), nullptr);
  EXPECT_EQ(subresource.HierDepth()->Zones(), 0u);
  const BlitSurface described =
      static_cast<HwlBlitClient&>(*device.Device().Core().Blits()).DescribeSurface(subresource);
  EXPECT_FALSE(described.clearMetadata.flags.Has(BlitMetadataFlag::ZonesKept));
  EXPECT_FALSE(described.preloadZone.IsSet());
}
QOR_ON_EACH_CHIP(ZonesAbsent);

struct DefaultSettings {
  ~DefaultSettings() { platform::testing::ClearRegistry(); }
};
struct MultisampledDepth : DepthTargets<DefaultSettings> {};

float FirstDepth(Resource& resource) {
  Mapping mapping;
  resource.MapSubresource(0, MapType::Read, 0, mapping);
  float depth = -1.0f;
  if (mapping.data) std::memcpy(&depth, mapping.data, sizeof(depth));
  resource.UnmapSubresource(0);
  return depth;
}

// A multisampled depth target that shaders read keeps its hierarchical depth where the settings keep one, with no
// fragment mask beside it, and is created, cleared and viewed with it.
TEST_P(MultisampledDepth, AndReadByShadersKeepsItsHierarchicalDepth) {
  const SettingsBlock& settings = device.Device().Core().Settings();
  for (const DxgiFormat format : {DxgiFormat::D32Float, DxgiFormat::D24UnormS8Uint}) {
    SCOPED_TRACE(ToUnderlying(format));
    Resource* target = DepthTexture(format, 4);
    ASSERT_NE(target, nullptr);
    const auto& subresource = static_cast<const HwlSubresource&>(target->SubresourceAt(0));
    EXPECT_EQ(subresource.HierDepth() != nullptr, settings.hierDepthEnable);
    ViewObject* view = DepthView(target, format);
    ASSERT_NE(view, nullptr);
    ViewObject* none = nullptr;
    device.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, view});
    device.Call<LayerOp::ClearDepthStencilView>({view, kDepth | kStencil, 0.25f, 0x3C});
    if (format == DxgiFormat::D32Float) {
      EXPECT_EQ(FirstDepth(*target), 0.25f);
    }
    const ViewRequest request{
        .resource = target,
        .format = format == DxgiFormat::D32Float ? DxgiFormat::R32Float : DxgiFormat::R24UnormX8Typeless,
        .dimension = ViewDimension::Texture2D,
        .mipCount = 1,
        .count = 1};
    CreateShaderResourceViewArgs args{{&request, 0, nullptr}};
    ASSERT_EQ(device.Call<LayerOp::CreateShaderResourceView>({&args}), HResult::Ok);
    constexpr u32 kCompressed = 1u << 21;
    const auto& words = static_cast<const TextureShaderResourceView*>(args.view)->Words();
    EXPECT_EQ((words[6] & kCompressed) != 0, subresource.ShaderReadable());
    device.Call<LayerOp::DestroyShaderResourceView>({args.view});
  }
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

// A whole clear of a bound target leaves its texels as they were and marks the hierarchical depth cleared, with the
// depth's range in 14 bits; a map for reading then expands it, and its texels hold the depth from then on.
TEST_P(MultisampledDepth, AFastClearLeavesTheTexelsUntilAMapExpandsIt) {
  constexpr BitField kDepthState{0, 4}, kLeast{4, 14}, kGreatest{18, 14};
  Resource* target = DepthTexture(DxgiFormat::D32Float, 1);
  ASSERT_NE(target, nullptr);
  const auto& subresource = static_cast<const HwlSubresource&>(target->SubresourceAt(0));
  const HwlHierDepthMeta* hierDepth = subresource.HierDepth();
  ASSERT_NE(hierDepth, nullptr);
  ViewObject* view = DepthView(target, DxgiFormat::D32Float);
  ASSERT_NE(view, nullptr);
  ViewObject* none = nullptr;
  device.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, view});
  const auto word = [&](u64 address) {
    device.Call<LayerOp::Flush>({0});
    std::array<std::byte, 4> bytes{};
    EXPECT_TRUE(kernel.ReadGpuMemory(address, bytes));
    return std::bit_cast<u32>(bytes);
  };
  const u64 texel = subresource.GpuAddress(), metadata = hierDepth->GpuAddress();
  struct Case {
    float depth;
    u32 least, greatest;  // 0.75 lies between two of the 14-bit steps
  };
  for (const Case c : {Case{0.75f, 12287, 12288}, Case{1.0f, 16383, 16383}, Case{0.0f, 0, 0}}) {
    SCOPED_TRACE(c.depth);
    const u32 before = word(texel);
    device.Call<LayerOp::ClearDepthStencilView>({view, kDepth, c.depth, 0});
    EXPECT_TRUE(subresource.FastCleared());
    EXPECT_EQ(word(texel), before) << "the texels wait for an expansion";
    const u32 cleared = word(metadata);
    EXPECT_EQ(kDepthState.Get(cleared), 0u);
    EXPECT_EQ(kLeast.Get(cleared), c.least);
    EXPECT_EQ(kGreatest.Get(cleared), c.greatest);
    EXPECT_EQ(FirstDepth(*target), c.depth);
    EXPECT_EQ(word(texel), std::bit_cast<u32>(c.depth));
    EXPECT_NE(kDepthState.Get(word(metadata)), 0u) << "expanded";
  }
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

// A library of the same device that clears the hierarchical depth of a whole target through a buffer view of it, by
// dispatching, where the device's own library draws with the clear enables. Both leave the texels alone and mark the
// metadata alike.
class FillingLibrary {
 public:
  explicit FillingLibrary(CoreDevice& core) : client_(*core.Blits()) {
    BlitLibraryCreateInfo info = client_.CreateInfo();
    info.options |= BlitOption::HierDepthBufferClears;
    BlitLibraryCreateOutput output;
    if (CreateBlitLibrary(info, output) != BlitResult::Ok) return;
    library_ = output.device;
    engine_ = library_->CreateEngineContext(core.Stream(EngineType::Main), nullptr);
  }
  ~FillingLibrary() {
    LibraryDelete(engine_);
    if (library_) library_->Release();
  }
  FillingLibrary(const FillingLibrary&) = delete;
  FillingLibrary& operator=(const FillingLibrary&) = delete;

  bool IsReady() const { return engine_ != nullptr; }

  // A resolve of both aspects: the target is decompressed, then takes the source's hierarchical depth.
  BlitResult ResolveDepthStencil(const BlitSurface& from, const BlitSurface& to) {
    return library_->Resolve(*engine_, {.mode = BlitResolveMode::DepthStencil,
                                        .source = from,
                                        .destination = to,
                                        .sampleCount = 1,
                                        .channelMask = kAllChannels});
  }
  const BlitTiling& Tiling() const { return library_->Tiling(); }

  BlitResult Clear(BlitSurface surface, float depth, bool stencil) {
    BlitRect whole = surface.Extent();
    BlitOperation op = library_->NewOperation(*engine_, BlitKind::Fill);
    op.flags |= BlitFlag::FastDepthClear;
    op.flags.Set(BlitFlag::FastStencilClear, stencil);
    op.depthTarget = &surface;
    op.depthClearValue = depth;
    op.destRects = {&whole, 1};
    const BlitResult result = client_.Execute(op);
    if (result == BlitResult::Ok && op.path != BlitPath::Compute) return BlitResult::Failed;
    return result;
  }

  // Through the library's clear entry, its rectangles drawn `passes` times.
  BlitResult ClearInPasses(const BlitSurface& surface, float depth, u32 passes) {
    BlitClearRequest request{.flags = BlitClearFlag::Depth | BlitClearFlag::FastDepth,
                             .depthTarget = surface,
                             .depth = depth,
                             .passCount = passes + 1,
                             .passMode = kRepeatedClearPasses};
    return library_->Clear(*engine_, request);
  }

  // A clear of no rectangles covers nothing of the target, so it is no whole clear.
  BlitResult ClearNothing(BlitSurface surface, float depth) {
    BlitOperation op = library_->NewOperation(*engine_, BlitKind::Fill);
    op.flags |= BlitFlag::FastDepthClear;
    op.depthTarget = &surface;
    op.depthClearValue = depth;
    const BlitResult result = client_.Execute(op);
    if (result == BlitResult::Ok && op.path == BlitPath::Compute) return BlitResult::Failed;
    return result;
  }

 private:
  BlitClient& client_;
  BlitDevice* library_ = nullptr;
  BlitEngineContext* engine_ = nullptr;
};

// Only metadata that a clear may leave unexpanded takes the fill.
struct BufferClears {
  BufferClears() { SetSetting(&SettingsBlock::setting345, "0"); }
  ~BufferClears() { platform::testing::ClearRegistry(); }
};
struct HierDepthFills : DepthTargets<BufferClears> {
  // What the GPU has written at `address`, once the work recorded so far has run.
  std::vector<u32> Read(u64 address, u32 count) {
    device.Call<LayerOp::Flush>({0});
    std::vector<u32> words(count);
    EXPECT_TRUE(kernel.ReadGpuMemory(address, std::as_writable_bytes(std::span(words))));
    return words;
  }
};

TEST_P(HierDepthFills, MarkTheHierarchicalDepthAsTheClearDrawDoes) {
  CoreDevice& core = device.Device().Core();
  FillingLibrary fills(core);
  ASSERT_TRUE(fills.IsReady());
  for (const DxgiFormat format : {DxgiFormat::D32Float, DxgiFormat::D24UnormS8Uint}) {
    SCOPED_TRACE(ToUnderlying(format));
    Resource* target = DepthTexture(format, 1);
    ASSERT_NE(target, nullptr);
    auto& subresource = static_cast<HwlSubresource&>(target->SubresourceAt(0));
    const HwlHierDepthMeta* hierDepth = subresource.HierDepth();
    ASSERT_NE(hierDepth, nullptr);
    ViewObject* view = DepthView(target, format);
    ASSERT_NE(view, nullptr);
    ViewObject* none = nullptr;
    device.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, view});
    const BlitSurface surface = static_cast<HwlBlitClient&>(*core.Blits()).DescribeSurface(subresource);
    BlitSurface buffer;
    ASSERT_EQ(fills.Tiling().DescribeHierDepthBuffer(surface, buffer), BlitResult::Ok);
    const u32 words = buffer.width;
    ASSERT_GT(words, 1u);
    const bool hasStencil = target->Desc().planeCount > 1;
    const u32 aspects = kDepth | (hasStencil ? kStencil : 0);
    // Below the depth's range lie the tile's depth state (bits 0-3) and, with stencil, the stencil's (bits 8-9).
    const u32 range = hasStencil ? ~0xFFFu : ~0xFu, states = hasStencil ? 0x30Fu : 0xFu;
    for (const float depth : {0.75f, 1.0f, 0.0f}) {
      SCOPED_TRACE(depth);
      // Each way starts from an expanded target.
      (void)FirstDepth(*target);
      device.Call<LayerOp::ClearDepthStencilView>({view, aspects, depth, 0});
      ASSERT_TRUE(subresource.FastCleared());
      const u32 drawn = Read(hierDepth->GpuAddress(), 1)[0];
      EXPECT_EQ(drawn & states, 0u);
      (void)FirstDepth(*target);
      const std::vector<u32> before = Read(hierDepth->GpuAddress(), words);
      const u32 texel = Read(subresource.GpuAddress(), 1)[0];
      ASSERT_EQ(fills.Clear(surface, depth, hasStencil), BlitResult::Ok);
      const std::vector<u32> after = Read(hierDepth->GpuAddress(), words);
      EXPECT_EQ(after[0], drawn);
      for (u32 i = 0; i < words; ++i) {
        ASSERT_EQ(after[i] & range, drawn & range) << "word " << i;
        ASSERT_EQ(after[i] & ~range, before[i] & ~range & ~states) << "word " << i;
      }
      EXPECT_EQ(Read(subresource.GpuAddress(), 1)[0], texel) << "the texels are left to the metadata";
      ASSERT_EQ(fills.ClearNothing(surface, 1 - depth), BlitResult::Ok);
      EXPECT_EQ(Read(hierDepth->GpuAddress(), words), after);
    }
  }
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

// Each pass of a clear in several passes fills the hierarchical depth as a single clear does: the first pass's
// rewrite of the clear into a fill of that buffer is not what the next pass starts from.
TEST_P(HierDepthFills, FillTheHierarchicalDepthInEachPassOfAClear) {
  CoreDevice& core = device.Device().Core();
  FillingLibrary fills(core);
  ASSERT_TRUE(fills.IsReady());
  Resource* target = DepthTexture(DxgiFormat::D32Float, 1);
  ASSERT_NE(target, nullptr);
  auto& subresource = static_cast<HwlSubresource&>(target->SubresourceAt(0));
  const HwlHierDepthMeta* hierDepth = subresource.HierDepth();
  ASSERT_NE(hierDepth, nullptr);
  const BlitSurface surface = static_cast<HwlBlitClient&>(*core.Blits()).DescribeSurface(subresource);
  BlitSurface buffer;
  ASSERT_EQ(fills.Tiling().DescribeHierDepthBuffer(surface, buffer), BlitResult::Ok);
  ASSERT_EQ(fills.Clear(surface, 0.5f, false), BlitResult::Ok);
  const std::vector<u32> once = Read(hierDepth->GpuAddress(), buffer.width);
  ASSERT_EQ(fills.Clear(surface, 0.25f, false), BlitResult::Ok);
  ASSERT_NE(Read(hierDepth->GpuAddress(), buffer.width), once);
  EXPECT_EQ(fills.ClearInPasses(surface, 0.5f, 3), BlitResult::Ok);
  EXPECT_EQ(Read(hierDepth->GpuAddress(), buffer.width), once);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

// After a depth-stencil resolve the target's hierarchical depth is the source's, word for word, by a dispatch.
TEST_P(HierDepthFills, AResolveCopiesTheSourcesHierarchicalDepth) {
  CoreDevice& core = device.Device().Core();
  FillingLibrary library(core);
  ASSERT_TRUE(library.IsReady());
  struct Target {
    Resource* resource;
    const HwlSubresource* subresource;
    BlitSurface surface;
  };
  const auto cleared = [&](float depth) -> Target {
    Resource* resource = DepthTexture(DxgiFormat::D24UnormS8Uint, 1);
    if (!resource) return {};
    auto& subresource = static_cast<HwlSubresource&>(resource->SubresourceAt(0));
    ViewObject* view = DepthView(resource, DxgiFormat::D24UnormS8Uint);
    ViewObject* none = nullptr;
    device.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, view});
    device.Call<LayerOp::ClearDepthStencilView>({view, kDepth | kStencil, depth, 0});
    return {resource, &subresource, static_cast<HwlBlitClient&>(*core.Blits()).DescribeSurface(subresource)};
  };
  const Target source = cleared(0.75f), target = cleared(0.0f);
  ASSERT_TRUE(source.resource && target.resource);
  ASSERT_TRUE(source.subresource->HierDepth() && target.subresource->HierDepth());
  BlitSurface buffer;
  ASSERT_EQ(library.Tiling().DescribeHierDepthBuffer(target.surface, buffer), BlitResult::Ok);
  const u32 words = buffer.width;
  const u64 from = source.subresource->HierDepth()->GpuAddress(), to = target.subresource->HierDepth()->GpuAddress();
  ASSERT_NE(Read(from, words), Read(to, words));
  ASSERT_EQ(library.ResolveDepthStencil(source.surface, target.surface), BlitResult::Ok);
  EXPECT_EQ(Read(to, words), Read(from, words));
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

QOR_ON_EACH_CHIP(MultisampledDepth);
QOR_ON_EACH_CHIP(HierDepthFills);

}  // namespace
}  // namespace qor::host
