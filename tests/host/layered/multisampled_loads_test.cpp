// A shader's load of one sample of a multisampled texture, through the layered client on every chip: each sample
// reads what was written for it, however the chip finds the sample among its fragments.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/dxbc/container.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/front/ddi_device.h"
#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"
#include "driver/shader/shader_object.h"
#include "host/gpu/tile_tables.h"
#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// Fills a four-sample texture with values that identify texel and sample, has a compute shader
// load them into a buffer, and compares that buffer with the same formula worked out on the CPU.
// The texture is written through the hardware device at addresses that the host's own tiling code
// computes, so the shader's loads are checked against an independent idea of the layout. The
// helpers queue a destroy call for what they make, and the fixture runs the queue when it goes.
// Results reach the CPU in a fixed order: dispatch, flush, map, copy out, unmap.
constexpr u32 kSize = 8, kSamples = 4;
// 8 * 8 * 4 = 256 values, one u32 for each sample.
constexpr u32 kValues = kSize * kSize * kSamples;

// Set before the adapter reads its settings, and cleared after the device is gone.
struct CompiledShaders {
  CompiledShaders() { SetSetting(&SettingsBlock::compileLayeredShaders, "1"); }
  ~CompiledShaders() { platform::testing::ClearRegistry(); }
};

// Texel (3, 2) of sample 1 gets 0x2000 + 2 * 8 + 3 = 0x2013. The texel part ends at 63, well under
// 0x1000, so no two samples share a value, and none is 0.
u32 ValueOf(u32 x, u32 y, u32 sample) { return 0x1000 * (sample + 1) + y * kSize + x; }

class MultisampledLoads : public testing::TestWithParam<ChipProfile> {
 protected:
  // Newest first, so that a view goes before the resource it looks at. The body runs before the
  // members are destroyed, so device_ can still take the calls.
  ~MultisampledLoads() override {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

  // The request keeps a pointer to the caller's `size`, which must therefore live until the call
  // returns. Usage, mip count and array size are overwritten here; the caller sets the rest. Null
  // when creation fails.
  Resource* Create(ResourceCreateRequest& request, const MipSize& size) {
    request.mipSizes = &size;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.mipLevels = request.arraySize = 1;
    Resource* resource = device_.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) undo_.push_back([this, resource] { device_.Call<LayerOp::DestroyResource>({resource}); });
    return resource;
  }

  // Each sample of each texel gets its own value, written where the chip's addressing puts it.
  Resource* Texture() {
    const MipSize size{kSize, kSize, 1, kSize, kSize, 1};
    ResourceCreateRequest request{};
    request.dimension = ResourceDimension::Texture2D;
    request.format = DxgiFormat::R32Uint;
    request.bindFlags = BindFlag::RenderTarget | BindFlag::ShaderResource;
    request.sampleCount = kSamples;
    Resource* texture = Create(request, size);
    if (!texture) return nullptr;
    const Subresource& subresource = texture->SubresourceAt(0);
    const SubresourceLayout& layout = subresource.Layout();
    const gpu::Tiling tiling(GetParam().family, GetParam().revision);
    // The addresser gets the pitch, aligned height and tile index that the driver chose, so both
    // sides speak of the same surface.
    const std::optional<ElementAddresser> addresser = tiling.Addresser({.tileIndex = layout.tileIndex,
                                                                        .pitch = layout.pitch,
                                                                        .height = layout.alignedHeight,
                                                                        .bitsPerElement = 32,
                                                                        .samples = kSamples});
    // ASSERT_ macros return void and cannot be used in a function that returns a pointer, hence an
    // EXPECT_ followed by a return.
    EXPECT_TRUE(addresser);
    if (!addresser) return nullptr;
    auto& hwl = static_cast<HwlDevice&>(device_.Device().Core());
    for (u32 sample = 0; sample < kSamples; ++sample) {
      for (u32 y = 0; y < kSize; ++y) {
        for (u32 x = 0; x < kSize; ++x) {
          // The addresser counts from the start of the subresource, and the fill from the start of
          // its allocation, so the layout's offset is added.
          const u64 offset = layout.offset + addresser->Address({x, y, 0, sample});
          EXPECT_TRUE(hwl.FillMemory(*subresource.Allocation(), u32(offset), ValueOf(x, y, sample), 1));
        }
      }
    }
    return texture;
  }

  // Anything but a shader-resource view takes the render-target path, including the
  // unordered-access view, which is told apart by its flag.
  ViewObject* View(ViewKind kind, const ViewRequest& request) {
    CreateViewArgs args{&request, 0, nullptr};
    HResult result = HResult::Fail;
    if (kind == ViewKind::ShaderResource) {
      CreateShaderResourceViewArgs views{args};
      result = device_.Call<LayerOp::CreateShaderResourceView>({&views});
      // The device answers in `views`, a copy of `args`, so the new view has to be carried back.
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

  ShaderObject* Shader() {
    const Bytes container = ReadFile(test::TestFile("host/layered/multisampled_loads.cs.dxbc"));
    const std::optional<dxbc::Container> parsed = dxbc::ParseContainer(container);
    EXPECT_TRUE(parsed);
    if (!parsed) return nullptr;
    ShaderCreateDesc desc{.dxbc = parsed->program};
    ShaderObject* shader = device_.Call<LayerOp::CreateComputeShader>({&desc});
    EXPECT_NE(shader, nullptr);
    if (shader) undo_.push_back([this, shader] { device_.Call<LayerOp::DestroyShader>({shader}); });
    return shader;
  }

  // The order matters: members are built from here down and destroyed from the bottom up, so the
  // settings stand before the adapter exists and outlast the device.
  CompiledShaders settings_;
  Kernel kernel_{GetParam()};
  DriverLibrary library_{DllMain, OpenAdapter12};
  Adapter adapter_{library_, kernel_};
  LayeredDevice device_{adapter_};
  std::vector<std::function<void()>> undo_;
};

TEST_P(MultisampledLoads, EachSampleReadsWhatWasWrittenForIt) {
  Resource* texture = Texture();
  ASSERT_NE(texture, nullptr);
  // A buffer is one row: 256 values of 4 bytes make it 1024 bytes wide.
  const MipSize size{kValues * 4, 1, 1, kValues * 4, 1, 1};
  ResourceCreateRequest request{};
  request.dimension = ResourceDimension::Buffer;
  request.bindFlags = BindFlag::UnorderedAccess;
  request.structureStride = 4;
  Resource* buffer = Create(request, size);
  ASSERT_NE(buffer, nullptr);
  ViewObject* samples = View(ViewKind::ShaderResource,
                             {texture, DxgiFormat::R32Uint, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
  ViewObject* results = View(ViewKind::RenderTarget, {buffer, DxgiFormat::Unknown, ViewDimension::Buffer, 0, 1, 0, 1, 0,
                                                      kValues, ToUnderlying(ViewFlag::UnorderedAccess), 0, 0, 0});
  ShaderObject* shader = Shader();
  ASSERT_TRUE(samples && results && shader);
  // All ones leaves a view's hidden counter as it is, as in Direct3D 11.
  u32 initialCount = ~0u;
  device_.Call<LayerOp::SetComputeShader>({shader});
  device_.Call<LayerOp::SetComputeShaderResources>({0, std::span(&samples, 1)});
  device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&results, 1), &initialCount});
  device_.Call<LayerOp::Dispatch>({1, 1, 1});
  device_.Call<LayerOp::Flush>({0});

  Mapping mapped;
  device_.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapped});
  ASSERT_NE(mapped.data, nullptr);
  std::vector<u32> read(kValues);
  // The pointer holds only while the buffer is mapped, so the values are copied out before the
  // unmap.
  std::memcpy(read.data(), mapped.data, sizeof(u32) * kValues);
  device_.Call<LayerOp::UnmapSubresource>({buffer, 0});
  std::vector<u32> expected;
  // The sample varies fastest: element 77 is (2 * 8 + 3) * 4 + 1, texel (3, 2) of sample 1, and
  // must be 0x2013. The shader has to store in this order.
  for (u32 y = 0; y < kSize; ++y) {
    for (u32 x = 0; x < kSize; ++x) {
      for (u32 sample = 0; sample < kSamples; ++sample) expected.push_back(ValueOf(x, y, sample));
    }
  }
  EXPECT_EQ(read, expected);

  // Slots are emptied before the fixture destroys the views and the shader that they refer to.
  ViewObject* none = nullptr;
  device_.Call<LayerOp::SetComputeShaderResources>({0, std::span(&none, 1)});
  device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&none, 1), &initialCount});
  device_.Call<LayerOp::SetComputeShader>({nullptr});
  // Binding and dispatching return nothing that the test looks at, so their failures show up here.
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device_.TakeKernelErrors(), std::vector<std::string>());
}

QOR_ON_EACH_CHIP(MultisampledLoads);

}  // namespace
}  // namespace qor::host
