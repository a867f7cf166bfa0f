// The data that the driver writes for the stages at a draw (here the sample counts and positions that a pixel shader
// reads): a draw whose data cannot be written is not drawn as if it had been.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "common/dxbc/container.h"
#include "driver/device/core_device.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// A device with the sample_counts job's shaders bound, whose pixel shader reads the sample data.
struct SampleReadingDraw : LayeredShadersCompiled, LayeredDriver {
  SampleReadingDraw() {
    vs = MakeShader("sample_counts.vs.dxbc", false);
    ps = MakeShader("sample_counts.ps.dxbc", true);
    device.Call<LayerOp::SetVertexShader>({vs});
    device.Call<LayerOp::SetPixelShader>({ps});
    device.Call<LayerOp::SetPrimitiveTopology>({u32(ddi::Topology::TriangleList)});
  }
  ~SampleReadingDraw() {
    device.Call<LayerOp::SetVertexShader>({nullptr});
    device.Call<LayerOp::SetPixelShader>({nullptr});
    if (vs) device.Call<LayerOp::DestroyShader>({vs});
    if (ps) device.Call<LayerOp::DestroyShader>({ps});
  }

  ShaderObject* MakeShader(const char* file, bool pixel) {
    const Bytes container = ReadFile(test::TestFile(std::string("jobs/") + file));
    const std::optional<dxbc::Container> parsed = dxbc::ParseContainer(container);
    EXPECT_TRUE(parsed);
    ShaderCreateDesc desc{.dxbc = parsed ? parsed->program : std::span<const u32>()};
    return pixel ? device.Call<LayerOp::CreatePixelShader>({&desc}) : device.Call<LayerOp::CreateVertexShader>({&desc});
  }

  ShaderObject* vs = nullptr;
  ShaderObject* ps = nullptr;
};

// A draw after a change of the targets' sample count writes the pixel stage's sample data anew. Each call of that
// draw fails in turn, the lock of the sample data's buffer among them: whichever fails, the failure is reported, and
// the next draw, with every call answering again, draws without a complaint.
TEST(StageData, ADrawWhoseDataCannotBeWrittenIsReported) {
  u32 failedDraws = 0;
  for (u32 n = 1;; ++n) {
    SampleReadingDraw draw;
    ASSERT_TRUE(draw.vs && draw.ps);
    draw.device.Call<LayerOp::Draw>({3, 0});
    draw.device.Call<LayerOp::Flush>({0});
    ASSERT_EQ(draw.device.TakeReportedErrors(), std::vector<HResult>());
    BindingState& bindings = draw.device.Device().Core().Bindings();
    bindings.targetSampleCount = 4;
    bindings.dirty.Set(DirtyState::RenderTargets);
    draw.kernel.FailCall(n);
    draw.device.Call<LayerOp::Draw>({3, 0});
    const bool failed = draw.kernel.HasFailedCall();
    draw.kernel.FailCall(0);
    if (!failed) break;
    ++failedDraws;
    EXPECT_NE(draw.device.TakeReportedErrors(), std::vector<HResult>()) << "call " << n << " failed unreported";
    draw.device.Call<LayerOp::Draw>({3, 0});
    draw.device.Call<LayerOp::Flush>({0});
    EXPECT_EQ(draw.device.TakeReportedErrors(), std::vector<HResult>()) << "after call " << n;
    EXPECT_EQ(draw.kernel.TakeErrors(), std::vector<std::string>()) << "after call " << n;
  }
  EXPECT_NE(failedDraws, 0u);
}

// The first draw of a shader also places the stages' tables. Whichever of its calls fails, the draw either runs
// whole (a failure that a second try mended) or the failure is reported; the next draw draws without a complaint.
TEST(StageData, AFirstDrawThatCannotBePreparedIsReportedOrRunsWhole) {
  const auto instructions = [](SampleReadingDraw& draw) {
    draw.device.Call<LayerOp::Flush>({0});
    return draw.kernel.TakeGpuStatistics().Sum().Instructions();
  };
  u64 whole = 0;
  {
    SampleReadingDraw draw;
    ASSERT_TRUE(draw.vs && draw.ps);
    draw.device.Call<LayerOp::Draw>({3, 0});
    whole = instructions(draw);
    ASSERT_NE(whole, 0u);
  }
  u32 failedDraws = 0;
  for (u32 n = 1;; ++n) {
    SampleReadingDraw draw;
    ASSERT_TRUE(draw.vs && draw.ps);
    draw.kernel.FailCall(n);
    draw.device.Call<LayerOp::Draw>({3, 0});
    const bool failed = draw.kernel.HasFailedCall();
    draw.kernel.FailCall(0);
    if (!failed) break;
    ++failedDraws;
    const bool reported = !draw.device.TakeReportedErrors().empty();
    const u64 ran = instructions(draw);
    EXPECT_TRUE(reported || ran == whole) << "call " << n << " failed unreported, " << ran << " of " << whole;
    draw.device.Call<LayerOp::Draw>({3, 0});
    EXPECT_EQ(instructions(draw), whole) << "after call " << n;
    EXPECT_EQ(draw.device.TakeReportedErrors(), std::vector<HResult>()) << "after call " << n;
    EXPECT_EQ(draw.kernel.TakeErrors(), std::vector<std::string>()) << "after call " << n;
  }
  EXPECT_NE(failedDraws, 0u);
}

}  // namespace
}  // namespace qor::host
