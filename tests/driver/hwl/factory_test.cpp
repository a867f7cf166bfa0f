// The sizes that the factory reports of the objects it makes.
#include <gtest/gtest.h>

#include "driver/device/query_object.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_app_profile.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/resource/usage_tracker.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"
#include "driver/services/adapter.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/settings/settings_block.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

// A factory that makes nothing of the hardware's: what it reports is the base's answer.
struct CoreOnlyFactory final : HwlFactoryBase {
  // The creation calls give null and the size calls below give 0, but ObjectSize and QuerySize are
  // not overridden here, so calling them on this type runs the code of HwlFactoryBase.
  Owned<CoreDevice> CreateDevice(DdiDevice&) const override { return nullptr; }
  Owned<SurfaceAddressingClient> CreateAddressingClient(const CoreDevice&) const override { return nullptr; }
  Owned<SubresourceStateTracker> CreateTrackingObject(CoreDevice&) const override { return nullptr; }
  Owned<HwlSettings> CreateSettings(const Adapter&) const override { return nullptr; }
  Owned<BlitClient> CreateBlitClient(CoreDevice&) const override { return nullptr; }
  Owned<AppProfile> CreateAppProfile() const override { return nullptr; }
  Owned<FormatTable> CreateFormatTable(const DdiDevice&) const override { return nullptr; }
  Owned<CmdStream> CreateStream(CoreDevice&, const StreamRequest&) const override { return nullptr; }
  Owned<CompilerPool> CreateCompilerPool(CoreDevice&) const override { return nullptr; }
  u32 DeviceSize(const DdiDevice&) const override { return 0; }
  u32 TargetViewSize(const ViewRequest&) const override { return 0; }
  u32 ResourceViewSize(ViewDimension) const override { return 0; }
};

TEST(Factory, ReportsTheSizesOfItsObjects) {
  using enum HwlObject;
  // The base column is what CoreOnlyFactory must report and the hardware column what the driver's
  // own factory must. Sizes are compared exactly: StreamOutDecl has to go from 56 to 80, while
  // ElementLayout has to be 1008 from both. A base of 0 means that the base reports no size for
  // that object.
  const struct {
    HwlObject object;
    u32 base, hardware;
  } kCases[] = {
      {Subresource, 0, 160},
      {DepthStencilView, 0, 192},
      {VertexShader, 0, 15392},
      {GeometryShader, 0, 15392},
      {GeometryShaderWithStreamOutput, 0, 15392},
      {PixelShader, 0, 15392},
      {ComputeShader, 0, 15384},
      {HullShader, 0, 15384},
      {DomainShader, 0, 15384},
      {CapturedCmdBuffer, 176, 176},
      {StreamOutDecl, 56, 80},
      {ElementLayout, 1008, 1008},
      {Sampler, 96, 112},
      {RasterizerState, 56, 96},
      {DepthStencilState, 88, 104},
      {BlendState, 352, 488},
      {GpuBlockPool, 208, 208},
  };
  HwlDriver driver;
  // An assertion that ends the test here, since everything below reaches through the created
  // device.
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  // A reference reached through the device's adapter, so the driver has to stay alive for as long
  // as the factory is used.
  const HwlFactoryBase& factory = driver.Device().GetAdapter().Factory();
  const CoreOnlyFactory base;
  // Expectations rather than assertions, so one wrong size does not hide the rows after it; the
  // object's number in the message tells which row failed.
  for (const auto& c : kCases) {
    EXPECT_EQ(factory.ObjectSize(c.object), c.hardware) << ToUnderlying(c.object);
    EXPECT_EQ(base.ObjectSize(c.object), c.base) << ToUnderlying(c.object);
  }

  const auto view = [](ViewDimension dimension, bool unorderedAccess) {
    ViewRequest request{.dimension = dimension};
    // Without the flag the request keeps its default flags, which the checks below expect to be
    // sized as a colour target.
    if (unorderedAccess) request.flags = ToUnderlying(kUnorderedAccessFlag);
    return request;
  };
  // The dimension matters only with unordered access: a buffer takes 160 and a 2D texture 168,
  // while both requests without the flag give 176.
  EXPECT_EQ(factory.TargetViewSize(view(ViewDimension::Buffer, true)), 160u);
  EXPECT_EQ(factory.TargetViewSize(view(ViewDimension::Texture2D, true)), 168u);
  EXPECT_EQ(factory.TargetViewSize(view(ViewDimension::Buffer, false)), 176u) << "a colour target, whatever its shape";
  EXPECT_EQ(factory.TargetViewSize(view(ViewDimension::Texture3D, false)), 176u);
  EXPECT_EQ(factory.ResourceViewSize(ViewDimension::Buffer), 152u);
  EXPECT_EQ(factory.ResourceViewSize(ViewDimension::TextureCube), 168u);

  // The hardware's queries by type; the core's one object size for any type in the base.
  const CoreDevice& core = driver.Core();
  EXPECT_EQ(factory.QuerySize(core, QueryType(1)), 208u);
  EXPECT_EQ(factory.QuerySize(core, QueryType(4)), 272u);
  EXPECT_EQ(factory.QuerySize(core, QueryType(12)), 200u);
  EXPECT_EQ(factory.QuerySize(core, QueryType(0x60000001)), 224u);
  EXPECT_EQ(factory.QuerySize(core, QueryType(0x60000002)), 0u) << "a counter that no query serves";
  EXPECT_EQ(factory.QuerySize(core, QueryType(3)), 0u) << "the core's own object, not the hardware's";
  // The same device and type give 208 from the hardware's factory above, so the two answers must
  // differ.
  EXPECT_EQ(base.QuerySize(core, QueryType(1)), 152u);
}

// Settings words 421, 487 and 488 choose the device's variant, and with it its size; 487 wins over 488.
TEST(Factory, ReportsTheSizeOfTheDeviceVariantThatTheSettingsChoose) {
  // Variant a or b counts only when variants is set: the first row has both on and still expects
  // 13576. With variants on, b alone gives 13600, and neither gives the same 13592 as a.
  const struct {
    bool variants, a, b;
    u32 size;
  } kCases[] = {
      {false, true, true, 13576}, {true, true, true, 13592},   {true, true, false, 13592},
      {true, false, true, 13600}, {true, false, false, 13592},
  };
  HwlDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const HwlFactoryBase& factory = driver.Device().GetAdapter().Factory();
  // The factory is handed this same device below, so what is written here is what DeviceSize
  // finds. The cast is valid only because the settings object itself is not const.
  auto& settings = const_cast<SettingsBlock&>(driver.Device().Settings());  // the device's own copy
  for (const auto& c : kCases) {
    // Each row writes all three settings, so none carries over from the row before.
    settings.deviceVariantsEnable = c.variants;
    settings.variantA = c.a;
    settings.variantB = c.b;
    // The device is not created again; only the reported size follows the settings. GoogleTest
    // prints a bool as a word, so the fourth row would read truefalsetrue.
    EXPECT_EQ(factory.DeviceSize(driver.Device()), c.size) << c.variants << c.a << c.b;
  }
}

}  // namespace
}  // namespace qor
