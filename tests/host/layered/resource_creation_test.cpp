// Creating resources through the layered client: what fails is reported to the runtime only where it sees the request.
#include <gtest/gtest.h>

#include "driver/device/resource.h"
#include "driver/front/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"

namespace qor::host {
namespace {

struct ResourceCreation : testing::Test {
  ResourceCreateRequest Texture() const {
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = BindFlag::ShaderResource;
    request.mipLevels = request.arraySize = request.sampleCount = 1;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    return request;
  }

  Resource* Create(const ResourceCreateRequest& request) { return device.Call<LayerOp::CreateResource>({&request}); }

  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel{DefaultChipProfile()};
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
  MipSize size{64, 64, 1, 64, 64, 1};
};

// Until resources have memory, every creation fails, and says so where the runtime asked.
TEST_F(ResourceCreation, ReportsAFailureOnceAndOnlyForWhatTheRuntimeSees) {
  struct Case {
    const char* name;
    u64 runtimeHandle;
    Flags<ResourceMiscFlag> misc;
    std::vector<HResult> reported;
  };
  const Case cases[] = {
      {"internal", 0, {}, {}},
      {"runtime", 5, {}, {HResult::NotImplemented}},
      {"tiled runtime", 5, ResourceMiscFlag::Tiled, {}},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request = Texture();
    request.runtimeHandle = c.runtimeHandle;
    request.miscFlags = c.misc;
    EXPECT_EQ(Create(request), nullptr) << c.name;
    EXPECT_EQ(device.TakeReportedErrors(), c.reported) << c.name;
  }
}

TEST_F(ResourceCreation, RefusesToReopenWithoutASource) {
  ResourceCreateRequest request = Texture();
  request.openFlags = OpenFlag::Reopened;
  EXPECT_EQ(Create(request), nullptr);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
}

TEST_F(ResourceCreation, DestroyingNothingDoesNothing) {
  device.Call<LayerOp::DestroyResource>({nullptr});
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

}  // namespace
}  // namespace qor::host
