// Draws and dispatches at the core device: what is counted, what flushes the main stream, and what is skipped.
#include <gtest/gtest.h>

#include "driver/device/core_device.h"
#include "driver/device/subresource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// A shader that is bound and never compiled: it has no program to run.
struct BoundShader final : ShaderObject {
  using ShaderObject::ShaderObject;
  HResult HardwareCompile(const ShaderCreateDesc&) override { return HResult::Ok; }
};

// Before the adapter reads its settings, and cleared after the device is gone.
struct FlushThreshold {
  explicit FlushThreshold(const char* draws) { SetSetting(&SettingsBlock::drawFlushThreshold, draws); }
  ~FlushThreshold() { platform::testing::ClearRegistry(); }
};

struct Draws : testing::TestWithParam<const char*>, FlushThreshold, LayeredDriver {
  Draws() : FlushThreshold(GetParam()) {
    device.Call<LayerOp::Flush>({0});
    kernel.SetSubmissionObserver([this](const gpu::Submission&) { ++submissions; });
  }
  ~Draws() override { kernel.SetSubmissionObserver({}); }

  // Every draw reaches the hardware layer, which writes it without a complaint.
  void ExpectNothingReported() { EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()); }

  u32 submissions = 0;
};

// A device without a state tracker synchronises what draws read by hand.
struct WithoutStateTracking {
  WithoutStateTracking() { SetSetting(&SettingsBlock::stateTrackingEnable, "0"); }
};
struct UntrackedDraws : WithoutStateTracking, Draws {};
INSTANTIATE_TEST_SUITE_P(Never, UntrackedDraws, testing::Values("0"));

using ThreeDraws = Draws;
INSTANTIATE_TEST_SUITE_P(FlushAfter, ThreeDraws, testing::Values("3"));
using NoThreshold = Draws;
INSTANTIATE_TEST_SUITE_P(Never, NoThreshold, testing::Values("0"));

TEST_P(ThreeDraws, FlushTheMainStreamOnTheThirdCountedDraw) {
  device.Call<LayerOp::Draw>({3, 0});
  device.Call<LayerOp::DrawIndexed>({3, 0, -1});
  EXPECT_EQ(submissions, 0u);
  EXPECT_EQ(Core().DrawCount(), 2u);
  device.Call<LayerOp::Dispatch>({1, 1, 1});  // no compute shader: not a draw
  EXPECT_EQ(Core().DrawCount(), 2u);
  // Without a vertex program a draw writes nothing: a command of some other work is what the flush submits.
  CmdStream& stream = Core().MainStream();
  const std::span<u32> space = stream.GetSpace(1);
  stream.WritePadding(space);
  stream.Advance(1);
  device.Call<LayerOp::DrawInstanced>({3, 2, 0, 0});
  const u32 flushed = submissions;
  EXPECT_NE(flushed, 0u);
  EXPECT_EQ(Core().DrawCount(), 0u);
  device.Call<LayerOp::DrawAuto>({});
  EXPECT_EQ(Core().DrawCount(), 1u);
  EXPECT_EQ(submissions, flushed);
  ExpectNothingReported();
}

TEST_P(NoThreshold, NeverFlushForTheirNumber) {
  for (int i = 0; i < 20; ++i) device.Call<LayerOp::Draw>({3, 0});
  EXPECT_EQ(submissions, 0u);
  ExpectNothingReported();
}

TEST_P(NoThreshold, SkipADispatchWithoutGroupsOrAProgram) {
  BoundShader shader(Core(), StageCode::Compute);
  for (const std::array<u32, 3>& groups : {std::array<u32, 3>{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}) {
    Core().Bindings().Stage(StageCode::Compute).shader = &shader;
    Core().Bindings().dirty = DirtyState::Blend;
    device.Call<LayerOp::Dispatch>({groups[0], groups[1], groups[2]});
    EXPECT_EQ(Core().DrawCount(), 0u);
    EXPECT_FALSE(Core().Bindings().dirty.Empty()) << "not even the state is committed";
  }
  ExpectNothingReported();
  // The core device counts the dispatch; the hardware layer has no program for it, drops it and says so.
  device.Call<LayerOp::Dispatch>({2, 2, 1});
  EXPECT_EQ(Core().DrawCount(), 1u);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::Fail});
  Core().Bindings().Stage(StageCode::Compute).shader = nullptr;
  device.Call<LayerOp::Dispatch>({2, 2, 1});
  ExpectNothingReported();
}

// Direct3D allows 65,535 groups in each dimension: a dispatch of more is not committed, not counted, and reported.
TEST_P(NoThreshold, RefuseADispatchOfTooManyGroups) {
  BoundShader shader(Core(), StageCode::Compute);
  Core().Bindings().Stage(StageCode::Compute).shader = &shader;
  for (const std::array<u32, 3>& groups : {std::array<u32, 3>{65536, 1, 1}, {1, 65536, 1}, {1, 1, ~0u}}) {
    Core().Bindings().dirty = DirtyState::Blend;
    device.Call<LayerOp::Dispatch>({groups[0], groups[1], groups[2]});
    EXPECT_EQ(Core().DrawCount(), 0u);
    EXPECT_FALSE(Core().Bindings().dirty.Empty());
    EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
  }
  // Without a compute shader there is no dispatch to refuse: it is dropped as any other.
  Core().Bindings().Stage(StageCode::Compute).shader = nullptr;
  device.Call<LayerOp::Dispatch>({65536, 1, 1});
  ExpectNothingReported();
}

TEST_P(NoThreshold, ReportADrawWhoseBoundShaderHasNoProgram) {
  // This device compiles no shader of its own: the vertex shader is made and never compiled.
  const dxbc::Container container = test::LoadDxbc(test::TestFile("jobs/fullscreen.vs.dxbc"));
  ShaderCreateDesc desc{.dxbc = container.program};
  ShaderObject* vertex = device.Call<LayerOp::CreateVertexShader>({&desc});
  ASSERT_NE(vertex, nullptr);
  const auto bind = [&](ShaderObject* shader) {
    Core().Bindings().Stage(StageCode::Vertex).shader = shader;
    Core().Bindings().dirty = StageDirtyState(StageCode::Vertex, StageState::Shader);
  };
  bind(vertex);
  device.Call<LayerOp::Draw>({3, 0});
  device.Call<LayerOp::DrawIndexed>({3, 0, 0});
  EXPECT_EQ(device.TakeReportedErrors(), (std::vector{HResult::Fail, HResult::Fail}));
  device.Call<LayerOp::Draw>({0, 0});
  ExpectNothingReported();  // an empty draw runs nothing
  bind(nullptr);
  device.Call<LayerOp::Draw>({3, 0});
  ExpectNothingReported();
  device.Call<LayerOp::DestroyShader>({vertex});
}

TEST_P(NoThreshold, MarkTheBoundOutputsWrittenOnceAfterDraws) {
  MipSize size{256, 1, 1, 256, 1, 1};
  ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::StreamOutput);
  Resource* buffer = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(buffer, nullptr);
  Subresource& target = buffer->SubresourceAt(0);
  Core().Bindings().streamOutputTargets[0].buffer = buffer;
  device.Call<LayerOp::Draw>({3, 0});
  device.Call<LayerOp::Draw>({3, 0});
  target.SetUsageState(UsageState::Untouched);
  Core().MarkBoundOutputsWritten();
  EXPECT_EQ(target.Usage(), UsageState::Used);
  target.SetUsageState(UsageState::Untouched);
  Core().MarkBoundOutputsWritten();
  EXPECT_EQ(target.Usage(), UsageState::Untouched) << "no draw since";
  ExpectNothingReported();
  Core().Bindings().streamOutputTargets[0].buffer = nullptr;
  device.Call<LayerOp::DestroyResource>({buffer});
}

// Without a state tracker an indirect draw makes an argument buffer that the GPU may have written readable first, and
// forgets that it was written; a dispatch without a program reads nothing.
TEST_P(UntrackedDraws, SynchroniseAnArgumentBufferThatTheGpuMayHaveWritten) {
  ASSERT_EQ(Core().StateTracker(), nullptr);
  MipSize size{256, 1, 1, 256, 1, 1};
  ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::UnorderedAccess);
  Resource* arguments = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(arguments, nullptr);
  using enum ResourceStateFlag;
  arguments->SetStateFlag(WrittenSinceSync, true);
  arguments->SetStateFlag(TrackingFailed, true);

  device.Call<LayerOp::DispatchIndirect>({arguments, 0});
  EXPECT_TRUE(arguments->StateFlags().Has(WrittenSinceSync));
  EXPECT_EQ(Core().DrawCount(), 0u);
  device.Call<LayerOp::DrawInstancedIndirect>({arguments, 0});
  EXPECT_FALSE(arguments->StateFlags().Has(WrittenSinceSync));
  EXPECT_TRUE(arguments->StateFlags().Has(TrackingFailed));
  EXPECT_EQ(Core().DrawCount(), 1u);
  ExpectNothingReported();
  device.Call<LayerOp::DestroyResource>({arguments});
}

// With a state tracker the tracker alone settles an argument buffer; one without subresources gives it nothing to do.
TEST_P(NoThreshold, LeaveAnArgumentBufferWithoutSubresourcesToTheTracker) {
  ASSERT_NE(Core().StateTracker(), nullptr);
  struct Bare final : Resource {
    using Resource::Resource;
    HResult ComputeLayout(const SubresourceRequest&, SurfaceLayout&) override { return HResult::Fail; }
    size_t SubresourceObjectSize() const override { return 0; }
    Subresource* ConstructSubresource(void*, SubresourceLayout&, u32) override { return nullptr; }
  };
  ResourceDesc desc{};
  Bare arguments(&Core(), desc, false);
  ASSERT_EQ(arguments.SubresourceCount(), 0u);
  arguments.SetStateFlag(ResourceStateFlag::WrittenSinceSync, true);
  device.Call<LayerOp::DrawInstancedIndirect>({&arguments, 0});
  EXPECT_TRUE(arguments.StateFlags().Has(ResourceStateFlag::WrittenSinceSync));
  EXPECT_EQ(Core().DrawCount(), 1u);
}

TEST_P(NoThreshold, RasteriseOnlyForAPixelShaderOrADepthOrStencilTest) {
  EXPECT_FALSE(Core().IsRasterizationNeeded());
  BoundShader pixel(Core(), StageCode::Pixel);
  Core().Bindings().Stage(StageCode::Pixel).shader = &pixel;
  EXPECT_TRUE(Core().IsRasterizationNeeded());
  Core().Bindings().Stage(StageCode::Pixel).shader = nullptr;
}

}  // namespace
}  // namespace qor::host
