// A layered device on the test's chip, and what a test makes on it, destroyed in reverse order at the test's end.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "common/dxbc/container.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/view_object.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/ddi_device.h"
#include "driver/shader/shader_object.h"
#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "host/runtime/adapter.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {

// `Settings` is made before the adapter reads the settings, from the test's parameter where it takes one, and clears
// them when it goes. A parameter other than a chip carries its chip in `chip`.
template <typename Param, typename Settings>
class LayeredDeviceTestOf : public testing::TestWithParam<Param> {
 protected:
  ~LayeredDeviceTestOf() override { DestroyAll(); }

  // For a test that checks what the device reported once all it made is gone.
  void DestroyAll() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    undo_.clear();
  }

  // Null, and the test failed, when it cannot be made.
  Resource* CreateResource(ResourceCreateRequest& request) {
    Resource* resource = device_.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) undo_.push_back([this, resource] { device_.Call<LayerOp::DestroyResource>({resource}); });
    return resource;
  }

  // A buffer that holds `bytes` once its upload, recorded and not yet flushed, runs. Null, and the test failed, when it
  // cannot be made.
  Resource* UploadedBuffer(std::span<const std::byte> bytes, Flags<BindFlag> binds) {
    const u32 size = u32(bytes.size());
    const MipSize mip{size, 1, 1, size, 1, 1};
    ResourceCreateRequest request = test::OneLevelRequest(mip, ResourceDimension::Buffer, binds);
    Resource* buffer = CreateResource(request);
    if (buffer) buffer->SubresourceAt(0).Upload({0, 0, 0, size, 1, 1}, bytes.data(), size, size, false, 0);
    return buffer;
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

  // A shader from a test file of DXBC, made by `create`.
  template <LayerOp create>
  ShaderObject* MakeShader(const std::string& file) {
    const auto container = ReadFile(test::TestFile(file));
    const std::optional<dxbc::Container> parsed = dxbc::ParseContainer(container);
    EXPECT_TRUE(parsed) << file;
    if (!parsed) return nullptr;
    ShaderCreateDesc desc{.dxbc = parsed->program};
    ShaderObject* shader = device_.Call<create>({&desc});
    EXPECT_NE(shader, nullptr) << file;
    if (shader) undo_.push_back([this, shader] { device_.Call<LayerOp::DestroyShader>({shader}); });
    return shader;
  }

  // One colour target of the size bound with its viewport and scissor, no culling, every channel written and no
  // blending, and the two shaders drawing a triangle list.
  void BindDrawState(ViewObject* target, u32 width, u32 height, ShaderObject* vertex, ShaderObject* pixel) {
    device_.Call<LayerOp::SetRenderTargets>({std::span(&target, 1), 0, nullptr});
    const Viewport viewport{0, 0, float(width), float(height), 0, 1};
    device_.Call<LayerOp::SetViewports>({std::span(&viewport, 1), 0});
    const ddi::Rect scissor{0, 0, i32(width), i32(height)};
    device_.Call<LayerOp::SetScissorRects>({std::span(&scissor, 1), 0});
    const RasterizerRecord rasterizer{ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, 0, 0};
    CreateRasterizerStateArgs rasterArgs{&rasterizer, 0, nullptr};
    ASSERT_EQ(device_.Call<LayerOp::CreateRasterizerState>({&rasterArgs}), HResult::Ok);
    undo_.push_back([this, state = rasterArgs.state] { device_.Call<LayerOp::DestroyRasterizerState>({state}); });
    device_.Call<LayerOp::SetRasterizerState>({rasterArgs.state});
    BlendRecord blend{};
    for (BlendTargetRecord& written : blend.targets) written.writeMask = 0xF;
    CreateBlendStateArgs blendArgs{&blend, 0, nullptr};
    ASSERT_EQ(device_.Call<LayerOp::CreateBlendState>({&blendArgs}), HResult::Ok);
    undo_.push_back([this, state = blendArgs.state] { device_.Call<LayerOp::DestroyBlendState>({state}); });
    device_.Call<LayerOp::SetBlendState>({blendArgs.state, nullptr, ~0u});
    device_.Call<LayerOp::SetVertexShader>({vertex});
    device_.Call<LayerOp::SetPixelShader>({pixel});
    device_.Call<LayerOp::SetPrimitiveTopology>({u32(ddi::Topology::TriangleList)});
  }

  // Unbinds what BindDrawState bound that outlives the test's objects.
  void UnbindDrawState() {
    ViewObject* none = nullptr;
    device_.Call<LayerOp::SetRenderTargets>({std::span(&none, 1), 0, nullptr});
    device_.Call<LayerOp::SetVertexShader>({nullptr});
    device_.Call<LayerOp::SetPixelShader>({nullptr});
  }

  // One thread group of the compute shader, reading view 0 and writing unordered-access view 0, run on the GPU; the
  // three are unbound again.
  void DispatchOneGroup(ShaderObject* shader, ViewObject* source, ViewObject* results) {
    u32 initialCount = ~0u;
    device_.Call<LayerOp::SetComputeShader>({shader});
    device_.Call<LayerOp::SetComputeShaderResources>({0, std::span(&source, 1)});
    device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&results, 1), &initialCount});
    device_.Call<LayerOp::Dispatch>({1, 1, 1});
    device_.Call<LayerOp::Flush>({0});
    ViewObject* none = nullptr;
    device_.Call<LayerOp::SetComputeShaderResources>({0, std::span(&none, 1)});
    device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&none, 1), &initialCount});
    device_.Call<LayerOp::SetComputeShader>({nullptr});
  }

  // Every byte that the subresource keeps, from its first to the end of its coherent range.
  std::vector<std::byte> StoredBytes(const Subresource& subresource) {
    const auto& hardware = static_cast<const HwlSubresource&>(subresource);
    std::vector<std::byte> bytes(hardware.CoherentRangeEnd() - subresource.Layout().offset);
    EXPECT_TRUE(kernel_.ReadGpuMemory(subresource.GpuAddress(), bytes));
    return bytes;
  }

  // Neither the device nor the kernel driver reported an error since these were last taken.
  void ExpectNoErrors() {
    EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
    EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
  }

  QueryObject* MakeQuery(QueryType type) {
    const QueryDesc desc{type, 0};
    CreateQueryArgs args{&desc, 0, nullptr};
    EXPECT_EQ(device_.Call<LayerOp::CreateQuery>({&args}), HResult::Ok);
    QueryObject* query = args.query;
    if (query) undo_.push_back([this, query] { device_.Call<LayerOp::DestroyQuery>({query}); });
    return query;
  }

  // GetQueryData flushes what the query waits for, and answers S_FALSE until the GPU has passed it.
  template <typename T>
  T QueryData(QueryObject* query) {
    T value{};
    HResult result = HResult::False;
    for (int tries = 0; tries < 100 && result == HResult::False; ++tries)
      result = device_.Call<LayerOp::GetQueryData>({query, &value, u32(sizeof(value)), 0});
    EXPECT_EQ(result, HResult::Ok);
    return value;
  }

  Settings settings_ = MakeSettings();
  Kernel kernel_{Chip()};
  DriverLibrary library_{DllMain, OpenAdapter12};
  Adapter adapter_{library_, kernel_};
  LayeredDevice device_{adapter_};
  std::vector<std::function<void()>> undo_;

 private:
  const ChipProfile& Chip() const {
    if constexpr (std::is_same_v<Param, ChipProfile>)
      return this->GetParam();
    else
      return this->GetParam().chip;
  }
  Settings MakeSettings() const {
    if constexpr (std::is_constructible_v<Settings, const Param&>)
      return Settings(this->GetParam());
    else
      return Settings();
  }
};

using LayeredDeviceTest = LayeredDeviceTestOf<ChipProfile, LayeredShadersCompiled>;

}  // namespace qor::host
