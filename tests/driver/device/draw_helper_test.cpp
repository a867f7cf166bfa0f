// The present filter: the surfaces it keeps between presents, and the bindings it leaves as it found them.
#include "driver/device/draw_helper.h"

#include <gtest/gtest.h>

#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/services/settings/settings_block.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

struct DrawHelper : testing::Test {
  void SetUp() override {
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    resources = std::make_unique<TestResources>(driver.Core());
  }
  void TearDown() override {
    helper.reset();
    for (ViewObject* view : views) Delete(view);
    resources.reset();
  }

  Resource& Presentable(u32 width, u32 height) {
    TestShape shape;
    shape.bind = BindFlag::RenderTarget | BindFlag::ShaderResource | BindFlag::Present;
    shape.width = width;
    shape.height = height;
    return resources->Create(shape);
  }
  ViewObject* View(Resource& resource, ViewKind kind) {
    const ViewRequest request{.resource = &resource,
                              .format = resource.Desc().format,
                              .dimension = ViewDimension::Texture2D,
                              .mipCount = 1,
                              .count = 1};
    ViewObject* view = driver.Core().NewView(kind, request, 0);
    EXPECT_NE(view, nullptr);
    views.push_back(view);
    return view;
  }
  // Its surfaces and bindings do not depend on its shaders and states, which the hardware layer makes.
  void MakeHelper(u32 mode) { helper = MakeOwned<InternalDrawHelper>(driver.Core(), mode); }

  CoreDriver driver;
  std::unique_ptr<TestResources> resources;
  Owned<InternalDrawHelper> helper;
  std::vector<ViewObject*> views;
};

TEST_F(DrawHelper, KeepsItsSurfacesWhileTheSizeStaysAndMakesThemAgainForAnother) {
  MakeHelper(0);
  Resource& large = Presentable(64, 32);
  helper->Apply(large, 0);
  Resource* edges = helper->EdgeTexture();
  ASSERT_NE(edges, nullptr);
  EXPECT_EQ(edges->SubresourceAt(0).Layout().width, 64u);
  EXPECT_EQ(edges->SubresourceAt(0).Layout().height, 32u);
  EXPECT_EQ(helper->StencilTexture(), nullptr) << "mode 0 masks nothing";
  ViewObject* target = helper->TargetView();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(&target->GetResource(), &large);
  EXPECT_EQ(target->Desc().format, DxgiFormat::R8G8B8A8UnormSrgb);

  helper->Apply(large, 0);
  EXPECT_EQ(helper->EdgeTexture(), edges);
  EXPECT_EQ(helper->TargetView(), target);

  Resource& small = Presentable(16, 8);
  helper->Apply(small, 0);
  ASSERT_NE(helper->EdgeTexture(), nullptr);
  EXPECT_EQ(helper->EdgeTexture()->SubresourceAt(0).Layout().width, 16u);
  EXPECT_EQ(&helper->TargetView()->GetResource(), &small);
}

// Over a surface with a right eye the filter is as high as both eyes, and its surfaces as high as the aligned rows:
// they are kept only while the two agree. A heap that fails the next allocation shows whether a present makes them
// again.
TEST_F(DrawHelper, KeepsTheSurfacesOfARightEyeOnlyWhileTheAlignedRowsCoverBothEyes) {
  for (const u32 alignedHeight : {40u, 48u}) {
    SCOPED_TRACE(alignedHeight);
    MakeHelper(0);
    Resource& presented = Presentable(64, 32);
    // A right eye given to the layout by hand stands for a stereo surface.
    auto& layout = const_cast<SubresourceLayout&>(presented.SubresourceAt(0).Layout());
    layout.rightEyeRows = 8;
    layout.alignedHeight = alignedHeight;
    helper->Apply(presented, 0);
    Resource* const edges = helper->EdgeTexture();
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->SubresourceAt(0).Layout().height, alignedHeight);

    platform::testing::FailHeapAllocationAfter(0);
    helper->Apply(presented, 0);
    platform::testing::FailHeapAllocationAfter({});
    EXPECT_EQ(helper->EdgeTexture(), alignedHeight == 40 ? edges : nullptr);
    helper.reset();
  }
}

TEST_F(DrawHelper, MasksTheLaterPassesByAStencilInModeOne) {
  MakeHelper(1);
  helper->Apply(Presentable(32, 32), 0);
  ASSERT_NE(helper->StencilTexture(), nullptr);
  EXPECT_EQ(helper->StencilTexture()->Desc().format, DxgiFormat::D24UnormS8Uint);
}

// Only mode 1 needs its stencil: without one the other modes still run their passes, unmasked.
TEST_F(DrawHelper, DrawsWithoutAStencilThatCannotBeMadeUnlessItMasksByIt) {
  for (const u32 mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    MakeHelper(mode);
    Resource& presented = Presentable(32, 32);
    const u32 draws = driver.Core().DrawCount();
    platform::testing::FailHeapAllocationAfter(0);
    helper->Apply(presented, 0);
    platform::testing::FailHeapAllocationAfter({});
    EXPECT_EQ(helper->StencilTexture(), nullptr);
    EXPECT_EQ(helper->EdgeTexture() != nullptr, mode != 1);
    EXPECT_EQ(driver.Core().DrawCount() - draws, mode == 1 ? 0u : 3u);
  }
}

struct DrawHelperWithFourthPass : DrawHelper {
  void SetUp() override {
    driver.Settings().postFilterFourthPass = true;
    DrawHelper::SetUp();
  }
};

TEST_F(DrawHelper, DrawsThreePasses) {
  MakeHelper(0);
  const u32 draws = driver.Core().DrawCount();
  helper->Apply(Presentable(16, 16), 0);
  EXPECT_EQ(driver.Core().DrawCount() - draws, 3u);
}

TEST_F(DrawHelperWithFourthPass, DrawsAFourthPassWhenTheSettingsAsk) {
  MakeHelper(1);
  const u32 draws = driver.Core().DrawCount();
  helper->Apply(Presentable(16, 16), 0);
  EXPECT_EQ(driver.Core().DrawCount() - draws, 4u);
}

// Another process's shared surface is not filtered, yet the view of it is made and kept.
TEST_F(DrawHelper, LeavesASharedSurfaceThatItDidNotMakeAlone) {
  MakeHelper(0);
  TestShape shape;
  shape.bind = BindFlag::RenderTarget | BindFlag::Present;
  shape.misc = ResourceMiscFlag::Shared;
  Resource& shared = resources->Create(shape);
  helper->Apply(shared, 0);
  EXPECT_EQ(helper->EdgeTexture(), nullptr);
  ASSERT_NE(helper->TargetView(), nullptr);
  EXPECT_EQ(&helper->TargetView()->GetResource(), &shared);
}

// The copy is raw, so a surface of the same size in another format needs a copy of its own format.
TEST_F(DrawHelper, MakesTheCopyAgainForASurfaceOfAnotherFormat) {
  MakeHelper(0);
  helper->Apply(Presentable(16, 16), 0);
  ASSERT_NE(helper->CopyTexture(), nullptr);
  EXPECT_EQ(helper->CopyTexture()->SubresourceAt(0).Layout().format, DxgiFormat::R8G8B8A8UnormSrgb);
  TestShape shape;
  shape.bind = BindFlag::RenderTarget | BindFlag::ShaderResource | BindFlag::Present;
  shape.width = shape.height = 16;
  shape.format = DxgiFormat::B8G8R8A8Unorm;
  helper->Apply(resources->Create(shape), 0);
  ASSERT_NE(helper->CopyTexture(), nullptr);
  EXPECT_EQ(helper->CopyTexture()->SubresourceAt(0).Layout().format, DxgiFormat::B8G8R8A8UnormSrgb);
}

// A run that has no room to save a stage's interface data draws nothing, and the shader keeps its data.
TEST_F(DrawHelper, DrawsNothingWhenItCannotSaveTheInterfaceData) {
  MakeHelper(0);
  CoreDevice& core = driver.Core();
  const u32 ids[] = {4, 5};
  const u32 data[] = {6, 7};
  core.SetVertexShaderWithInterfaces(nullptr, ids, data);
  Resource& presented = Presentable(16, 16);
  const u32 draws = core.DrawCount();
  platform::testing::FailHeapAllocationAfter(0);
  helper->Apply(presented, 0);
  platform::testing::FailHeapAllocationAfter({});
  EXPECT_EQ(core.DrawCount(), draws);
  const StageBindings& vertex = core.Bindings().Stage(StageCode::Vertex);
  ASSERT_EQ(vertex.interfaceCount, 2u);
  EXPECT_EQ(vertex.interfaceIds[1], 5u);
  EXPECT_EQ(vertex.interfaceData[1], 7u);

  // With room, the run draws and puts the data back.
  helper->Apply(presented, 0);
  EXPECT_EQ(core.DrawCount() - draws, 3u);
  ASSERT_EQ(vertex.interfaceCount, 2u);
  EXPECT_EQ(vertex.interfaceIds[0], 4u);
  EXPECT_EQ(vertex.interfaceData[0], 6u);
}

TEST_F(DrawHelper, LeavesTheBindingsAsItFoundThem) {
  MakeHelper(0);
  CoreDevice& core = driver.Core();
  Resource& own = Presentable(8, 8);
  ViewObject* const target[] = {View(own, ViewKind::RenderTarget)};
  core.SetRenderTargets(target, 0, nullptr);
  Resource& input = Presentable(8, 8);
  ViewObject* const inputs[] = {View(input, ViewKind::ShaderResource), nullptr, View(input, ViewKind::ShaderResource)};
  core.SetPixelShaderResources(0, inputs);
  core.SetPrimitiveTopology(4);
  const Viewport viewport{1, 2, 3, 4, 0.25f, 0.75f};
  core.SetViewports({&viewport, 1}, 0);
  const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  core.SetBlendState(nullptr, factor, 0x0F);
  core.SetDepthStencilState(nullptr, 9);
  const BindingState& bindings = core.Bindings();
  const std::array<ViewObject*, 3> pixelViews{inputs[0], inputs[1], inputs[2]};
  std::array<ShaderObject*, 5> shaders{};
  const StageCode stages[] = {StageCode::Vertex, StageCode::Geometry, StageCode::Hull, StageCode::Domain,
                              StageCode::Pixel};
  for (u32 i = 0; i < shaders.size(); ++i) shaders[i] = bindings.Stage(stages[i]).shader;
  RasterizerState* const rasterizer = bindings.rasterizerState;

  helper->Apply(Presentable(32, 16), 0);
  const BindingState& after = core.Bindings();
  EXPECT_EQ(after.renderTargets.slots[0], target[0]);
  EXPECT_EQ(after.depthStencilView, nullptr);
  for (u32 slot = 0; slot < InternalDrawHelper::kPassViews; ++slot) {
    EXPECT_EQ(after.Stage(StageCode::Pixel).resourceViews.slots[slot], pixelViews[slot]) << slot;
  }
  EXPECT_EQ(after.primitiveTopology, 4u);
  EXPECT_EQ(after.viewports[0].width, 3.0f);
  EXPECT_EQ(after.viewports[0].maxDepth, 0.75f);
  EXPECT_EQ(after.blendState, nullptr);
  EXPECT_EQ(after.blendFactor[0], 0.5f);
  EXPECT_EQ(after.sampleMask, 0x0Fu);
  EXPECT_EQ(after.stencilRef, 9u);
  EXPECT_EQ(after.rasterizerState, rasterizer);
  for (u32 i = 0; i < shaders.size(); ++i) EXPECT_EQ(after.Stage(stages[i]).shader, shaders[i]) << i;
  core.SetRenderTargets({}, 0, nullptr);
  core.SetPixelShaderResources(0, std::array<ViewObject*, 3>{});
}

}  // namespace
}  // namespace qor::test
