// What a subresource remembers of its last clear, and the copies that become clears because of it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

using Texel = std::array<u8, 4>;

struct ResourceClears : testing::Test, LayeredDriver {
  Resource* Texture(DxgiFormat format, Flags<BindFlag> bind, u32 depth = 1) {
    size = {8, 4, depth, 8, 4, depth};
    ResourceCreateRequest request = test::OneLevelRequest(
        size, depth > 1 ? ResourceDimension::Texture3D : ResourceDimension::Texture2D, bind, format);
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    created.push_back(resource);
    return resource;
  }

  static void Clear(Resource& resource, std::array<u32, 4> values, const ddi::Box& box) {
    ClearRecord record;
    record.values = values;
    record.boxes = &box;
    record.boxCount = 1;
    record.format = resource.Desc().format;
    resource.SubresourceAt(0).Clear(record);
  }

  void Copy(Resource& to, Resource& from) {
    BlitRecord blit{.destination = &to.SubresourceAt(0),
                    .destinationBox = kWhole,
                    .source = &from.SubresourceAt(0),
                    .sourceBox = kWhole,
                    .flags = BlitRecordFlag::Copy};
    device.Device().Core().BlitResource(blit);
  }

  static Texel FirstTexel(Resource& resource) {
    Mapping mapping;
    resource.MapSubresource(0, MapType::Read, 0, mapping);
    Texel texel{};
    if (mapping.data) std::memcpy(texel.data(), mapping.data, texel.size());
    resource.UnmapSubresource(0);
    return texel;
  }

  void TearDown() override {
    for (Resource* resource : created) device.Call<LayerOp::DestroyResource>({resource});
  }

  static constexpr ddi::Box kWhole{0, 0, 0, 8, 4, 1};
  static constexpr std::array<u32, 4> kColour{std::bit_cast<u32>(3.0f), std::bit_cast<u32>(7.0f),
                                              std::bit_cast<u32>(200.0f), std::bit_cast<u32>(1.0f)};

  MipSize size{};
  std::vector<Resource*> created;
};

// A clear value means the same bytes only in the format it was cleared in: a copy into another format of the class
// copies the bytes.
TEST_F(ResourceClears, ACopyBecomesAClearOnlyInTheFormatOfTheClear) {
  Resource& integers = *Texture(DxgiFormat::R8G8B8A8Uint, BindFlag::ShaderResource);
  Resource& sameFormat = *Texture(DxgiFormat::R8G8B8A8Uint, BindFlag::ShaderResource);
  Resource& normalised = *Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource | BindFlag::RenderTarget);
  Clear(integers, kColour, kWhole);
  ASSERT_EQ(integers.SubresourceAt(0).Usage(), UsageState::ClearedInFull);
  Copy(sameFormat, integers);
  Copy(normalised, integers);
  EXPECT_EQ(FirstTexel(sameFormat), (Texel{3, 7, 200, 1}));
  EXPECT_EQ(sameFormat.SubresourceAt(0).Usage(), UsageState::ClearedInFull);
  EXPECT_EQ(FirstTexel(normalised), (Texel{3, 7, 200, 1}));
}

// A write through a map ends what the clear left: a copy afterwards copies what was written.
TEST_F(ResourceClears, AWriteMapEndsAFullClear) {
  const Flags<BindFlag> target = BindFlag::ShaderResource | BindFlag::RenderTarget;
  Resource& cleared = *Texture(DxgiFormat::R8G8B8A8Unorm, target);
  Resource& copy = *Texture(DxgiFormat::R8G8B8A8Unorm, target);
  Clear(cleared, {std::bit_cast<u32>(1.0f), 0, 0, std::bit_cast<u32>(1.0f)}, kWhole);
  Mapping mapping;
  cleared.MapSubresource(0, MapType::Write, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  const Texel written{9, 8, 7, 6};
  std::memcpy(mapping.data, written.data(), written.size());
  cleared.UnmapSubresource(0);
  EXPECT_EQ(cleared.SubresourceAt(0).Usage(), UsageState::Used);
  Copy(copy, cleared);
  EXPECT_EQ(FirstTexel(copy), written);
}

// A subresource holds one value only after a clear of all of it: every slice, and for a depth format the depth and
// any stencil.
TEST_F(ResourceClears, OnlyAClearOfEverythingLeavesOneValue) {
  using enum DepthStencilAspect;
  struct Case {
    const char* name;
    DxgiFormat format;
    Flags<BindFlag> bind;
    u32 depth;
    Flags<DepthStencilAspect> aspects;
    ddi::Box box;
    UsageState expected;
  };
  const Flags<BindFlag> depthTarget = BindFlag::DepthStencil;
  const Flags<BindFlag> texture = BindFlag::ShaderResource;
  const Case cases[] = {
      {"depth and stencil", DxgiFormat::D24UnormS8Uint, depthTarget, 1, Depth | Stencil, kWhole,
       UsageState::ClearedInFull},
      {"stencil alone", DxgiFormat::D24UnormS8Uint, depthTarget, 1, Stencil, kWhole, UsageState::Used},
      {"depth alone of depth and stencil", DxgiFormat::D24UnormS8Uint, depthTarget, 1, Depth, kWhole, UsageState::Used},
      {"depth of a depth format", DxgiFormat::D32Float, depthTarget, 1, Depth, kWhole, UsageState::ClearedInFull},
      {"nothing of a depth format", DxgiFormat::D32Float, depthTarget, 1, {}, kWhole, UsageState::Used},
      {"part of a colour", DxgiFormat::R8G8B8A8Unorm, texture, 1, {}, {0, 0, 0, 8, 3, 1}, UsageState::Used},
      {"one slice of three", DxgiFormat::R8G8B8A8Unorm, texture, 3, {}, kWhole, UsageState::Used},
      {"all three slices", DxgiFormat::R8G8B8A8Unorm, texture, 3, {}, {0, 0, 0, 8, 4, 3}, UsageState::ClearedInFull},
  };
  for (const Case& c : cases) {
    Resource& resource = *Texture(c.format, c.bind, c.depth);
    const bool depthFormat = c.bind == depthTarget;
    const std::array<u32, 4> values =
        depthFormat ? std::array<u32, 4>{std::bit_cast<u32>(0.5f), 3, c.aspects.Bits(), 0} : kColour;
    Clear(resource, values, c.box);
    EXPECT_EQ(resource.SubresourceAt(0).Usage(), c.expected) << c.name;
  }
}

TEST_F(ResourceClears, ARepeatedClearIsSkippedOnlyWithTheSameValue) {
  Resource& texture = *Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource);
  Clear(texture, kColour, kWhole);
  Clear(texture, {0, 0, 0, 0}, kWhole);
  EXPECT_EQ(FirstTexel(texture), (Texel{0, 0, 0, 0}));
}

// A depth target cleared in full skips a later clear that would write what it holds, even of a part; a clear of another
// depth, of another stencil or of a NaN depth (unequal to every depth, itself included) is made, and ends the full
// clear.
TEST_F(ResourceClears, ARepeatedDepthClearIsSkippedOnlyWhenItWritesWhatIsThere) {
  using enum DepthStencilAspect;
  const u32 kNaN = std::bit_cast<u32>(std::numeric_limits<float>::quiet_NaN());
  constexpr ddi::Box kPart{0, 0, 0, 4, 2, 1};
  struct Case {
    const char* name;
    u32 depth, stencil;
    Flags<DepthStencilAspect> aspects;
    UsageState expected;
  };
  const Case cases[] = {
      {"the same depth and stencil", std::bit_cast<u32>(0.5f), 3, Depth | Stencil, UsageState::ClearedInFull},
      {"the same stencil alone", 0, 3, Stencil, UsageState::ClearedInFull},
      {"another depth", std::bit_cast<u32>(0.25f), 3, Depth | Stencil, UsageState::Used},
      {"another stencil", std::bit_cast<u32>(0.5f), 4, Depth | Stencil, UsageState::Used},
      {"a NaN depth", kNaN, 3, Depth, UsageState::Used},
  };
  for (const Case& c : cases) {
    Resource& target = *Texture(DxgiFormat::D24UnormS8Uint, BindFlag::DepthStencil);
    Clear(target, {std::bit_cast<u32>(0.5f), 3, (Depth | Stencil).Bits(), 0}, kWhole);
    ASSERT_EQ(target.SubresourceAt(0).Usage(), UsageState::ClearedInFull) << c.name;
    Clear(target, {c.depth, c.stencil, c.aspects.Bits(), 0}, kPart);
    EXPECT_EQ(target.SubresourceAt(0).Usage(), c.expected) << c.name;
  }
  // A NaN depth stored by a full clear is not the same clear as the next NaN either.
  Resource& target = *Texture(DxgiFormat::D32Float, BindFlag::DepthStencil);
  Clear(target, {kNaN, 0, ToUnderlying(Depth), 0}, kWhole);
  Clear(target, {kNaN, 0, ToUnderlying(Depth), 0}, kPart);
  EXPECT_EQ(target.SubresourceAt(0).Usage(), UsageState::Used);
}

// An upload that has no staging buffer to go through reaches nothing, and says so.
TEST_F(ResourceClears, AnUploadWithoutAStagingBufferRunsOutOfMemory) {
  Resource& texture = *Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource);
  const std::array<u8, 4 * 8 * 4> data{};
  const UploadRecord record{&texture.SubresourceAt(0), kWhole, 0, data.data(), 32, sizeof(data)};
  CoreDevice& core = device.Device().Core();
  ASSERT_EQ(core.CopyHelper().Buffer(EngineType::Upload), nullptr);
  EXPECT_EQ(core.CopyHelper().StagedUpload(record, EngineType::Upload), HResult::OutOfMemory);
  EXPECT_EQ(core.CopyHelper().StagedUpload(record, EngineType::Main), HResult::Ok);
}

}  // namespace
}  // namespace qor::host
