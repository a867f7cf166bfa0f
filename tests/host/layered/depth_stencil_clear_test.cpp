// Clears of depth-stencil views through the layered client draw the codes that the depth target reads, where the
// chip's depth tiling puts them, in the aspects that they name, and a copy of the resource carries them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/ddi_device.h"
#include "host/gpu/tile_tables.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

constexpr u32 kWidth = 8, kHeight = 4;
constexpr u32 kDepth = ToUnderlying(DepthStencilAspect::Depth), kStencil = ToUnderlying(DepthStencilAspect::Stencil);

// Every texel's depth code and stencil byte, the stencil empty for a format without one.
struct Planes {
  std::vector<u32> depth;
  std::vector<u8> stencil;
  bool operator==(const Planes&) const = default;
};

void PrintTo(const Planes& planes, std::ostream* out) {
  *out << "depth";
  for (u32 code : planes.depth) *out << " " << std::hex << code;
  *out << ", stencil";
  for (u8 value : planes.stencil) *out << " " << std::hex << u32(value);
}

struct DepthStencilClears : testing::Test, LayeredDriver {
  Resource* DepthTexture(DxgiFormat format) {
    MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
    ResourceCreateRequest request =
        test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::DepthStencil, format);
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) created.push_back(resource);
    return resource;
  }

  ViewObject* DepthView(Resource* resource) {
    const ViewRequest request{.resource = resource,
                              .format = resource->Desc().format,
                              .dimension = ViewDimension::Texture2D,
                              .mipCount = 1,
                              .count = 1};
    CreateDepthStencilViewArgs args{{&request, 0, nullptr}};
    EXPECT_EQ(device.Call<LayerOp::CreateDepthStencilView>({&args}), HResult::Ok);
    if (args.view) views.push_back(args.view);
    return args.view;
  }

  // The memory that the depth target reads, through the chip's own addressing of the depth tiling that both planes
  // share, once the work recorded so far has been submitted (the stand-in GPU runs it as it is submitted). A fast
  // clear leaves the texels to the hierarchical depth until they are expanded.
  Planes Read(Resource& resource, u32 depthBytes) {
    static_cast<HwlSubresource&>(resource.SubresourceAt(0)).ExpandWhole();
    const SubresourceLayout& layout = resource.SubresourceAt(0).Layout();
    Planes planes;
    EXPECT_TRUE(layout.IsTiled()) << "a depth target is laid out in a depth tiling";
    const gpu::Tiling tiling(DefaultChipProfile().family, DefaultChipProfile().revision);
    const auto addresser = [&](u32 bytes) {
      return tiling.Addresser({.tileIndex = layout.tileIndex,
                               .pitch = layout.pitch,
                               .height = layout.alignedHeight,
                               .bitsPerElement = bytes * 8});
    };
    const std::optional<ElementAddresser> depth = addresser(depthBytes), stencil = addresser(1);
    if (!depth || !stencil) {
      ADD_FAILURE() << "the chip cannot address the layout";
      return planes;
    }
    device.Call<LayerOp::Flush>({0});
    const u64 base = resource.SubresourceAt(0).GpuAddress();
    const bool withStencil = resource.Desc().planeCount > 1;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        std::array<std::byte, 4> code{};
        EXPECT_TRUE(kernel.ReadGpuMemory(base + depth->Address({x, y, 0, 0}), std::span(code).first(depthBytes)));
        planes.depth.push_back(std::bit_cast<u32>(code));
        if (!withStencil) continue;
        std::array<std::byte, 1> value{};
        EXPECT_TRUE(kernel.ReadGpuMemory(base + layout.plane1Offset + stencil->Address({x, y, 0, 0}), value));
        planes.stencil.push_back(u8(value[0]));
      }
    }
    return planes;
  }

  ~DepthStencilClears() override {
    for (ViewObject* view : views) device.Call<LayerOp::DestroyDepthStencilView>({view});
    for (Resource* resource : created) device.Call<LayerOp::DestroyResource>({resource});
  }

  std::vector<Resource*> created;
  std::vector<ViewObject*> views;
};

u32 Unorm(float value, u32 bits) { return u32(std::nearbyint(double(value) * ((1u << bits) - 1))); }

// Each clear names its aspects; what it leaves out keeps the value of the clear before.
TEST_F(DepthStencilClears, WriteTheAspectsThatTheyNameAndACopyCarriesThem) {
  struct Case {
    DxgiFormat format;
    u32 depthBytes;
    u32 (*encode)(float);
    bool stencil;
  };
  const Case cases[] = {
      {DxgiFormat::D24UnormS8Uint, 4, [](float d) { return Unorm(d, 24); }, true},
      {DxgiFormat::D32FloatS8X24Uint, 4, [](float d) { return std::bit_cast<u32>(d); }, true},
      {DxgiFormat::D32Float, 4, [](float d) { return std::bit_cast<u32>(d); }, false},
      {DxgiFormat::D16Unorm, 2, [](float d) { return Unorm(d, 16); }, false},
  };
  struct Step {
    u32 aspects;
    float depth;
    u8 stencil;
  };
  const Step steps[] = {{kDepth | kStencil, 0.25f, 0x5A}, {kStencil, 0.75f, 0x03}, {kDepth, 1.0f, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.format));
    Resource* target = DepthTexture(c.format);
    Resource* copy = DepthTexture(c.format);
    ASSERT_TRUE(target && copy);
    ViewObject* view = DepthView(target);
    ASSERT_NE(view, nullptr);
    Planes expected{std::vector<u32>(kWidth * kHeight), std::vector<u8>(c.stencil ? kWidth * kHeight : 0)};
    for (const Step& step : steps) {
      device.Call<LayerOp::ClearDepthStencilView>({view, step.aspects, step.depth, step.stencil});
      if (step.aspects & kDepth) std::ranges::fill(expected.depth, c.encode(step.depth));
      if (step.aspects & kStencil) std::ranges::fill(expected.stencil, step.stencil);
      EXPECT_EQ(Read(*target, c.depthBytes), expected) << "after the clear of aspects " << step.aspects;
      device.Call<LayerOp::CopyResource>({copy, target});
      EXPECT_EQ(Read(*copy, c.depthBytes), expected) << "the copy, after the clear of aspects " << step.aspects;
    }
  }
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

// A map for reading waits for the clears recorded before it, with no flush of its own, and shows the depth codes and
// stencil bytes of the last one in the elements of the format, in the rows of the mapping. What a map for writing
// leaves there reaches both planes.
TEST_F(DepthStencilClears, AreSeenByAMapForReadingWithoutAFlush) {
  struct Case {
    DxgiFormat format;
    u32 depthBytes, elementBytes;
    u32 (*encode)(float);
    std::optional<u32> stencilByte;
  };
  const Case cases[] = {
      {DxgiFormat::D24UnormS8Uint, 3, 4, [](float d) { return Unorm(d, 24); }, 3},
      {DxgiFormat::D32FloatS8X24Uint, 4, 8, [](float d) { return std::bit_cast<u32>(d); }, 4},
      {DxgiFormat::D32Float, 4, 4, [](float d) { return std::bit_cast<u32>(d); }, {}},
      {DxgiFormat::D16Unorm, 2, 2, [](float d) { return Unorm(d, 16); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.format));
    Resource* target = DepthTexture(c.format);
    ASSERT_NE(target, nullptr);
    ViewObject* view = DepthView(target);
    ASSERT_NE(view, nullptr);
    const auto texel = [&](const Mapping& mapped, u32 x, u32 y) {
      return static_cast<std::byte*>(mapped.data) + y * mapped.rowPitch + x * c.elementBytes;
    };
    // The second clear finds the first one's staging copy in place, so a map that read it stale would show.
    for (const float depth : {0.25f, 0.5f}) {
      device.Call<LayerOp::ClearDepthStencilView>({view, kDepth | kStencil, depth, 0x5A});
      Mapping mapped{};
      device.Call<LayerOp::MapSubresource>({target, 0, ToUnderlying(MapType::Read), 0, &mapped});
      ASSERT_NE(mapped.data, nullptr);
      Planes seen;
      for (u32 y = 0; y < kHeight; ++y) {
        for (u32 x = 0; x < kWidth; ++x) {
          u32 code = 0;
          std::memcpy(&code, texel(mapped, x, y), c.depthBytes);
          seen.depth.push_back(code);
          if (c.stencilByte) seen.stencil.push_back(u8(texel(mapped, x, y)[*c.stencilByte]));
        }
      }
      device.Call<LayerOp::UnmapSubresource>({target, 0});
      const Planes expected{std::vector<u32>(kWidth * kHeight, c.encode(depth)),
                            std::vector<u8>(c.stencilByte ? kWidth * kHeight : 0, 0x5A)};
      EXPECT_EQ(seen, expected) << "after the clear to " << depth;
    }
    if (!c.stencilByte) continue;
    Mapping mapped{};
    device.Call<LayerOp::MapSubresource>({target, 0, ToUnderlying(MapType::ReadWrite), 0, &mapped});
    ASSERT_NE(mapped.data, nullptr);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) texel(mapped, x, y)[*c.stencilByte] = std::byte(x + y * kWidth);
    }
    device.Call<LayerOp::UnmapSubresource>({target, 0});
    std::vector<u8> written(kWidth * kHeight);
    std::iota(written.begin(), written.end(), u8(0));
    const Planes planes = Read(*target, 4);
    EXPECT_EQ(planes.stencil, written);
    EXPECT_EQ(planes.depth, std::vector<u32>(kWidth * kHeight, c.encode(0.5f))) << "the depth stays";
  }
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
}

}  // namespace
}  // namespace qor::host
