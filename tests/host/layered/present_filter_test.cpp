// The present filter, run by a present through the layered client on the software GPU, against a model of its passes
// on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "driver/device/core_device.h"
#include "driver/device/draw_helper.h"
#include "driver/device/resource.h"
#include "driver/device/view_object.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

constexpr u32 kWidth = 16, kHeight = 8;
using Texel = std::array<u8, 4>;
using Image = std::vector<Texel>;

// The model of the filter's passes, in the sRGB-decoded values that its copy of the image gives.
class FilterModel {
 public:
  explicit FilterModel(const Image& image) {
    for (const Texel& texel : image) {
      linear_.push_back({Decode(texel[0]), Decode(texel[1]), Decode(texel[2]), texel[3] / 255.0f});
    }
  }

  Image Run() const {
    std::vector<u32> edges(kWidth * kHeight), horizontal(kWidth * kHeight), vertical(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) edges[y * kWidth + x] = Edges(x, y);
    }
    const auto mark = [&](u32 x, u32 y) { return x < kWidth && y < kHeight ? edges[y * kWidth + x] : 0u; };
    Image out(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u32 across = (mark(x, y) & 1 ? 64 : 0) + (mark(x + 1, y) & 1 ? 64 : 0);
        const u32 down = (mark(x, y) & 2 ? 64 : 0) + (mark(x, y + 1) & 2 ? 64 : 0);
        Colour colour = At(x, y);
        if (across != 0) colour = Lerp(colour, At(Left(x), y), across / 255.0f);
        if (down != 0) colour = Lerp(colour, At(x, Up(y)), down / 255.0f);
        Texel& texel = out[y * kWidth + x];
        for (u32 c = 0; c < 3; ++c) texel[c] = Encode(colour[c]);
        texel[3] = u8(std::lround(std::clamp(colour[3], 0.0f, 1.0f) * 255.0f));
      }
    }
    return out;
  }

 private:
  using Colour = std::array<float, 4>;

  static float Decode(u8 value) {
    const float c = value / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  }
  static u8 Encode(float linear) {
    const float l = std::clamp(linear, 0.0f, 1.0f);
    const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
    return u8(std::lround(c * 255.0f));
  }
  static u32 Left(u32 x) { return x == 0 ? 0 : x - 1; }
  static u32 Up(u32 y) { return y == 0 ? 0 : y - 1; }
  static Colour Lerp(const Colour& a, const Colour& b, float t) {
    Colour out;
    for (u32 c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
    return out;
  }

  const Colour& At(u32 x, u32 y) const { return linear_[y * kWidth + x]; }
  float Luminance(u32 x, u32 y) const {
    const Colour& c = At(x, y);
    return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
  }
  u32 Edges(u32 x, u32 y) const {
    const float here = Luminance(x, y);
    return (std::abs(here - Luminance(Left(x), y)) > 0.1f ? 1u : 0u) |
           (std::abs(here - Luminance(x, Up(y))) > 0.1f ? 2u : 0u);
  }

  std::vector<Colour> linear_;
};

// A dark field with a bright block and a mid-grey column: edges across and down, and pixels that no edge touches.
Image TestImage() {
  Image image(kWidth * kHeight);
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      Texel& texel = image[y * kWidth + x];
      const bool block = x >= 4 && x < 10 && y >= 2 && y < 6;
      texel = block ? Texel{240, 220, 200, 255} : Texel{20, u8(10 + 3 * x), u8(30 + 5 * y), 255};
      if (x == 13) texel = Texel{128, 128, 128, 255};
    }
  }
  return image;
}

// A chip and whether the filter counts the pixels of its first pass in a stencil that masks the later ones.
struct FilterCase {
  ChipProfile chip;
  bool stencil;
};

// Before the adapter reads its settings, and cleared after the device is gone.
struct FilterSettings {
  explicit FilterSettings(const FilterCase& filter) {
    SetSetting(&SettingsBlock::compileLayeredShaders, "1");
    SetSetting(&SettingsBlock::mlf, "1");
    SetSetting(&SettingsBlock::postFilterMode, filter.stencil ? "1" : "0");
  }
  ~FilterSettings() { platform::testing::ClearRegistry(); }
};

class PresentFilter : public LayeredDeviceTestOf<FilterCase, FilterSettings> {
 protected:
  Resource* MakePrimary() {
    test::PrimaryRequest primary(kWidth, kHeight, DxgiFormat::R8G8B8A8Unorm);
    return CreateResource(primary.request);
  }

  void Upload(Resource* resource, const Image& image) {
    UpdateSubresourceArgs upload{resource, 0, nullptr, image.data(), kWidth * sizeof(Texel), 0, 0};
    device_.Call<LayerOp::UpdateSubresource>({&upload});
  }

  Image Read(Resource* resource) {
    Mapping mapping;
    resource->MapSubresource(0, MapType::Read, 0, mapping);
    Image image(kWidth * kHeight);
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return image;
    for (u32 y = 0; y < kHeight; ++y) {
      std::memcpy(image[y * kWidth].data(), static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch,
                  kWidth * sizeof(Texel));
    }
    resource->UnmapSubresource(0);
    return image;
  }
};

TEST_P(PresentFilter, APresentFiltersTheImageThatItShows) {
  Resource* primary = MakePrimary();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(device_.Device().Core().Settings().postFilterMode, GetParam().stencil);
  const Image image = TestImage();
  Upload(primary, image);
  PresentArgs present{.source = primary, .flags = PresentFlag::SkipRuntime};
  EXPECT_EQ(device_.Call<LayerOp::Present>({&present}), HResult::Ok);
  device_.Call<LayerOp::Flush>({0});
  EXPECT_EQ(device_.TakeKernelErrors(), std::vector<std::string>());
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());

  const Image expected = FilterModel(image).Run();
  ASSERT_NE(expected, image) << "the image has edges for the filter to soften";
  const Image filtered = Read(primary);
  for (u32 i = 0; i < kWidth * kHeight; ++i) {
    for (u32 c = 0; c < 4; ++c) {
      EXPECT_NEAR(filtered[i][c], expected[i][c], 1)
          << "pixel (" << i % kWidth << ", " << i / kWidth << ") channel " << c;
    }
  }

  // Without a present the image stays as it was uploaded; a second present filters the filtered image.
  Upload(primary, image);
  EXPECT_EQ(Read(primary), image);
  EXPECT_EQ(device_.Call<LayerOp::Present>({&present}), HResult::Ok);
  device_.Call<LayerOp::Flush>({0});
  const Image again = Read(primary);
  for (u32 i = 0; i < kWidth * kHeight; ++i) {
    for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(again[i][c], expected[i][c], 1) << i;
  }
}

// The filter draws with bindings of its own between a save and a restore: the caller's read as before.
TEST_P(PresentFilter, LeavesTheBindingsAsItFoundThem) {
  Resource* primary = MakePrimary();
  ASSERT_NE(primary, nullptr);
  Upload(primary, TestImage());
  const ViewRequest request{.resource = primary,
                            .format = DxgiFormat::R8G8B8A8Unorm,
                            .dimension = ViewDimension::Texture2D,
                            .mipCount = 1,
                            .count = 1};
  CreateRenderTargetViewArgs target{{&request, 0, nullptr}};
  CreateShaderResourceViewArgs input{{&request, 0, nullptr}};
  ASSERT_EQ(device_.Call<LayerOp::CreateRenderTargetView>({&target}), HResult::Ok);
  ASSERT_EQ(device_.Call<LayerOp::CreateShaderResourceView>({&input}), HResult::Ok);
  ViewObject* const targets[] = {target.view};
  ViewObject* const inputs[] = {nullptr, input.view, nullptr};
  const Viewport viewport{1, 2, 3, 4, 0.25f, 0.75f};
  device_.Call<LayerOp::SetRenderTargets>({targets, 0, nullptr});
  device_.Call<LayerOp::SetPixelShaderResources>({0, inputs});
  device_.Call<LayerOp::SetPrimitiveTopology>({4});
  device_.Call<LayerOp::SetViewports>({{&viewport, 1}, 0});
  const BindingState& bindings = device_.Device().Core().Bindings();
  const auto pixelViews = [&] {
    const auto& slots = bindings.Stage(StageCode::Pixel).resourceViews.slots;
    return std::vector<ViewObject*>(slots.begin(), slots.begin() + 3);
  };
  const std::vector<ViewObject*> views = pixelViews();

  PresentArgs present{.source = primary, .flags = PresentFlag::SkipRuntime};
  EXPECT_EQ(device_.Call<LayerOp::Present>({&present}), HResult::Ok);
  EXPECT_EQ(bindings.renderTargets.slots[0], target.view);
  EXPECT_EQ(bindings.depthStencilView, nullptr);
  EXPECT_EQ(pixelViews(), views);
  EXPECT_EQ(bindings.primitiveTopology, 4u);
  EXPECT_EQ(std::memcmp(&bindings.viewports[0], &viewport, sizeof(viewport)), 0);
  for (StageCode stage : {StageCode::Vertex, StageCode::Pixel}) EXPECT_EQ(bindings.Stage(stage).shader, nullptr);
  EXPECT_EQ(bindings.blendState, nullptr);
  EXPECT_EQ(bindings.depthStencilState, nullptr);
  EXPECT_EQ(bindings.rasterizerState, nullptr);

  ViewObject* const none[] = {nullptr};
  ViewObject* const noInputs[] = {nullptr, nullptr, nullptr};
  device_.Call<LayerOp::SetRenderTargets>({none, 0, nullptr});
  device_.Call<LayerOp::SetPixelShaderResources>({0, noInputs});
  device_.Call<LayerOp::DestroyRenderTargetView>({target.view});
  device_.Call<LayerOp::DestroyShaderResourceView>({input.view});
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
}

std::vector<FilterCase> FilterCases() {
  std::vector<FilterCase> cases;
  for (const ChipProfile& chip : ChipProfiles()) {
    cases.push_back({chip, false});
    cases.push_back({chip, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, PresentFilter, testing::ValuesIn(FilterCases()), [](const auto& info) {
  const ChipProfile& chip = info.param.chip;
  return std::to_string(chip.family) + "_" + std::to_string(chip.revision) + (info.param.stencil ? "_Stencil" : "");
});

}  // namespace
}  // namespace qor::host
