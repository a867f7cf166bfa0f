// A layered device on the test's chip, and what a test makes on it, destroyed in reverse order at the test's end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "driver/device/resource.h"
#include "driver/device/view_object.h"
#include "driver/front/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "host/runtime/adapter.h"
#include "tests/support/setting_values.h"

namespace qor::host {

class LayeredDeviceTest : public testing::TestWithParam<ChipProfile> {
 protected:
  ~LayeredDeviceTest() override {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

  // Null, and the test failed, when it cannot be made.
  Resource* CreateResource(ResourceCreateRequest& request) {
    Resource* resource = device_.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) undo_.push_back([this, resource] { device_.Call<LayerOp::DestroyResource>({resource}); });
    return resource;
  }

  // A shader-resource or render-target view.
  ViewObject* View(ViewKind kind, const ViewRequest& request) {
    CreateViewArgs args{&request, 0, nullptr};
    HResult result = HResult::Fail;
    if (kind == ViewKind::ShaderResource) {
      CreateShaderResourceViewArgs views{args};
      result = device_.Call<LayerOp::CreateShaderResourceView>({&views});
      args.view = views.view;
      if (args.view)
        undo_.push_back([this, view = args.view] { device_.Call<LayerOp::DestroyShaderResourceView>({view}); });
    } else {
      CreateRenderTargetViewArgs views{args};
      result = device_.Call<LayerOp::CreateRenderTargetView>({&views});
      args.view = views.view;
      if (args.view)
        undo_.push_back([this, view = args.view] { device_.Call<LayerOp::DestroyRenderTargetView>({view}); });
    }
    EXPECT_EQ(result, HResult::Ok);
    return args.view;
  }

  LayeredShadersCompiled settings_;
  Kernel kernel_{GetParam()};
  DriverLibrary library_{DllMain, OpenAdapter12};
  Adapter adapter_{library_, kernel_};
  LayeredDevice device_{adapter_};
  std::vector<std::function<void()>> undo_;
};

}  // namespace qor::host
