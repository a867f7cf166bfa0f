// What the binding setters store, count and announce.
#include <gtest/gtest.h>

#include "driver/device/binding_state.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/services/settings/settings_block.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

// SetUp gives each test a device with the filter and the tracker on. A test that needs other
// settings calls Start again, which replaces the device and drops the objects made with the old
// one.
struct Bindings : testing::Test {
  void SetUp() override { Start(); }

  static constexpr u32 kD3d10_1Interface = 0xA0004;

  // The order is fixed: views go before the resources they look at, those before the device that
  // made them, and the settings are written before the new device takes them over.
  void Start(bool filter = true, u32 interfaceNumber = CoreDriver::kD3d11_2Interface, bool tracking = true) {
    DestroyObjects();
    resources.reset();
    driver.DestroyDevice();
    driver.Settings().filterRedundantSets = filter;
    driver.Settings().stateTrackingEnable = tracking;
    ASSERT_EQ(driver.CreateDevice(interfaceNumber), HResult::Ok);
    // Several tests depend on whether the device has a tracker, so Start confirms that the setting
    // took effect.
    ASSERT_EQ(Core().StateTracker() != nullptr, tracking);
    resources = std::make_unique<TestResources>(Core());
  }

  CoreDevice& Core() { return driver.Core(); }
  BindingState& State() { return Core().Bindings(); }
  // The dirty bits since the last call.
  Flags<DirtyState> TakeDirty() { return std::exchange(State().dirty, {}); }

  // Vertex, constant and stream-output binds give a buffer, for which samples is ignored; other
  // binds give a texture. An index buffer is not among the three, so a test that needs one calls
  // resources->Buffer itself.
  Resource& NewResource(Flags<BindFlag> binds, u32 samples = 1) {
    if (binds.HasAny(BindFlag::VertexBuffer | BindFlag::ConstantBuffer | BindFlag::StreamOutput))
      return resources->Buffer(binds);
    TestShape shape;
    shape.bind = binds;
    shape.samples = samples;
    // A depth-stencil texture needs a depth format; the other textures keep the default of
    // TestShape.
    if (binds.Has(BindFlag::DepthStencil)) shape.format = DxgiFormat::D32Float;
    return resources->Create(shape);
  }
  void TearDown() override { DestroyObjects(); }
  // May run more than once for one device, from Start, from TearDown or from a test. The list is
  // emptied each time so that no view is destroyed twice, and on the first Start there are no
  // resources yet.
  void DestroyObjects() {
    // Each kind has its own destroy call, which is why the kind is stored next to the view.
    // Unordered access views are made as ShaderResource and so take the first branch.
    for (const auto& [view, kind] : views) {
      switch (kind) {
        case ViewKind::ShaderResource: Core().DestroyShaderResourceView(view); break;
        case ViewKind::RenderTarget: Core().DestroyRenderTargetView(view); break;
        case ViewKind::DepthStencil: Core().DestroyDepthStencilView(view); break;
      }
    }
    views.clear();
    if (resources) resources->Clear();
  }
  // Of the hardware layer's classes, which binding writes into its tables.
  ViewObject* NewView(Resource& resource, ViewKind kind, Flags<ViewFlag> flags = {}) {
    const ViewRequest request{
        &resource, resource.Desc().format, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, flags.Bits(), 0, 0, 0};
    ViewObject* view = Core().NewView(kind, request, 0);
    // The function returns a value, so a fatal ASSERT cannot be used here.
    EXPECT_NE(view, nullptr);
    views.emplace_back(view, kind);
    return view;
  }

  // Members are destroyed in reverse order, so the driver stands first to outlive the resources
  // made from its device.
  CoreDriver driver;
  std::unique_ptr<TestResources> resources;
  std::vector<std::pair<ViewObject*, ViewKind>> views;
};

// The core device's marking operations, each with the bit that it alone sets, whatever was set before.
TEST(DirtyBits, EachMarkingOperationSetsItsOwnBitAndNoOther) {
  // The base class is tested without a device, so what is seen are its own marks and nothing that
  // a derived class adds.
  struct Owner final : BindingOwner {};
  using enum StageCode;
  struct Case {
    u32 bit;
    void (*mark)(BindingOwner&);
  };
  // The five graphics stages take four bits each, in the order shader, resources, constant
  // buffers, samplers. Pixel starts at 16, so its samplers have bit 19. Compute follows the same
  // order from bit 34. Bits 26 and 28 have two rows because two operations share each of them.
  const Case cases[] = {
      {0, [](BindingOwner& o) { o.MarkShaderDirty(Vertex); }},
      {1, [](BindingOwner& o) { o.MarkShaderResourceDirty(Vertex, 3); }},
      {2, [](BindingOwner& o) { o.MarkConstantBufferDirty(Vertex, 3); }},
      {3, [](BindingOwner& o) { o.MarkSamplerDirty(Vertex, 3, nullptr); }},
      {4, [](BindingOwner& o) { o.MarkShaderDirty(Hull); }},
      {5, [](BindingOwner& o) { o.MarkShaderResourceDirty(Hull, 0); }},
      {6, [](BindingOwner& o) { o.MarkConstantBufferDirty(Hull, 0); }},
      {7, [](BindingOwner& o) { o.MarkSamplerDirty(Hull, 0, nullptr); }},
      {8, [](BindingOwner& o) { o.MarkShaderDirty(Domain); }},
      {9, [](BindingOwner& o) { o.MarkShaderResourceDirty(Domain, 0); }},
      {10, [](BindingOwner& o) { o.MarkConstantBufferDirty(Domain, 0); }},
      {11, [](BindingOwner& o) { o.MarkSamplerDirty(Domain, 0, nullptr); }},
      {12, [](BindingOwner& o) { o.MarkShaderDirty(Geometry); }},
      {13, [](BindingOwner& o) { o.MarkShaderResourceDirty(Geometry, 0); }},
      {14, [](BindingOwner& o) { o.MarkConstantBufferDirty(Geometry, 0); }},
      {15, [](BindingOwner& o) { o.MarkSamplerDirty(Geometry, 0, nullptr); }},
      {16, [](BindingOwner& o) { o.MarkShaderDirty(Pixel); }},
      {17, [](BindingOwner& o) { o.MarkShaderResourceDirty(Pixel, 0); }},
      {18, [](BindingOwner& o) { o.MarkConstantBufferDirty(Pixel, 0); }},
      {19, [](BindingOwner& o) { o.MarkSamplerDirty(Pixel, 0, nullptr); }},
      {20, [](BindingOwner& o) { o.MarkOutputSlotDirty(nullptr, 2, 0); }},
      {21, [](BindingOwner& o) { o.MarkDepthStencilViewDirty(); }},
      {22, [](BindingOwner& o) { o.MarkBlendStateDirty(); }},
      {23, [](BindingOwner& o) { o.MarkDepthStencilStateDirty(); }},
      {24, [](BindingOwner& o) { o.MarkRasterizerStateDirty(); }},
      {25, [](BindingOwner& o) { o.MarkInputLayoutDirty(); }},
      {26, [](BindingOwner& o) { o.MarkVertexBufferDirty(1); }},
      {26, [](BindingOwner& o) { o.MarkIndexBufferDirty(); }},
      {27, [](BindingOwner& o) { o.MarkTopologyDirty(); }},
      {28, [](BindingOwner& o) { o.MarkViewportsDirty(0, 2); }},
      {28, [](BindingOwner& o) { o.ClearViewports(2, 3); }},
      {29, [](BindingOwner& o) { o.MarkScissorRectDirty(1); }},
      {30, [](BindingOwner& o) { o.MarkStreamOutputTargetDirty(1); }},
      {31, [](BindingOwner& o) { o.MarkPredicationDirty(); }},
      {33, [](BindingOwner& o) { o.MarkResourceMinLodDirty(nullptr, 1.5f); }},
      {34, [](BindingOwner& o) { o.MarkShaderDirty(Compute); }},
      {35, [](BindingOwner& o) { o.MarkShaderResourceDirty(Compute, 0); }},
      {36, [](BindingOwner& o) { o.MarkConstantBufferDirty(Compute, 0); }},
      {37, [](BindingOwner& o) { o.MarkSamplerDirty(Compute, 0, nullptr); }},
      {38, [](BindingOwner& o) { o.MarkComputeUavDirty(nullptr, nullptr, 0, 0); }},
  };
  for (const Case& c : cases) {
    // The shift is done in 64 bits because the rows go up to bit 38, past the width of an int.
    const Flags<DirtyState> own = DirtyState(u64{1} << c.bit);
    // Starting from nothing shows a foreign bit that is set, starting from the own bit shows one
    // that is toggled off, and starting from everything else shows one that is cleared.
    for (const Flags<DirtyState> before :
         {Flags<DirtyState>(), own, Flags<DirtyState>(DirtyState::Everything).Without(own)}) {
      Owner owner;
      owner.Bindings().dirty = before;
      c.mark(owner);
      EXPECT_EQ(owner.Bindings().dirty, before | own) << "bit " << c.bit << " after " << before.Bits();
    }
  }
  Owner owner;
  // These two hooks report a binding and leave the marking to the Mark operations, so the set must
  // stay empty.
  owner.OnOutputViewBound(nullptr, 0);
  owner.OnComputeUavBound(nullptr, 0);
  EXPECT_EQ(owner.Bindings().dirty, Flags<DirtyState>()) << "these mark nothing";
}

// Other tests rely on this: they compare the whole dirty set after their first setter without
// emptying it beforehand.
TEST_F(Bindings, AFreshDeviceHasNothingToCommit) { EXPECT_EQ(State().dirty, Flags<DirtyState>()); }

// The same view is set twice in slot 0. With the filter the second set leaves no mark; without it,
// it marks the vertex stage's resources again.
TEST_F(Bindings, TheFilterDropsWhatASlotAlreadyHolds) {
  for (bool filter : {true, false}) {
    Start(filter);
    ViewObject* view = NewView(NewResource(BindFlag::ShaderResource), ViewKind::ShaderResource);
    const DirtyState resources = StageDirtyState(StageCode::Vertex, StageState::Resources);
    Core().SetVertexShaderResources(0, std::span(&view, 1));
    EXPECT_EQ(TakeDirty(), resources);
    Core().SetVertexShaderResources(0, std::span(&view, 1));
    EXPECT_EQ(TakeDirty(), filter ? Flags<DirtyState>() : resources) << filter;
  }
}

// Setting null into the last slot leaves the count alone, so code that reads the count must expect
// empty slots below it. TrimCounts then brings it down past the nulls at the end: from 3 to 2
// here, and to 0 once slots 0 and 1 are empty as well.
TEST_F(Bindings, HighWaterCountsComeDownOnlyWithTheTrim) {
  Resource& resource = NewResource(BindFlag::ShaderResource);
  ViewObject* three[] = {NewView(resource, ViewKind::ShaderResource), NewView(resource, ViewKind::ShaderResource),
                         NewView(resource, ViewKind::ShaderResource)};
  Core().SetVertexShaderResources(0, three);
  ViewObject* none[] = {nullptr, nullptr};
  // Only one of the two nulls is passed, so slots 0 and 1 keep their views.
  Core().SetVertexShaderResources(2, std::span(none, 1));
  StageBindings& stage = State().Stage(StageCode::Vertex);
  EXPECT_EQ(stage.resourceViews.count, 3u);
  stage.TrimCounts();
  EXPECT_EQ(stage.resourceViews.count, 2u);
  Core().SetVertexShaderResources(0, none);
  stage.TrimCounts();
  EXPECT_EQ(stage.resourceViews.count, 0u);
}

// A sampler in slot 3 raises the count to 4. Taking it out empties the slot but neither lowers the
// count nor sets the dirty bit, unlike a set that stores a sampler.
TEST_F(Bindings, ANullSamplerIsStoredWithoutAMark) {
  // The device makes the sampler of its own kind, as it does for a caller.
  const SamplerRecord record{};
  CreateSamplerArgs create{&record, 0, nullptr};
  ASSERT_EQ(Core().CreateSampler(create), HResult::Ok);
  SamplerState* one = create.sampler;
  Core().SetPixelSamplers(3, std::span(&one, 1));
  EXPECT_EQ(State().Stage(StageCode::Pixel).samplers.count, 4u);
  TakeDirty();
  SamplerState* none = nullptr;
  Core().SetPixelSamplers(3, std::span(&none, 1));
  EXPECT_EQ(State().Stage(StageCode::Pixel).samplers.slots[3], nullptr);
  EXPECT_EQ(TakeDirty(), Flags<DirtyState>());
  EXPECT_EQ(State().Stage(StageCode::Pixel).samplers.count, 4u);
  // DestroyObjects knows only views and resources, so the sampler is released by hand, after the
  // slot has let go of it.
  Core().DestroySampler(one);
}

// The bindings name a buffer and no range. Two of them from slot 1 fill slots 1 and 2, which makes
// the count 3 although slot 0 was never set.
TEST_F(Bindings, ConstantBuffersWithoutRangesCoverTheirFirst4096Constants) {
  Resource& buffer = NewResource(BindFlag::ConstantBuffer);
  const ConstantBufferBinding bindings[] = {{&buffer}, {&buffer}};
  Core().SetGeometryConstantBuffers(1, bindings);
  const StageBindings& stage = State().Stage(StageCode::Geometry);
  for (u32 slot : {1u, 2u}) {
    EXPECT_EQ(stage.constantBuffers.slots[slot].firstConstant, 0u);
    EXPECT_EQ(stage.constantBuffers.slots[slot].constantCount, 4096u);
  }
  EXPECT_EQ(stage.constantBuffers.count, 3u);
  EXPECT_EQ(TakeDirty(), StageDirtyState(StageCode::Geometry, StageState::ConstantBuffers));
}

// The targets have 4 and 2 samples, so the whole set is refused: the depth view is dropped too,
// although its 4 samples match the first target, and the sample count falls back to 1.
TEST_F(Bindings, TargetsOfDifferentSampleCountsBindNothing) {
  Resource& four = NewResource(BindFlag::RenderTarget, 4);
  Resource& two = NewResource(BindFlag::RenderTarget, 2);
  Resource& depth = NewResource(BindFlag::DepthStencil, 4);
  ViewObject* targets[] = {NewView(four, ViewKind::RenderTarget), NewView(two, ViewKind::RenderTarget)};
  Core().SetRenderTargets(targets, 0, NewView(depth, ViewKind::DepthStencil));
  for (ViewObject* slot : State().renderTargets.slots) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(State().depthStencilView, nullptr);
  EXPECT_EQ(State().targetSampleCount, 1u);
  // The view count still tells how many targets the caller passed, not how many were bound.
  EXPECT_EQ(State().renderTargetViewCount, 2u);
}

TEST_F(Bindings, ADepthBufferThatLeavesTheSampleCountOpenLetsTheFirstTargetDecide) {
  Resource& depth = NewResource(BindFlag::DepthStencil, 8);
  // With this flag the depth buffer's 8 samples are not held against the target's 2. Both views
  // are bound and the sample count becomes 2.
  depth.Desc().flags |= ResourceDescFlag::DepthFlag16;
  Resource& target = NewResource(BindFlag::RenderTarget, 2);
  ViewObject* view = NewView(target, ViewKind::RenderTarget);
  ViewObject* depthView = NewView(depth, ViewKind::DepthStencil);
  Core().SetRenderTargets(std::span(&view, 1), 0, depthView);
  EXPECT_EQ(State().targetSampleCount, 2u);
  EXPECT_EQ(State().renderTargets.slots[0], view);
  EXPECT_EQ(State().depthStencilView, depthView);
}

TEST_F(Bindings, ViewportsAnnounceOnlyWhatChangedAndWhatTheyClear) {
  std::array<Viewport, 5> five{};
  // The widths run from 1 to 5, so a slot that was not cleared can be told from one that was.
  for (u32 i = 0; i < five.size(); ++i) five[i] = {0, 0, float(i + 1), 1, 0, 1};
  Core().SetViewports(five, 0);
  TakeDirty();
  // Sets two viewports and clears the three after them. Slots 0 and 1 already hold these values,
  // so the only change is in slots 2 to 4, whose widths of 3, 4 and 5 become 0.
  Core().SetViewports(std::span(five).first(2), 3);
  EXPECT_EQ(TakeDirty(), DirtyState::Scissors) << "the hardware layer writes viewports at once, scissors at the draw";
  EXPECT_EQ(State().viewportCount, 2u);
  for (u32 i = 2; i < 5; ++i) EXPECT_EQ(State().viewports[i].width, 0.0f) << i;
  Core().SetViewports(std::span(five).first(2), 3);
  EXPECT_EQ(TakeDirty(), Flags<DirtyState>()) << "the same call again";
}

// The second call sets one rectangle and clears three. The count stays at 4, whereas a viewport
// call of the same shape brings its count down.
TEST_F(Bindings, ScissorCountsOnlyGrow) {
  const ddi::Rect rects[4] = {};
  Core().SetScissorRects(rects, 0);
  Core().SetScissorRects(std::span(rects).first(1), 3);
  EXPECT_EQ(State().scissorRectCount, 4u);
}

// The fixture is taken down by hand because Start has no parameter for this setting, which must be
// written before the device is created. The redundancy filter stays on from SetUp in both turns,
// so whether the repeated set leaves a mark depends on the skip setting alone.
TEST_F(Bindings, AStreamOutputTargetThatAppendsToItselfIsSkippedAsTheSettingSays) {
  for (bool skip : {true, false}) {
    DestroyObjects();
    resources.reset();
    driver.DestroyDevice();
    driver.Settings().skipRepeatedStreamOutTargets = skip;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    resources = std::make_unique<TestResources>(Core());
    Resource& buffer = NewResource(BindFlag::StreamOutput);
    Resource* target = &buffer;
    // In Direct3D an offset of all ones means appending after what the buffer already holds, so
    // repeating the call asks to go on where the target stands.
    const u32 append = 0xFFFFFFFF;
    Core().SetStreamOutputTargets(std::span(&target, 1), &append, 0);
    TakeDirty();
    Core().SetStreamOutputTargets(std::span(&target, 1), &append, 0);
    EXPECT_EQ(TakeDirty(), skip ? Flags<DirtyState>() : DirtyState::StreamOutput) << skip;
  }
}

// The filter is on in both turns, so only the interface number decides whether the second set of
// the same shader is announced.
TEST_F(Bindings, AShaderSetAgainIsAnnouncedAgainOnlyByNewerRuntimes) {
  struct Case {
    u32 interfaceNumber;
    bool announced;
  };
  for (const Case& c : {Case{kD3d10_1Interface, false}, Case{CoreDriver::kD3d11_2Interface, true}}) {
    Start(true, c.interfaceNumber);
    // No shader lies at this address. The setter may compare and store the pointer, but a read
    // through it would crash the test, and so would one made while the device is destroyed with
    // the shader still bound.
    ShaderObject* shader = reinterpret_cast<ShaderObject*>(std::uintptr_t{0x1000});
    Core().SetVertexShader(shader);
    TakeDirty();
    Core().SetVertexShader(shader);
    EXPECT_EQ(TakeDirty().Has(StageDirtyState(StageCode::Vertex, StageState::Shader)), c.announced)
        << c.interfaceNumber;
  }
}

TEST_F(Bindings, InterfacesGrowTheirArraysAndFailWithoutMemory) {
  const u32 ids[] = {1, 2, 3}, data[] = {4, 5, 6};
  Core().SetHullShaderWithInterfaces(nullptr, ids, data);
  StageBindings& hull = State().Stage(StageCode::Hull);
  EXPECT_EQ(hull.interfaceCount, 3u);
  EXPECT_EQ(hull.interfaceData[2], 6u);
  // A shorter list lowers the count to 1, so the count and not the array's earlier contents tells
  // how many entries are valid.
  Core().SetHullShaderWithInterfaces(nullptr, std::span(ids).first(1), std::span(data).first(1));
  EXPECT_EQ(hull.interfaceCount, 1u);

  // Eight entries exceed the three stored before, so the arrays have to grow, and the first
  // allocation is made to fail.
  const std::vector<u32> many(8, 7);
  platform::testing::FailHeapAllocationAfter(0);
  Core().SetHullShaderWithInterfaces(nullptr, many, many);
  // Allocation works again before the checks below, and for the tests that follow.
  platform::testing::FailHeapAllocationAfter({});
  // After the failure no interfaces are left, rather than the old ones or a part of the new ones.
  // The shader is still marked, so the next draw does not go on with what was bound earlier.
  EXPECT_EQ(hull.interfaceCount, 0u);
  EXPECT_TRUE(hull.interfaceIds.empty());
  EXPECT_TRUE(TakeDirty().Has(StageDirtyState(StageCode::Hull, StageState::Shader)));
}

TEST_F(Bindings, RebindingABufferMarksTheSlotsThatHoldIt) {
  Resource& buffer = NewResource(BindFlag::VertexBuffer);
  Resource& other = NewResource(BindFlag::VertexBuffer);
  // The buffer sits in slots 0 and 3, with another buffer and an empty slot between them, so the
  // search must pass over null and go on after its first hit.
  Resource* buffers[] = {&buffer, &other, nullptr, &buffer};
  Core().SetVertexBuffers(0, buffers, nullptr, nullptr);
  TakeDirty();
  Core().RebindResource(buffer);
  EXPECT_EQ(TakeDirty(), DirtyState::InputBuffers);
  Resource& unbound = NewResource(BindFlag::VertexBuffer);
  // A buffer that no slot holds must leave the dirty set empty.
  Core().RebindResource(unbound);
  EXPECT_EQ(TakeDirty(), Flags<DirtyState>());
}

// A rebind finds the slot already holding the same view, which the filter would normally drop. It
// must be announced all the same, so a rebind has to get past the filter.
TEST_F(Bindings, RebindingATargetAnnouncesItEvenWithTheFilterOn) {
  Resource& target = NewResource(BindFlag::RenderTarget);
  ViewObject* view = NewView(target, ViewKind::RenderTarget);
  Core().SetRenderTargets(std::span(&view, 1), 0, nullptr);
  TakeDirty();
  Core().RebindResource(target);
  EXPECT_EQ(TakeDirty(), DirtyState::RenderTargets);
  // However the rebind gets past the filter, the filter must be on again afterwards, or later
  // repeated sets would be announced.
  EXPECT_TRUE(Core().FilterRedundantSets());
}

// The filter the setters consult is the one the device takes from the settings and that can be switched at run time.
TEST_F(Bindings, SwitchingTheFilterChangesWhetherARepeatedSetIsAnnounced) {
  // Each turn repeats one topology three times. Starting with the filter on, the second set is
  // silent and the third, after the switch, is announced; starting with it off, it is the other
  // way round.
  for (bool fromSettings : {true, false}) {
    Start(fromSettings);
    EXPECT_EQ(Core().FilterRedundantSets(), fromSettings);
    Core().SetPrimitiveTopology(4);
    TakeDirty();
    Core().SetPrimitiveTopology(4);
    EXPECT_EQ(TakeDirty(), fromSettings ? Flags<DirtyState>() : Flags<DirtyState>(DirtyState::Topology));
    // The switch acts on the living device, with no new Start.
    Core().SetFilterRedundantSets(!fromSettings);
    Core().SetPrimitiveTopology(4);
    EXPECT_EQ(TakeDirty(), fromSettings ? Flags<DirtyState>(DirtyState::Topology) : Flags<DirtyState>());
  }
}

// Without a tracker the device counts the UAV bindings of each resource itself.
TEST_F(Bindings, ComputeUavsCountTheirBindingsAndLeaveWritesBehind) {
  Start(true, CoreDriver::kD3d11_2Interface, false);
  Resource& resource = NewResource(BindFlag::UnorderedAccess);
  // An unordered access view is requested as a ShaderResource view that carries the
  // UnorderedAccess flag.
  ViewObject* view = NewView(resource, ViewKind::ShaderResource, ViewFlag::UnorderedAccess);
  Core().SetComputeUnorderedAccessViews(0, std::span(&view, 1), nullptr);
  // Setting the same view in the same slot again must not count it twice. Were the count to reach
  // 2, the single unbind below would leave it at 1 and the resource would look bound for good.
  Core().SetComputeUnorderedAccessViews(0, std::span(&view, 1), nullptr);
  EXPECT_EQ(resource.OutputBindings(), 1u);
  EXPECT_TRUE(resource.StateFlags().Has(ResourceStateFlag::WrittenSinceSync));
  ViewObject* none = nullptr;
  Core().SetComputeUnorderedAccessViews(0, std::span(&none, 1), nullptr);
  EXPECT_EQ(resource.OutputBindings(), 0u);
}

// One view set from slot 2 lands in the render targets' own array and makes its count 3. Code that
// walks those slots must therefore expect unordered access views among them.
TEST_F(Bindings, OutputUavsShareTheRenderTargetSlots) {
  Start(true, CoreDriver::kD3d11_2Interface, false);
  Resource& resource = NewResource(BindFlag::UnorderedAccess);
  ViewObject* uav = NewView(resource, ViewKind::ShaderResource, ViewFlag::UnorderedAccess);
  const u32 counts[] = {5};
  Core().SetOutputUnorderedAccessViews(2, std::span(&uav, 1), counts, 0, 4);
  EXPECT_EQ(State().renderTargets.slots[2], uav);
  EXPECT_EQ(State().renderTargets.count, 3u);
  EXPECT_EQ(resource.OutputBindings(), 1u);
}

TEST_F(Bindings, SetsOutsideTheSlotsAreCut) {
  Resource& buffer = NewResource(BindFlag::VertexBuffer);
  std::vector<Resource*> buffers(40, &buffer);
  // Forty buffers from slot 30 would reach slot 69. Only slots 30 and 31 exist, so two are stored
  // and the count stops at 32.
  Core().SetVertexBuffers(30, buffers, nullptr, nullptr);
  EXPECT_EQ(State().vertexBuffers.count, 32u);
  // A start beyond the last slot leaves no room at all, so the number of slots left must not wrap
  // around below zero.
  Core().SetVertexBuffers(100, buffers, nullptr, nullptr);
  const std::vector<Viewport> viewports(20);
  // Twenty viewports are cut to 16, and the ten to be cleared after them have no slots left.
  Core().SetViewports(viewports, 10);
  EXPECT_EQ(State().viewportCount, 16u);
}

TEST_F(Bindings, APredicateReplacedIsToldItIsStillRead) {
  struct Predicate : QueryObject {
    using QueryObject::QueryObject;
    // Records which query took this one's place, so the test can tell both whether the call came
    // and what it was given.
    void OnStillInUse(QueryObject* next, bool) override { replacedBy = next; }
    QueryObject* replacedBy = nullptr;
  };
  Predicate first(Core()), second(Core());
  Core().SetPredication(&first, true);
  // Setting the same predicate again replaces nothing, so it must not be told. It hears of it only
  // when the second one takes its place.
  Core().SetPredication(&first, true);
  EXPECT_EQ(first.replacedBy, nullptr);
  Core().SetPredication(&second, false);
  EXPECT_EQ(first.replacedBy, &second);
  EXPECT_EQ(TakeDirty(), DirtyState::Predication);
}

// This texture was made without anything that permits a minimum level, so the call is dropped
// before the marking operation, which by itself would set bit 33.
TEST_F(Bindings, AMinimumLevelOfDetailNeedsTheResourceToAllowIt) {
  Resource& plain = NewResource(BindFlag::ShaderResource);
  Core().SetResourceMinLod(&plain, 2.0f);
  EXPECT_EQ(TakeDirty(), Flags<DirtyState>());
}

// A clear asks whether a subresource is an input of any stage: through a view that covers it, or as the first
// subresource of a bound buffer, in a slot below the count of bound slots.
TEST_F(Bindings, TellsWhetherASubresourceIsBoundAsAnInput) {
  Resource& vertices = NewResource(BindFlag::VertexBuffer);
  Resource* const unbound = nullptr;
  // The buffer is bound in slot 3 alone, behind three empty slots, so the search must not stop at
  // the first null.
  Resource* const third[] = {unbound, unbound, unbound, &vertices};
  Core().SetVertexBuffers(0, third, nullptr, nullptr);
  ASSERT_EQ(State().vertexBuffers.count, 4u);
  EXPECT_TRUE(Core().IsBoundForRead(vertices.SubresourceAt(0)));
  // Slot 3 still holds the buffer, but with a count of 3 it is no longer looked at. The count is
  // then put back so that the rest of the test starts from a consistent state.
  State().vertexBuffers.count = 3;
  EXPECT_FALSE(Core().IsBoundForRead(vertices.SubresourceAt(0)));
  State().vertexBuffers.count = 4;

  // NewResource would make a texture for this bind flag, so the buffer is asked for directly.
  Resource& indices = resources->Buffer(BindFlag::IndexBuffer);
  EXPECT_FALSE(Core().IsBoundForRead(indices.SubresourceAt(0)));
  Core().SetIndexBuffer(&indices, DxgiFormat::R16Uint, 0);
  EXPECT_TRUE(Core().IsBoundForRead(indices.SubresourceAt(0)));

  Resource& constants = NewResource(BindFlag::ConstantBuffer);
  const ConstantBufferBinding constantBinding{.buffer = &constants};
  Core().SetDomainConstantBuffers(1, std::span(&constantBinding, 1));
  EXPECT_TRUE(Core().IsBoundForRead(constants.SubresourceAt(0)));

  Resource& texture = NewResource(BindFlag::ShaderResource);
  // Asked before a view exists and again once the view is in a compute slot, so the positive
  // answer can only come from the binding.
  EXPECT_FALSE(Core().IsBoundForRead(texture.SubresourceAt(0)));
  ViewObject* view = NewView(texture, ViewKind::ShaderResource);
  Core().SetComputeShaderResources(2, std::span(&view, 1));
  EXPECT_TRUE(Core().IsBoundForRead(texture.SubresourceAt(0)));

  // What was bound is taken out slot by slot while the objects still exist, since TearDown
  // destroys the views and resources before the device.
  ViewObject* const none = nullptr;
  Core().SetComputeShaderResources(2, std::span(&none, 1));
  const ConstantBufferBinding noConstants{};
  Core().SetDomainConstantBuffers(1, std::span(&noConstants, 1));
  Core().SetIndexBuffer(nullptr, DxgiFormat::R16Uint, 0);
  Resource* const noVertices[] = {unbound};
  Core().SetVertexBuffers(3, noVertices, nullptr, nullptr);
}

}  // namespace
}  // namespace qor::test
