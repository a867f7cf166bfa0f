// What making a subresource's writes visible to later reads writes into the stream.
#include <ranges>

#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/pm4/packets.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/setting_values.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kSurfaceSync = 0x43, kEvent = 0x46, kSyncMarker = 0x42, kDrawAuto = 0x2D, kDispatch = 0x15;
constexpr u32 kHalf = 0x3F000000;  // 0.5 as a 32-bit float depth
constexpr TestShape kDepthTarget{.format = DxgiFormat::D32Float,
                                 .bind = BindFlag::DepthStencil | BindFlag::ShaderResource,
                                 .width = 64,
                                 .height = 64};

// Every depth of the target, with no sample left to the metadata, once what was recorded has run.
std::vector<u32> Depths(HwlDriver& driver, const Subresource& target) {
  driver.Submit();
  EXPECT_EQ(driver.Hwl().WaitForIdle(), HResult::Ok);
  return driver.Read(target.GpuAddress(), u32(target.Layout().size / 4));
}

class Coherence : public HwlTest {
 public:
  void SetUp() override {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    resources_.emplace(Core());
  }
  void TearDown() override { resources_.reset(); }

  HwlSubresource& Create(const TestShape& shape) {
    return static_cast<HwlSubresource&>(resources_->Create(shape).SubresourceAt(0));
  }

  // The idle events that one synchronisation waits for before its SURFACE_SYNC, which the sync marker follows.
  std::vector<u32> IdleEventsBeforeTheSync(HwlSubresource& subresource) {
    using pm4::Event;
    Submit();
    subresource.Synchronise();
    const std::vector<Packet> packets = Submit().packets;
    const auto marker = std::ranges::find(packets, kSyncMarker, &Packet::opcode);
    EXPECT_NE(marker, packets.end());
    if (marker == packets.end() || marker == packets.begin()) return {};
    const auto sync = marker - 1;
    EXPECT_EQ(sync->opcode, kSurfaceSync);
    const std::array<u32, 3> kIdle = {pm4::EventWord(Event::ComputeIdle), pm4::EventWord(Event::PixelIdle),
                                      pm4::EventWord(Event::VertexIdle)};
    auto first = sync;
    while (first != packets.begin() && (first - 1)->opcode == kEvent &&
           std::ranges::count(kIdle, (first - 1)->body.at(0)) != 0) {
      --first;
    }
    std::vector<u32> events;
    for (auto it = first; it != sync; ++it) events.push_back(it->body.at(0));
    return events;
  }

 private:
  std::optional<TestResources> resources_;
};

// A wait for the GPU to go idle writes back every cache that holds writes: on a chip whose shared cache holds them,
// that cache as well, or the CPU would read memory that the GPU's last writes have not reached.
TEST_P(Coherence, AWaitForIdleWritesBackEveryCacheThatHoldsWrites) {
  Submit();
  ASSERT_EQ(Hwl().WaitForIdle(), HResult::Ok);
  const std::vector<Packet>& packets = buffers.back().packets;
  // The flush is the last synchronisation of the buffer that the wait submits.
  const auto last = std::ranges::find(packets | std::views::reverse, kSurfaceSync, &Packet::opcode);
  ASSERT_NE(last, packets.rend());
  const Packet* const sync = &*last;
  constexpr u32 kInExecutor = 1u << 31, kEveryCache = 0x2EE87FC3, kEveryCacheAndTheSharedOne = 0x2EEC7FC3;
  EXPECT_EQ(sync->body[0], kInExecutor | (Hwl().Settings().variantB ? kEveryCacheAndTheSharedOne : kEveryCache));
}

// Shaders that write a resource out of order may still be running: their stages go idle before the caches over it
// are written back, the vertex stages too where the interface has them write.
TEST_P(Coherence, AResourceThatShadersWriteWaitsForThemBeforeItsCachesAreFlushed) {
  using pm4::Event;
  const bool vertexWrites = Core().Device().Kind() > RuntimeKind::Tier3;
  for (const Flags<BindFlag> bind :
       {BindFlag::ShaderResource | BindFlag::UnorderedAccess, Flags<BindFlag>(BindFlag::ShaderResource)}) {
    SCOPED_TRACE(bind.Bits());
    std::vector<u32> expected;
    if (bind.Has(BindFlag::UnorderedAccess)) {
      expected = {pm4::EventWord(Event::ComputeIdle), pm4::EventWord(Event::PixelIdle)};
      if (vertexWrites) expected.push_back(pm4::EventWord(Event::VertexIdle));
    }
    EXPECT_EQ(IdleEventsBeforeTheSync(Create({.bind = bind, .width = 64, .height = 64})), expected);
  }
}

// A depth target starts compressed. Bound where shaders read it, it is expanded before the next draw's state is
// committed, through a pass of the blit library that keeps every depth; once expanded, a second draw runs no pass.
TEST_P(Coherence, ADepthTargetThatShadersReadIsExpandedBeforeTheDrawThatReadsIt) {
  HwlSubresource& target = Create(kDepthTarget);
  ASSERT_FALSE(target.ShaderReadable()) << "the samplers would read it compressed";
  ASSERT_TRUE(
      Hwl().FillMemory(*target.Allocation(), u32(target.Layout().offset), kHalf, u32(target.Layout().size / 4)));
  Submit();
  const ViewRequest request{
      &target.Owner(), DxgiFormat::R32Float, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  ViewObject* view = Core().NewView(ViewKind::ShaderResource, request, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(target.ExpandedWhole());
  for (const u32 passes : {1u, 0u}) {
    Core().Bindings().Stage(StageCode::Pixel).resourceViews.slots[2] = view;
    Core().Bindings().Stage(StageCode::Pixel).resourceViews.count = 3;
    Hwl().MarkShaderResourceDirty(StageCode::Pixel, 2);
    Hwl().CommitState();
    EXPECT_TRUE(target.ExpandedWhole());
    EXPECT_EQ(Submit().Count(kDrawAuto), passes);
  }
  EXPECT_EQ(Depths(*this, target), std::vector<u32>(target.Layout().size / 4, kHalf));

  // A fast clear leaves the depths to the metadata again, and the view that stays bound waits for them.
  ClearRecord clear{.values = {kHalf, 0, ToUnderlying(DepthStencilAspect::Depth)}, .format = DxgiFormat::D32Float};
  target.ClearHook(clear);
  ASSERT_TRUE(target.FastCleared());
  EXPECT_FALSE(target.ExpandedWhole());
  Submit();
  Hwl().CommitState();
  EXPECT_TRUE(target.ExpandedWhole());
  EXPECT_EQ(Submit().Count(kDrawAuto), 1u);
  EXPECT_EQ(Depths(*this, target), std::vector<u32>(target.Layout().size / 4, kHalf));
  Core().Bindings().Stage(StageCode::Pixel).resourceViews.slots[2] = nullptr;
  Core().DestroyShaderResourceView(view);
}

// An expansion that the core device asks for writes the subresource whole, once. Where both the settings and the core
// device ask for it, the GPU is then given the value in the register that the core device names.
TEST_P(Coherence, AnExpansionForTheCoreDeviceGivesTheRegisterThatItNames) {
  constexpr u32 kCopyData = 0x40, kImmediateToRegister = 5, kRegister = 0xA000, kValue = 7;
  const Packet notice{kCopyData, {kImmediateToRegister, kValue, 0, kRegister, 0}};
  HwlSubresource& target = Create(kDepthTarget);
  ASSERT_TRUE(
      Hwl().FillMemory(*target.Allocation(), u32(target.Layout().offset), kHalf, u32(target.Layout().size / 4)));
  Submit();
  ASSERT_FALSE(target.ExpandedWhole());
  const bool allowed = Hwl().Settings().setting405;
  for (const bool notify : {false, true}) {
    SCOPED_TRACE(notify);
    Hwl().SetExpandNotice({.notify = notify, .reg = kRegister, .value = kValue});
    EXPECT_EQ(Hwl().ExpandAndNotify(target), HResult::Ok);
    EXPECT_TRUE(target.ExpandedWhole());
    const DecodedBuffer buffer = Submit();
    EXPECT_EQ(buffer.Count(kDrawAuto), notify ? 0u : 1u);
    EXPECT_EQ(buffer.Has(notice), notify && allowed);
  }
  EXPECT_EQ(Depths(*this, target), std::vector<u32>(target.Layout().size / 4, kHalf));
}

// Where the settings ask for it, making a subresource coherent first expands it, once.
TEST_P(Coherence, WhereTheSettingsSaySoASyncExpandsTheSubresourceFirst) {
  SetSetting(&SettingsBlock::expandBeforeSync, "1");
  {
    HwlDriver driver(GetParam());
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    TestResources resources(driver.Core());
    auto& target = static_cast<HwlSubresource&>(resources.Create(kDepthTarget).SubresourceAt(0));
    ASSERT_TRUE(driver.Hwl().FillMemory(*target.Allocation(), u32(target.Layout().offset), kHalf,
                                        u32(target.Layout().size / 4)));
    driver.Submit();
    for (const u32 passes : {1u, 0u}) {
      target.Synchronise();
      EXPECT_TRUE(target.ExpandedWhole());
      EXPECT_EQ(driver.Submit().Count(kDrawAuto), passes);
    }
    EXPECT_EQ(Depths(driver, target), std::vector<u32>(target.Layout().size / 4, kHalf));
  }
  platform::testing::ClearRegistry();
  HwlSubresource& target = Create(kDepthTarget);
  target.Synchronise();
  EXPECT_FALSE(target.ExpandedWhole());
}

QOR_ON_EACH_CHIP(Coherence);

// Without a state tracker nothing else orders the GPU's writes to one resource.
class WrittenOutputs : public HwlTest {
 public:
  void SetUp() override {
    Settings().compileLayeredShaders = true;
    Settings().stateTrackingEnable = false;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    ASSERT_EQ(Core().StateTracker(), nullptr);
    resources_.emplace(Core());
  }
  void TearDown() override { resources_.reset(); }

  TestResources& Resources() { return *resources_; }

  ViewObject* AccessView(Resource& resource, ViewDimension dimension) {
    const ViewRequest request{
        &resource, DxgiFormat::R32Uint, dimension, 0, 0, 0, 1, 0, 64, ToUnderlying(ViewFlag::UnorderedAccess), 0, 0, 0};
    return Core().NewView(ViewKind::RenderTarget, request, 0);
  }

 private:
  std::optional<TestResources> resources_;
};

// A draw first makes visible what access views wrote into a colour target that it writes: one whose resource an
// access view writes, or wrote and nothing made coherent since. A target without such writes is left as it is.
TEST_P(WrittenOutputs, ADrawFirstMakesVisibleWhatAccessViewsWroteIntoItsTargets) {
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}});
  const std::vector<u32> pixelIl = PixelShaderIl();
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = vertexIl});
  Owned<ShaderObject> pixel = CreateShaderObject(Core(), StageCode::Pixel, {.il = pixelIl});
  ASSERT_TRUE(vertex && pixel);
  const InputElementRecord element{0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0};
  auto layout = MakeOwned<ElementLayout>(Core());
  ASSERT_EQ(layout->Init({.elements = &element, .elementCount = 1}, 0), HResult::Ok);
  BindTriangleDraw(*vertex, *pixel, *layout);

  enum class Writes { None, Bound, Unbound };
  std::optional<u32> plainSyncs;
  for (const Writes writes : {Writes::None, Writes::Bound, Writes::Unbound}) {
    SCOPED_TRACE(int(writes));
    Resource& texture = Resources().Create({.format = DxgiFormat::R32Uint,
                                            .bind = BindFlag::RenderTarget | BindFlag::UnorderedAccess,
                                            .width = 64,
                                            .height = 64});
    const ViewRequest request{&texture, DxgiFormat::R32Uint, ViewDimension::Texture2D, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    ViewObject* target = Core().NewView(ViewKind::RenderTarget, request, 0);
    ViewObject* access = AccessView(texture, ViewDimension::Texture2D);
    ASSERT_TRUE(target && access);
    ViewObject* const accessViews[] = {writes == Writes::None ? nullptr : access};
    Core().SetComputeUnorderedAccessViews(0, accessViews, nullptr);
    ViewObject* const none[] = {nullptr};
    if (writes == Writes::Unbound) Core().SetComputeUnorderedAccessViews(0, none, nullptr);
    ViewObject* const targets[] = {target};
    Core().SetRenderTargets(targets, 0, nullptr);
    (void)Submit();
    Core().DrawInstanced(3, 1, 0, 0);
    const DecodedBuffer drawn = Submit();
    ASSERT_EQ(drawn.Count(kDrawAuto), 1u) << "the draw";
    if (!plainSyncs) plainSyncs = drawn.Count(kSurfaceSync);
    EXPECT_EQ(drawn.Count(kSurfaceSync), *plainSyncs + (writes == Writes::None ? 0 : 1));
    Core().SetComputeUnorderedAccessViews(0, none, nullptr);
    Core().SetRenderTargets({}, 1, nullptr);
    Core().DestroyRenderTargetView(access);
    Core().DestroyRenderTargetView(target);
  }
  UnbindTriangleDraw();
}

// A dispatch first makes visible what was written into each access view that its program writes, and only those.
TEST_P(WrittenOutputs, ADispatchFirstMakesVisibleWhatWasWrittenIntoTheViewsThatItsProgramWrites) {
  DxbcBuilder builder(dxbc::ProgramType::Compute);
  const DxbcArg written = builder.Bind(dxbc::Opcode::DclUavRaw, dxbc::OperandType::Uav, 1, {});
  builder.Add(dxbc::Opcode::DclThreadGroup, {}, {.trailing = {64, 1, 1}});
  builder.Add(dxbc::Opcode::StoreRaw, {written.Mask("x"), ImmediateArg({0}), ImmediateArg({7})});
  builder.Add(dxbc::Opcode::Ret);
  const std::vector<u32> dxbc = builder.Words();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Compute, {.dxbc = dxbc});
  ASSERT_TRUE(shader);
  Core().SetComputeShader(shader.get());
  Resource& buffer = Resources().Buffer({BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  ViewObject* access = AccessView(buffer, ViewDimension::Buffer);
  ASSERT_NE(access, nullptr);
  std::optional<u32> plainSyncs;
  for (const u32 slot : {0u, 1u}) {
    SCOPED_TRACE(slot);
    ViewObject* const views[] = {slot == 0 ? access : nullptr, slot == 1 ? access : nullptr};
    Core().SetComputeUnorderedAccessViews(0, views, nullptr);
    (void)Submit();
    Core().Dispatch(1, 1, 1);
    const DecodedBuffer dispatched = Submit();
    ASSERT_EQ(dispatched.Count(kDispatch), 1u);
    if (!plainSyncs) plainSyncs = dispatched.Count(kSurfaceSync);
    EXPECT_EQ(dispatched.Count(kSurfaceSync), *plainSyncs + slot);
  }
  ViewObject* const none[] = {nullptr, nullptr};
  Core().SetComputeUnorderedAccessViews(0, none, nullptr);
  Core().SetComputeShader(nullptr);
  Core().DestroyRenderTargetView(access);
}

// A buffer that stream output may have written is made coherent when it becomes an output of the output merger; one
// that stream output cannot write is not.
TEST_P(WrittenOutputs, ABufferThatStreamOutputWritesIsMadeCoherentWhenItBecomesAnOutput) {
  (void)Submit();
  std::optional<u32> plainSyncs;
  for (const bool streamedOut : {false, true}) {
    SCOPED_TRACE(streamedOut);
    Flags<BindFlag> bind{BindFlag::ShaderResource, BindFlag::UnorderedAccess};
    bind.Set(BindFlag::StreamOutput, streamedOut);
    ViewObject* access = AccessView(Resources().Buffer(bind), ViewDimension::Buffer);
    ASSERT_NE(access, nullptr);
    ViewObject* const views[] = {access};
    Core().SetOutputUnorderedAccessViews(0, views, nullptr, 0, 1);
    Hwl().CommitState();
    const u32 syncs = u32(Submit().Count(kSurfaceSync));
    if (!plainSyncs) plainSyncs = syncs;
    EXPECT_EQ(syncs, *plainSyncs + (streamedOut ? 1 : 0));
    Core().SetOutputUnorderedAccessViews(0, {}, nullptr, 0, 1);
    (void)Submit();
    Core().DestroyRenderTargetView(access);
  }
}

QOR_ON_EACH_CHIP(WrittenOutputs);

}  // namespace
}  // namespace qor
