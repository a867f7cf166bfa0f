// Creating resources through the layered client: what fails is reported to the runtime only where it sees the request.
#include <gtest/gtest.h>

#include "driver/device/resource.h"
#include "driver/front/ddi_device.h"
#include "driver/memory/gpu_allocation.h"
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

TEST_F(ResourceCreation, CreatesATextureWithMemoryBehindEverySubresource) {
  ResourceCreateRequest request = Texture();
  request.runtimeHandle = 5;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  EXPECT_TRUE(device.TakeReportedErrors().empty());
  const Subresource& subresource = resource->SubresourceAt(0);
  ASSERT_NE(subresource.Allocation(), nullptr);
  EXPECT_GE(subresource.Layout().rowPitch, 64u * 4);
  EXPECT_EQ(subresource.GpuAddress(), subresource.Allocation()->GetGpuAddress() + subresource.Layout().offset);
  device.Call<LayerOp::DestroyResource>({resource});
}

// Four mip levels of three slices in one allocation: the slices of a level lie together.
TEST_F(ResourceCreation, PlacesTheSlicesOfALevelTogetherInOneAllocation) {
  std::vector<MipSize> sizes(12, size);
  ResourceCreateRequest request = Texture();
  request.mipSizes = sizes.data();
  request.mipLevels = 4;
  request.arraySize = 3;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  const std::vector<u32> order(resource->Desc().subresourceOrder.begin(), resource->Desc().subresourceOrder.end());
  EXPECT_EQ(order, (std::vector<u32>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
  u64 offset = 0;
  for (u32 index : order) {
    const Subresource& subresource = resource->SubresourceAt(index);
    EXPECT_EQ(subresource.Allocation(), resource->SubresourceAt(0).Allocation());
    EXPECT_GE(subresource.Layout().offset, offset) << index;
    offset = subresource.Layout().offset + subresource.Layout().size;
  }
  device.Call<LayerOp::DestroyResource>({resource});
}

// A request without sizes cannot be laid out: the runtime hears of it where it asked, and never for a tiled resource.
TEST_F(ResourceCreation, ReportsAFailureOnceAndOnlyForWhatTheRuntimeSees) {
  struct Case {
    const char* name;
    u64 runtimeHandle;
    Flags<ResourceMiscFlag> misc;
    std::vector<HResult> reported;
  };
  const Case cases[] = {
      {"internal", 0, {}, {}},
      {"runtime", 5, {}, {HResult::InvalidArg}},
      {"tiled runtime", 5, ResourceMiscFlag::Tiled, {}},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request = Texture();
    request.mipSizes = nullptr;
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

// Where a resource's memory may live follows from its usage, its bindings and the settings, preferred first.
TEST_F(ResourceCreation, ChoosesMemorySegmentsByUsageAndBinding) {
  struct Case {
    const char* name;
    ResourceDimension dimension;
    ResourceUsage usage;
    Flags<BindFlag> bind;
    Flags<CpuAccess> cpu;
    u32 createFlags;
    u32 segments;
  };
  const Case cases[] = {
      {"target texture",
       ResourceDimension::Texture2D,
       ResourceUsage::Default,
       BindFlag::RenderTarget | BindFlag::ShaderResource,
       {},
       0,
       0x4312},
      {"vertex buffer", ResourceDimension::Buffer, ResourceUsage::Default, BindFlag::VertexBuffer, {}, 0, 0x4321},
      {"dynamic constants", ResourceDimension::Buffer, ResourceUsage::Dynamic, BindFlag::ConstantBuffer,
       CpuAccess::Write, 0, 0x43},
      {"staging read", ResourceDimension::Texture2D, ResourceUsage::Staging, {}, CpuAccess::Read, 0, 0x4},
      {"staging write", ResourceDimension::Texture2D, ResourceUsage::Staging, {}, CpuAccess::Write, 0, 0x3},
      {"segments from the setting",
       ResourceDimension::Texture2D,
       ResourceUsage::Default,
       BindFlag::ShaderResource,
       {},
       0x8000,
       0x12},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request = Texture();
    if (c.dimension == ResourceDimension::Buffer) {
      size = {256, 1, 1, 256, 1, 1};
      request.format = DxgiFormat::Unknown;
    }
    request.dimension = c.dimension;
    request.usage = ToUnderlying(c.usage);
    request.bindFlags = c.bind;
    request.cpuAccess = c.cpu;
    request.createFlags = Flags<CreateFlag>::FromBits(c.createFlags);
    Resource* resource = Create(request);
    ASSERT_NE(resource, nullptr) << c.name;
    EXPECT_EQ(resource->SegmentWord(), c.segments) << c.name;
    device.Call<LayerOp::DestroyResource>({resource});
  }
}

// A linear surface in system memory has rows of a multiple of 128 bytes and pages of its own.
TEST_F(ResourceCreation, LaysOutLinearSystemMemorySurfacesInRowsOf128Bytes) {
  size = {10, 6, 1, 10, 6, 1};
  ResourceCreateRequest request = Texture();
  request.miscFlags = ResourceMiscFlag::LinearSystemMemory;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  const SubresourceLayout& layout = resource->SubresourceAt(0).Layout();
  EXPECT_EQ(layout.rowPitch, 128u);
  EXPECT_EQ(layout.pitch, 32u);
  EXPECT_EQ(layout.alignedHeight, 8u);
  EXPECT_EQ(layout.alignment % 4096, 0u);
  EXPECT_EQ(resource->SegmentWord(), 0x3u);
  device.Call<LayerOp::DestroyResource>({resource});
}

}  // namespace
}  // namespace qor::host
