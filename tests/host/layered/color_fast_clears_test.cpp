// Whole clears of a colour target that keeps a clear mask, through the layered client on each chip: the texels are
// left as they are and the clear mask is marked, and a draw over the target, a map, a copy and a shader read each see
// the cleared colour.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "common/dxbc/container.h"
#include "driver/device/core_device.h"
#include "driver/device/present.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "host/gpu/tile_tables.h"
#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// Wide enough for macro tiles: the addressing client gives smaller surfaces micro tiles, which keep no clear mask.
constexpr u32 kWidth = 640, kHeight = 64;
// What the clear mask's first word of a slice holds: cleared, and as its texels are.
constexpr u32 kCleared = 0, kExpanded = ~0u;

using Texel = std::array<u8, 4>;
constexpr std::array<float, 4> kClearColour = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr Texel kClearTexel = {64, 128, 191, 255};
constexpr Texel kDrawnTexel = {255, 0, 128, 255};  // the pixel shader's colour
constexpr u8 kUploadedByte = 0x5A;
constexpr u32 kLoaded = 64;  // the texels of the corner that the compute shader loads
// The slices of the volumes: three lie in a thin tiling on every chip; five in a thick one where the chip gives deep
// volumes one, with a last tile of one slice.
constexpr std::array<u32, 2> kVolumeDepths = {3, 5};

// The colour metadata that takes a fast clear: a clear mask, or compressed blocks' keys where the settings give the
// sample count a compression kind, and a clear that each takes.
struct MetadataKind {
  const char* name;
  Flags<CreateFlag> createFlags;
  std::array<float, 4> colour;
  Texel texel;
};
const MetadataKind kMetadataKinds[] = {{"clear mask", {}, kClearColour, kClearTexel},
                                       {"compressed blocks", CreateFlag::Flag9, {0, 0, 0, 1}, {0, 0, 0, 255}}};

class ColorFastClears : public LayeredDeviceTest {
 protected:
  Resource* Texture(Flags<BindFlag> binds, DxgiFormat format = DxgiFormat::R8G8B8A8Unorm,
                    Flags<CreateFlag> createFlags = {}, u32 slices = 1) {
    const std::vector<MipSize> sizes(slices, MipSize{kWidth, kHeight, 1, kWidth, kHeight, 1});
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = ResourceDimension::Texture2D;
    request.format = format;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = binds;
    request.createFlags = createFlags;
    request.mipLevels = request.sampleCount = 1;
    request.arraySize = slices;
    return CreateResource(request);
  }

  // A volume whose slice z holds the byte kUploadedByte + z in every texel, with nothing recorded left to run.
  Resource* Volume(Flags<BindFlag> binds, Flags<CreateFlag> createFlags = {}) {
    const MipSize size{kWidth, kHeight, depth_, kWidth, kHeight, depth_};
    ResourceCreateRequest request =
        test::OneLevelRequest(size, ResourceDimension::Texture3D, binds, DxgiFormat::R8G8B8A8Unorm);
    request.createFlags = createFlags;
    Resource* resource = CreateResource(request);
    if (!resource) return nullptr;
    constexpr u32 kSliceBytes = kWidth * kHeight * sizeof(Texel);
    std::vector<u8> uploaded(u64{kSliceBytes} * depth_);
    for (u32 z = 0; z < depth_; ++z) std::fill_n(uploaded.begin() + u64{z} * kSliceBytes, kSliceBytes, UploadedByte(z));
    resource->SubresourceAt(0).Upload({0, 0, 0, kWidth, kHeight, depth_}, uploaded.data(), kWidth * sizeof(Texel),
                                      kSliceBytes, false, 0);
    device_.Call<LayerOp::Flush>({0});
    return resource;
  }

  u32 depth_ = kVolumeDepths[0];  // of the volumes that the fixture makes

  static u8 UploadedByte(u32 slice) { return u8(kUploadedByte + slice); }
  static Texel UploadedTexel(u32 slice) {
    return {UploadedByte(slice), UploadedByte(slice), UploadedByte(slice), UploadedByte(slice)};
  }

  ViewObject* VolumeView(Resource& resource, u32 firstSlice, u32 slices) {
    return View(ViewKind::RenderTarget, {&resource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture3D, 0, 1,
                                         firstSlice, slices, 0, 0, 0, 0, 0, 0});
  }

  // A target volume of `depth` slices in macro tiles, which keeps a clear mask over them. `target` stays null where
  // the chip keeps no colour metadata for volumes, which skips the test, and where a step fails.
  void MetadataVolume(u32 depth, Resource*& resource, HwlSubresource*& target) {
    target = nullptr;
    depth_ = depth;
    resource = Volume(BindFlag::RenderTarget | BindFlag::ShaderResource);
    ASSERT_TRUE(resource);
    if (!static_cast<const HwlResource&>(*resource).HardwareWords().flags.Has(HwResourceFlag::ColorCompression))
      GTEST_SKIP() << "the chip keeps no colour metadata for volumes";
    auto& volume = static_cast<HwlSubresource&>(resource->SubresourceAt(0));
    ASSERT_NE(volume.ClearMask(), nullptr) << "a volume in macro tiles keeps a clear mask";
    target = &volume;
  }

  // The same volume, cleared fast through a view of all its slices.
  void FastClearedVolume(u32 depth, Resource*& resource, HwlSubresource*& target) {
    MetadataVolume(depth, resource, target);
    if (!target) return;
    HwlSubresource& volume = *target;
    target = nullptr;
    ViewObject* whole = VolumeView(*resource, 0, depth_);
    ASSERT_NE(whole, nullptr);
    Clear(*whole);
    ASSERT_TRUE(volume.FastCleared());
    target = &volume;
  }

  // Runs `body` on a volume of each depth, as MetadataVolume or, if `fastCleared`, FastClearedVolume makes it. False
  // when it stopped early: the chip keeps no metadata for volumes, or a depth failed.
  bool ForEachVolume(bool fastCleared, const std::function<void(Resource&, HwlSubresource&)>& body) {
    for (const u32 depth : kVolumeDepths) {
      SCOPED_TRACE(testing::Message() << depth << " slices");
      Resource* resource = nullptr;
      HwlSubresource* target = nullptr;
      if (fastCleared) {
        FastClearedVolume(depth, resource, target);
      } else {
        MetadataVolume(depth, resource, target);
      }
      if (!target) return false;
      body(*resource, *target);
      if (HasFatalFailure()) return false;
    }
    return true;
  }

  // A target whose texels all hold another value than the clear's, and nothing recorded left to run.
  HwlSubresource* Target(Resource*& resource, DxgiFormat format = DxgiFormat::R8G8B8A8Unorm,
                         Flags<CreateFlag> createFlags = {}) {
    resource = Texture(BindFlag::RenderTarget | BindFlag::ShaderResource, format, createFlags);
    if (!resource) return nullptr;
    auto& subresource = static_cast<HwlSubresource&>(resource->SubresourceAt(0));
    const u32 bytes = StaticFormatInfo(format).bitsPerElement / 8;
    const std::vector<u8> uploaded(kWidth * kHeight * bytes, kUploadedByte);
    subresource.Upload({0, 0, 0, kWidth, kHeight, 1}, uploaded.data(), kWidth * bytes, kWidth * kHeight * bytes, false,
                       0);
    device_.Call<LayerOp::Flush>({0});
    return &subresource;
  }

  ViewObject* TargetView(Resource& resource) {
    return View(ViewKind::RenderTarget,
                {&resource, resource.Desc().format, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
  }

  template <LayerOp create>
  ShaderObject* Shader(const char* stage) {
    return MakeShader<create>(std::string("host/layered/color_target_passes.") + stage + ".dxbc");
  }

  // A whole clear through the target's view, run on the GPU.
  void Clear(ViewObject& view) {
    device_.Call<LayerOp::ClearRenderTargetView>({&view, kClearColour.data()});
    device_.Call<LayerOp::Flush>({0});
  }

  // The texels of the target's 8 x 8 corner, or of that corner of each slice of a volume or an array, as a compute
  // shader loads them through a view of every slice.
  std::vector<std::array<float, 4>> LoadCorner(Resource& resource) {
    const bool volume = resource.Desc().dimension == ResourceDimension::Texture3D;
    const u32 slices = volume ? depth_ : resource.Desc().arraySize;
    const u32 count = kLoaded * slices;
    const MipSize size{count * 16, 1, 1, count * 16, 1, 1};
    ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::UnorderedAccess);
    request.structureStride = 16;
    Resource* buffer = CreateResource(request);
    const ViewDimension dimension = volume ? ViewDimension::Texture3D : ViewDimension::Texture2D;
    ViewObject* image = View(ViewKind::ShaderResource, {&resource, DxgiFormat::R8G8B8A8Unorm, dimension, 0, 1, 0,
                                                        volume ? 1 : slices, 0, 0, 0, 0, 0, 0});
    ViewObject* results =
        buffer ? View(ViewKind::RenderTarget, {buffer, DxgiFormat::Unknown, ViewDimension::Buffer, 0, 1, 0, 1, 0, count,
                                               ToUnderlying(ViewFlag::UnorderedAccess), 0, 0, 0})
               : nullptr;
    ShaderObject* shader = volume       ? MakeShader<LayerOp::CreateComputeShader>("host/layered/volume_loads.cs.dxbc")
                           : slices > 1 ? MakeShader<LayerOp::CreateComputeShader>("host/layered/array_layers.cs.dxbc")
                                        : Shader<LayerOp::CreateComputeShader>("cs");
    if (!image || !results || !shader) return {};
    DispatchOneGroup(shader, image, results);
    std::vector<std::array<float, 4>> loaded(count);
    Mapping mapping;
    device_.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapping});
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return {};
    std::memcpy(loaded.data(), mapping.data, loaded.size() * sizeof(loaded[0]));
    device_.Call<LayerOp::UnmapSubresource>({buffer, 0});
    return loaded;
  }

  // The corner of each slice as a compute shader loads it, against `expected(slice, x, y)`.
  void ExpectCornerLoads(Resource& resource, const std::function<Texel(u32, u32, u32)>& expected) {
    const std::vector<std::array<float, 4>> loaded = LoadCorner(resource);
    const u32 slices = resource.Desc().dimension == ResourceDimension::Texture3D ? depth_ : resource.Desc().arraySize;
    ASSERT_EQ(loaded.size(), kLoaded * slices);
    for (u32 i = 0; i < loaded.size(); ++i) {
      const Texel texel = expected(i / kLoaded, i % 8, i % kLoaded / 8);
      for (u32 channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(loaded[i][channel], texel[channel] / 255.0f, 1e-6f) << "texel " << i << ", channel " << channel;
    }
  }

  // The clear mask's word of the subresource's slice, or of a volume's depth slice: the colour block finds each slice's
  // blocks one slice word on from the last.
  u32 ClearMaskWord(const HwlSubresource& subresource, u32 depthSlice = 0) {
    constexpr u32 kClearMaskBlockBytes = 128;
    const HwlClearMaskMeta& mask = *subresource.ClearMask();
    std::array<std::byte, 4> word{};
    EXPECT_TRUE(kernel_.ReadGpuMemory(
        mask.GpuAddress() + u64{depthSlice} * (mask.SliceWord() + 1) * kClearMaskBlockBytes, word));
    return std::bit_cast<u32>(word);
  }

  // The first key of a volume's depth slice of compressed blocks.
  u32 FirstKey(const HwlCompressedColorMeta& meta, u32 depthSlice) {
    std::array<std::byte, 4> word{};
    EXPECT_TRUE(kernel_.ReadGpuMemory(meta.GpuAddress() + u64{depthSlice} * meta.Layout().sliceSize, word));
    return std::bit_cast<u32>(word);
  }

  // Every texel as the chip's addressing of the layout puts it.
  std::vector<Texel> Stored(const Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    const gpu::Tiling tiling(GetParam().family, GetParam().revision);
    const std::optional<ElementAddresser> addresser = tiling.Addresser({.tileIndex = layout.tileIndex,
                                                                        .pitch = layout.pitch,
                                                                        .height = layout.alignedHeight,
                                                                        .bitsPerElement = 32,
                                                                        .swizzle = layout.swizzles[0]});
    std::vector<Texel> texels(kWidth * kHeight);
    EXPECT_TRUE(addresser);
    if (!addresser) return texels;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        std::array<std::byte, 4> bytes{};
        EXPECT_TRUE(kernel_.ReadGpuMemory(subresource.GpuAddress() + addresser->Address({x, y, 0, 0}), bytes));
        texels[y * kWidth + x] = std::bit_cast<Texel>(bytes);
      }
    }
    return texels;
  }

  // What a map for reading shows, of the subresource or of a volume's depth slice.
  std::vector<Texel> Mapped(Resource& resource, u32 subresource = 0, u32 depthSlice = 0) {
    std::vector<Texel> texels(kWidth * kHeight);
    Mapping mapping;
    device_.Call<LayerOp::MapSubresource>({&resource, subresource, ToUnderlying(MapType::Read), 0, &mapping});
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return texels;
    const auto* slice = static_cast<const std::byte*>(mapping.data) + u64{depthSlice} * mapping.depthPitch;
    for (u32 y = 0; y < kHeight; ++y) {
      std::memcpy(&texels[y * kWidth], slice + u64{y} * mapping.rowPitch, kWidth * sizeof(Texel));
    }
    device_.Call<LayerOp::UnmapSubresource>({&resource, subresource});
    return texels;
  }

  // Clears a fresh target fast, draws a triangle over it, then copies and maps it: each shows the triangle over the
  // clear. The target's swizzle, or nothing where the chip keeps no metadata of the kind.
  std::optional<u32> DrawOverAFastClear(const MetadataKind& kind) {
    Resource* resource = nullptr;
    HwlSubresource* target = Target(resource, DxgiFormat::R8G8B8A8Unorm, kind.createFlags);
    ShaderObject* vertex = Shader<LayerOp::CreateVertexShader>("vs");
    ShaderObject* pixel = Shader<LayerOp::CreatePixelShader>("ps");
    EXPECT_TRUE(target && vertex && pixel);
    if (!target || !vertex || !pixel || !target->ColorMeta()) return std::nullopt;
    if (kind.createFlags.Has(CreateFlag::Flag9) != (target->CompressedColor() != nullptr)) return std::nullopt;
    ViewObject* view = TargetView(*resource);
    EXPECT_NE(view, nullptr);
    if (!view) return std::nullopt;
    device_.Call<LayerOp::ClearRenderTargetView>({view, kind.colour.data()});
    device_.Call<LayerOp::Flush>({0});
    EXPECT_TRUE(target->FastCleared());
    BindDrawState(view, kWidth, kHeight, vertex, pixel);
    device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
    device_.Call<LayerOp::Flush>({0});
    UnbindDrawState();
    // Pixels whose centres lie below the diagonal are drawn; no centre lies on it.
    const auto drawn = [&](u32 x, u32 y) {
      return (2 * x + 1) * kHeight < (2 * y + 1) * kWidth ? kDrawnTexel : kind.texel;
    };
    const auto [wrongDrawn, firstDrawn] = Differences(Stored(*target), drawn);
    EXPECT_EQ(wrongDrawn, 0u) << "the draw, first at texel " << firstDrawn;
    Resource* copy = Texture(BindFlag::RenderTarget | BindFlag::ShaderResource);
    EXPECT_TRUE(copy);
    if (!copy) return std::nullopt;
    device_.Call<LayerOp::CopyResource>({copy, resource});
    const auto [wrongCopied, firstCopied] = Differences(Mapped(*copy), drawn);
    EXPECT_EQ(wrongCopied, 0u) << "the copy, first at texel " << firstCopied;
    const auto [wrongMapped, firstMapped] = Differences(Mapped(*resource), drawn);
    EXPECT_EQ(wrongMapped, 0u) << "the map, first at texel " << firstMapped;
    EXPECT_FALSE(target->FastCleared());
    return target->Layout().swizzles[0];
  }

  // The texels that differ from `expected(x, y)`, and the first of them.
  static std::pair<u32, u32> Differences(const std::vector<Texel>& texels,
                                         const std::function<Texel(u32, u32)>& expected) {
    u32 wrong = 0, first = 0;
    for (u32 i = 0; i < texels.size(); ++i) {
      if (texels[i] != expected(i % kWidth, i / kWidth) && wrong++ == 0) first = i;
    }
    return {wrong, first};
  }

  // Each slice of a volume as a map shows it, against `expected(z, x, y)`.
  void ExpectSlices(Resource& volume, const std::function<Texel(u32, u32, u32)>& expected) {
    for (u32 z = 0; z < depth_; ++z) {
      const auto [wrong, first] = Differences(Mapped(volume, 0, z), [&](u32 x, u32 y) { return expected(z, x, y); });
      EXPECT_EQ(wrong, 0u) << "slice " << z << ", first at texel " << first;
    }
  }
};

const auto kEverywhere = [](u32, u32) { return kClearTexel; };

// The clear leaves the texels to the clear mask, whose word marks the slice cleared, and a map reads the colour.
TEST_P(ColorFastClears, AWholeClearLeavesTheTexelsUntilAMapExpandsIt) {
  Resource* resource = nullptr;
  HwlSubresource* target = Target(resource);
  ASSERT_TRUE(target);
  ASSERT_NE(target->ClearMask(), nullptr) << "a colour target keeps a clear mask";
  EXPECT_EQ(ClearMaskWord(*target), kExpanded) << "the clear mask starts with no block cleared";
  const std::vector<Texel> before = Stored(*target);
  Clear(*TargetView(*resource));
  EXPECT_TRUE(target->FastCleared());
  EXPECT_EQ(ClearMaskWord(*target), kCleared);
  EXPECT_TRUE(Stored(*target) == before) << "the texels are left as they were";
  const HwlColorMeta& meta = *target->ColorMeta();
  EXPECT_TRUE(meta.ClearEligible());
  EXPECT_EQ(meta.ClearWords()[0], std::bit_cast<u32>(kClearTexel));

  const auto [wrong, first] = Differences(Mapped(*resource), kEverywhere);
  EXPECT_EQ(wrong, 0u) << "first at texel " << first;
  ExpectNoErrors();
}

// The display reads the texels alone: a present writes the clear that the metadata holds into them first.
TEST_P(ColorFastClears, APresentedTargetHoldsItsClearInItsTexels) {
  Resource* resource = nullptr;
  HwlSubresource* target = Target(resource);
  ASSERT_TRUE(target);
  Clear(*TargetView(*resource));
  ASSERT_TRUE(target->ClearPending());
  PresentArgs present{.source = resource, .flags = PresentFlag::SkipRuntime};
  EXPECT_EQ(device_.Call<LayerOp::Present>({&present}), HResult::Ok);
  EXPECT_FALSE(target->ClearPending());
  device_.Call<LayerOp::Flush>({0});
  const auto [wrong, first] = Differences(Stored(*target), kEverywhere);
  EXPECT_EQ(wrong, 0u) << "first at texel " << first;
  ExpectNoErrors();
}

// A draw over part of the target leaves the rest of it cleared: binding the target writes the clear into its texels
// first. A partial clear after a whole one writes the texels of its box over the whole one's colour.
TEST_P(ColorFastClears, ADrawAndAPartialClearOverTheClearKeepItsColourElsewhere) {
  Resource* resource = nullptr;
  HwlSubresource* target = Target(resource);
  ASSERT_TRUE(target);
  ViewObject* view = TargetView(*resource);
  ShaderObject* vertex = Shader<LayerOp::CreateVertexShader>("vs");
  ShaderObject* pixel = Shader<LayerOp::CreatePixelShader>("ps");
  ASSERT_TRUE(view && vertex && pixel);
  Clear(*view);
  ASSERT_EQ(ClearMaskWord(*target), kCleared);

  BindDrawState(view, kWidth, kHeight, vertex, pixel);
  device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
  device_.Call<LayerOp::Flush>({0});
  EXPECT_EQ(ClearMaskWord(*target), kExpanded) << "the draw wrote the clear into the texels";
  // Pixels whose centres lie below the diagonal are drawn; no centre lies on it.
  const auto drawn = [](u32 x, u32 y) {
    return (2 * x + 1) * kHeight < (2 * y + 1) * kWidth ? kDrawnTexel : kClearTexel;
  };
  const auto [wrong, first] = Differences(Stored(*target), drawn);
  EXPECT_EQ(wrong, 0u) << "first at texel " << first;

  UnbindDrawState();
  Clear(*view);
  const ddi::Box quarter{0, 0, 0, kWidth / 2, kHeight / 2, 1};
  ClearRecord record{.boxes = &quarter, .format = DxgiFormat::R8G8B8A8Unorm, .boxCount = 1};
  record.values = {0, std::bit_cast<u32>(1.0f), 0, std::bit_cast<u32>(1.0f)};
  target->Clear(record);
  constexpr Texel kGreen = {0, 255, 0, 255};
  const auto quartered = [&](u32 x, u32 y) { return x < kWidth / 2 && y < kHeight / 2 ? kGreen : kClearTexel; };
  EXPECT_EQ(Differences(Mapped(*resource), quartered).first, 0u);
  ExpectNoErrors();
}

// A later slice of an array keeps its compressed blocks' keys in the first slice's memory, one slice on, where the
// hardware finds them through a view of that slice. Only blocks kept compressed give an array metadata, and an array
// takes no fast clears: the clear and a draw over it reach the slice's texels, and the other slice keeps its own.
TEST_P(ColorFastClears, ASliceOfAnArrayIsClearedAndDrawnThroughItsOwnView) {
  constexpr u32 kSlices = 2;
  Resource* resource =
      Texture(BindFlag::RenderTarget | BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm, CreateFlag::Flag9, kSlices);
  ASSERT_TRUE(resource);
  if (!static_cast<const HwlResource&>(*resource).HardwareWords().flags.Has(HwResourceFlag::SampleCountOption))
    GTEST_SKIP() << "the chip's settings give no compression kind to the sample count";
  const std::vector<u8> uploaded(kWidth * kHeight * sizeof(Texel), kUploadedByte);
  for (u32 slice = 0; slice < kSlices; ++slice) {
    resource->SubresourceAt(slice).Upload({0, 0, 0, kWidth, kHeight, 1}, uploaded.data(), kWidth * sizeof(Texel),
                                          u32(uploaded.size()), false, 0);
  }
  device_.Call<LayerOp::Flush>({0});
  const HwlCompressedColorMeta* first = static_cast<HwlSubresource&>(resource->SubresourceAt(0)).CompressedColor();
  auto& second = static_cast<HwlSubresource&>(resource->SubresourceAt(1));
  ASSERT_TRUE(first && second.CompressedColor()) << "each slice keeps its blocks compressed";
  const HwlCompressedColorMeta& shared = *second.CompressedColor();
  EXPECT_FALSE(shared.OwnsMemory());
  EXPECT_EQ(shared.Allocation(), first->Allocation());
  EXPECT_EQ(shared.GpuAddress(), first->GpuAddress() + first->Layout().sliceSize);
  const auto key = [&](const HwlCompressedColorMeta& meta) {
    std::array<std::byte, 4> word{};
    EXPECT_TRUE(kernel_.ReadGpuMemory(meta.GpuAddress(), word));
    return std::bit_cast<u32>(word);
  };

  ViewObject* view = View(ViewKind::RenderTarget, {resource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1,
                                                   1, 1, 0, 0, 0, 0, 0, 0});
  ShaderObject* vertex = Shader<LayerOp::CreateVertexShader>("vs");
  ShaderObject* pixel = Shader<LayerOp::CreatePixelShader>("ps");
  ASSERT_TRUE(view && vertex && pixel);
  constexpr std::array<float, 4> kBlack = {0, 0, 0, 1};
  device_.Call<LayerOp::ClearRenderTargetView>({view, kBlack.data()});
  device_.Call<LayerOp::Flush>({0});
  EXPECT_FALSE(shared.ClearEligible());
  EXPECT_EQ(key(shared), kExpanded);
  EXPECT_EQ(key(*first), kExpanded);

  BindDrawState(view, kWidth, kHeight, vertex, pixel);
  device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
  device_.Call<LayerOp::Flush>({0});
  UnbindDrawState();
  constexpr Texel kBlackTexel = {0, 0, 0, 255};
  const auto drawn = [&](u32 x, u32 y) {
    return (2 * x + 1) * kHeight < (2 * y + 1) * kWidth ? kDrawnTexel : kBlackTexel;
  };
  const auto [wrong, where] = Differences(Mapped(*resource, 1), drawn);
  EXPECT_EQ(wrong, 0u) << "first at texel " << where;
  const Texel kUploaded = {kUploadedByte, kUploadedByte, kUploadedByte, kUploadedByte};
  EXPECT_EQ(Differences(Mapped(*resource, 0), [&](u32, u32) { return kUploaded; }).first, 0u);
  ExpectNoErrors();
}

// An array of three slices in macro tiles keeps its blocks compressed, each slice's keys in the first slice's memory,
// where the chip gives the sample count a compression kind; elsewhere an array keeps no colour metadata and lies in
// rows, with or without the option. An array takes no fast clear, so a clear of every slice writes
// their texels. A draw of one triangle into each layer of a view of the last two slices lands in those slices
// alone, each in its layer's colour; a compute shader's loads through a view of the array, a copy into an array that
// keeps no metadata, and maps of both show every slice as drawn.
TEST_P(ColorFastClears, AnArrayIsDrawnThroughAViewOfSomeSlicesReadAndCopied) {
  constexpr u32 kSlices = 3;
  Resource* resource =
      Texture(BindFlag::RenderTarget | BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm, CreateFlag::Flag9, kSlices);
  ASSERT_TRUE(resource);
  const bool keepsMetadata =
      static_cast<const HwlResource&>(*resource).HardwareWords().flags.Has(HwResourceFlag::SampleCountOption);
  const std::vector<u8> uploaded(kWidth * kHeight * sizeof(Texel), kUploadedByte);
  for (u32 slice = 0; slice < kSlices; ++slice) {
    auto& subresource = static_cast<HwlSubresource&>(resource->SubresourceAt(slice));
    EXPECT_EQ(subresource.Layout().IsTiled(), keepsMetadata) << "slice " << slice;
    EXPECT_EQ(subresource.CompressedColor() != nullptr, keepsMetadata) << "slice " << slice;
    subresource.Upload({0, 0, 0, kWidth, kHeight, 1}, uploaded.data(), kWidth * sizeof(Texel), u32(uploaded.size()),
                       false, 0);
  }
  device_.Call<LayerOp::Flush>({0});
  if (keepsMetadata) {
    const HwlCompressedColorMeta& first = *static_cast<HwlSubresource&>(resource->SubresourceAt(0)).CompressedColor();
    for (u32 slice = 1; slice < kSlices; ++slice) {
      const HwlCompressedColorMeta& meta =
          *static_cast<HwlSubresource&>(resource->SubresourceAt(slice)).CompressedColor();
      EXPECT_EQ(meta.Allocation(), first.Allocation()) << "slice " << slice;
      EXPECT_EQ(meta.GpuAddress(), first.GpuAddress() + slice * first.Layout().sliceSize) << "slice " << slice;
    }
  }
  const auto arrayView = [&](u32 firstSlice, u32 slices) {
    return View(ViewKind::RenderTarget, {resource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1,
                                         firstSlice, slices, 0, 0, 0, 0, 0, 0});
  };
  ViewObject* whole = arrayView(0, kSlices);
  ViewObject* lastSlices = arrayView(1, kSlices - 1);
  ShaderObject* vertex = MakeShader<LayerOp::CreateVertexShader>("host/layered/array_layers.vs.dxbc");
  ShaderObject* pixel = MakeShader<LayerOp::CreatePixelShader>("host/layered/array_layers.ps.dxbc");
  ASSERT_TRUE(whole && lastSlices && vertex && pixel);
  constexpr std::array<float, 4> kBlack = {0, 0, 0, 1};
  device_.Call<LayerOp::ClearRenderTargetView>({whole, kBlack.data()});
  device_.Call<LayerOp::Flush>({0});
  for (u32 slice = 0; slice < kSlices; ++slice) {
    EXPECT_FALSE(static_cast<HwlSubresource&>(resource->SubresourceAt(slice)).FastCleared()) << "slice " << slice;
  }

  BindDrawState(lastSlices, kWidth, kHeight, vertex, pixel);
  device_.Call<LayerOp::DrawInstanced>({3, kSlices - 1, 0, 0});
  device_.Call<LayerOp::Flush>({0});
  UnbindDrawState();
  // Layer n of the view is slice n + 1, drawn in (1, n, 0.5, 1).
  constexpr Texel kBlackTexel = {0, 0, 0, 255};
  const auto drawn = [&](u32 slice, u32 x, u32 y) {
    if (slice == 0 || (2 * x + 1) * kHeight >= (2 * y + 1) * kWidth) return kBlackTexel;
    return Texel{255, u8(slice == 1 ? 0 : 255), 128, 255};
  };
  const auto expectSlices = [&](Resource& array, const char* what) {
    for (u32 slice = 0; slice < kSlices; ++slice) {
      const auto [wrong, first] = Differences(Mapped(array, slice), [&](u32 x, u32 y) { return drawn(slice, x, y); });
      EXPECT_EQ(wrong, 0u) << what << ", slice " << slice << ", first at texel " << first;
    }
  };
  ExpectCornerLoads(*resource, drawn);
  Resource* copy = Texture(BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm, {}, kSlices);
  ASSERT_TRUE(copy);
  ASSERT_FALSE(copy->SubresourceAt(0).Layout().IsTiled());
  device_.Call<LayerOp::CopyResource>({copy, resource});
  expectSlices(*copy, "the copy");
  expectSlices(*resource, "the array");
  ExpectNoErrors();
}

// A volume in macro tiles keeps a clear mask over all its slices. A clear of every slice is fast and marks each slice's
// blocks cleared; a clear of some of its slices is not, and writes the whole clear into the other slices first.
TEST_P(ColorFastClears, AVolumeIsClearedFastOnlyWhole) {
  const bool ran = ForEachVolume(false, [&](Resource& resource, HwlSubresource& target) {
    const HwlClearMaskMeta& mask = *target.ClearMask();
    EXPECT_GE(mask.Allocation()->GetSize(), u64{depth_} * (mask.SliceWord() + 1) * 128) << "a mask for every slice";
    for (u32 z = 0; z < depth_; ++z) EXPECT_EQ(ClearMaskWord(target, z), kExpanded) << "slice " << z;
    ViewObject* whole = VolumeView(resource, 0, depth_);
    ViewObject* middle = VolumeView(resource, 1, 2);
    ASSERT_TRUE(whole && middle);

    ExpectSlices(resource, [](u32 z, u32, u32) { return UploadedTexel(z); });
    Clear(*middle);
    EXPECT_FALSE(target.FastCleared()) << "a clear of some slices";
    EXPECT_FALSE(target.ColorMeta()->ClearEligible());
    ExpectSlices(resource, [](u32 z, u32, u32) { return z == 1 || z == 2 ? kClearTexel : UploadedTexel(z); });
    Clear(*whole);
    EXPECT_TRUE(target.FastCleared());
    for (u32 z = 0; z < depth_; ++z) EXPECT_EQ(ClearMaskWord(target, z), kCleared) << "slice " << z;

    constexpr std::array<float, 4> kGreen = {0, 1, 0, 1};
    device_.Call<LayerOp::ClearRenderTargetView>({middle, kGreen.data()});
    device_.Call<LayerOp::Flush>({0});
    EXPECT_FALSE(target.ColorMeta()->ClearEligible());
    ExpectSlices(resource, [](u32 z, u32, u32) { return z == 1 || z == 2 ? Texel{0, 255, 0, 255} : kClearTexel; });
  });
  if (ran) ExpectNoErrors();
}

// A draw through a view of some slices of a fast-cleared volume lands in the view's first slice; binding the view
// writes the clear into the slices it views. A copy into a volume in rows, a shader's loads through a view of the
// volume, and a map show each slice as drawn.
TEST_P(ColorFastClears, AVolumeIsDrawnThroughAViewOfSomeSlicesAndCopied) {
  const bool ran = ForEachVolume(false, [&](Resource& resource, HwlSubresource& target) {
    ViewObject* whole = VolumeView(resource, 0, depth_);
    ViewObject* lastSlices = VolumeView(resource, 1, 2);
    ShaderObject* vertex = Shader<LayerOp::CreateVertexShader>("vs");
    ShaderObject* pixel = Shader<LayerOp::CreatePixelShader>("ps");
    ASSERT_TRUE(whole && lastSlices && vertex && pixel);
    Clear(*whole);
    ASSERT_TRUE(target.FastCleared());

    BindDrawState(lastSlices, kWidth, kHeight, vertex, pixel);
    device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
    device_.Call<LayerOp::Flush>({0});
    UnbindDrawState();
    for (u32 z = 0; z < depth_; ++z) {
      EXPECT_EQ(ClearMaskWord(target, z), z == 1 || z == 2 ? kExpanded : kCleared) << "slice " << z << ": bound or not";
    }
    const auto drawn = [](u32 z, u32 x, u32 y) {
      return z == 1 && (2 * x + 1) * kHeight < (2 * y + 1) * kWidth ? kDrawnTexel : kClearTexel;
    };
    ExpectCornerLoads(resource, drawn);
    Resource* copy = Volume(BindFlag::ShaderResource);
    ASSERT_TRUE(copy);
    ASSERT_EQ(static_cast<HwlSubresource&>(copy->SubresourceAt(0)).ClearMask(), nullptr);
    device_.Call<LayerOp::CopyResource>({copy, &resource});
    ExpectSlices(*copy, drawn);
    ExpectSlices(resource, drawn);
  });
  if (ran) ExpectNoErrors();
}

// A copy of a fast-cleared volume into another that keeps a clear mask brings the clear of every slice along; a copy
// of one slice into a fast-cleared volume keeps the clear of the others.
TEST_P(ColorFastClears, CopiesIntoAFastClearedVolumeKeepTheClearWhereTheyDoNotReach) {
  for (const u32 depth : kVolumeDepths) {
    SCOPED_TRACE(testing::Message() << depth << " slices");
    depth_ = depth;
    Resource* source = Volume(BindFlag::RenderTarget | BindFlag::ShaderResource);
    Resource* destination = Volume(BindFlag::RenderTarget | BindFlag::ShaderResource);
    ASSERT_TRUE(source && destination);
    if (!static_cast<HwlSubresource&>(source->SubresourceAt(0)).ClearMask())
      GTEST_SKIP() << "the chip keeps no colour metadata for volumes";
    ViewObject* whole = VolumeView(*source, 0, depth_);
    ASSERT_NE(whole, nullptr);
    Clear(*whole);
    device_.Call<LayerOp::CopyResource>({destination, source});
    device_.Call<LayerOp::Flush>({0});
    ExpectSlices(*destination, [](u32, u32, u32) { return kClearTexel; });

    Resource* rows = Volume(BindFlag::ShaderResource);
    ASSERT_TRUE(rows);
    Clear(*whole);
    const ddi::Box firstSlice{0, 0, 0, kWidth, kHeight, 1};
    CopySubresourceRegionArgs copy{source, 0, 0, 0, 1, rows, 0, &firstSlice};
    device_.Call<LayerOp::CopySubresourceRegion>({&copy});
    device_.Call<LayerOp::Flush>({0});
    ExpectSlices(*source, [](u32 z, u32, u32) { return z == 1 ? UploadedTexel(0) : kClearTexel; });
  }
  ExpectNoErrors();
}

// Each level of a volume keeps its own clear mask; only the first level has every slice of the volume, so a clear of a
// later level is not fast. Maps of each level show its clear.
TEST_P(ColorFastClears, EachLevelOfAVolumeTakesItsOwnClear) {
  for (const u32 depth : kVolumeDepths) {
    SCOPED_TRACE(testing::Message() << depth << " slices");
    depth_ = depth;
    const std::array<MipSize, 2> sizes = {MipSize{kWidth, kHeight, depth_, kWidth, kHeight, depth_},
                                          MipSize{kWidth / 2, kHeight / 2, 1, kWidth / 2, kHeight / 2, 1}};
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = ResourceDimension::Texture3D;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = BindFlag::RenderTarget | BindFlag::ShaderResource;
    request.mipLevels = 2;
    request.arraySize = request.sampleCount = 1;
    Resource* resource = CreateResource(request);
    ASSERT_TRUE(resource);
    auto& first = static_cast<HwlSubresource&>(resource->SubresourceAt(0));
    auto& second = static_cast<HwlSubresource&>(resource->SubresourceAt(1));
    if (!first.ClearMask()) GTEST_SKIP() << "the chip keeps no colour metadata for volumes";
    ViewObject* level0 = View(ViewKind::RenderTarget, {resource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture3D, 0,
                                                       1, 0, depth_, 0, 0, 0, 0, 0, 0});
    ViewObject* level1 = View(ViewKind::RenderTarget, {resource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture3D, 1,
                                                       1, 0, 1, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(level0 && level1);
    Clear(*level0);
    EXPECT_TRUE(first.FastCleared());
    constexpr std::array<float, 4> kGreen = {0, 1, 0, 1};
    device_.Call<LayerOp::ClearRenderTargetView>({level1, kGreen.data()});
    device_.Call<LayerOp::Flush>({0});
    EXPECT_FALSE(second.FastCleared());
    ExpectSlices(*resource, [](u32, u32, u32) { return kClearTexel; });
    Mapping mapping;
    device_.Call<LayerOp::MapSubresource>({resource, 1, ToUnderlying(MapType::Read), 0, &mapping});
    ASSERT_NE(mapping.data, nullptr);
    u32 wrong = 0;
    for (u32 y = 0; y < kHeight / 2; ++y) {
      for (u32 x = 0; x < kWidth / 2; ++x) {
        Texel texel;
        std::memcpy(&texel, static_cast<const std::byte*>(mapping.data) + u64{y} * mapping.rowPitch + x * sizeof(Texel),
                    sizeof(texel));
        wrong += texel != Texel{0, 255, 0, 255};
      }
    }
    device_.Call<LayerOp::UnmapSubresource>({resource, 1});
    EXPECT_EQ(wrong, 0u);
  }
  ExpectNoErrors();
}

// A volume that keeps its blocks compressed keeps keys for every slice, and a fast clear writes them all.
TEST_P(ColorFastClears, AVolumeKeepsTheKeysOfEverySlice) {
  for (const u32 depth : kVolumeDepths) {
    SCOPED_TRACE(testing::Message() << depth << " slices");
    depth_ = depth;
    Resource* resource = Volume(BindFlag::RenderTarget | BindFlag::ShaderResource, CreateFlag::Flag9);
    ASSERT_TRUE(resource);
    if (!static_cast<const HwlResource&>(*resource).HardwareWords().flags.Has(HwResourceFlag::SampleCountOption))
      GTEST_SKIP() << "the chip's settings give no compression kind to the sample count";
    auto& target = static_cast<HwlSubresource&>(resource->SubresourceAt(0));
    const HwlCompressedColorMeta* compressed = target.CompressedColor();
    ASSERT_NE(compressed, nullptr);
    EXPECT_GE(compressed->Allocation()->GetSize(), u64{depth_} * compressed->Layout().sliceSize);
    for (u32 z = 0; z < depth_; ++z) EXPECT_EQ(FirstKey(*compressed, z), kExpanded) << "slice " << z;
    ViewObject* whole = VolumeView(*resource, 0, depth_);
    ASSERT_NE(whole, nullptr);
    constexpr std::array<float, 4> kBlack = {0, 0, 0, 1};
    device_.Call<LayerOp::ClearRenderTargetView>({whole, kBlack.data()});
    device_.Call<LayerOp::Flush>({0});
    const bool fast = compressed->Enabled();
    EXPECT_EQ(target.FastCleared(), fast);
    constexpr u32 kAlphaOne = 0x40404040;
    for (u32 z = 0; z < depth_; ++z) EXPECT_EQ(FirstKey(*compressed, z), fast ? kAlphaOne : kExpanded) << "slice " << z;
    ExpectSlices(*resource, [](u32, u32, u32) { return Texel{0, 0, 0, 255}; });
  }
  ExpectNoErrors();
}

// A copy of the cleared target into a texture that keeps no metadata, and a compute shader that loads the target
// through a view, both read the colour; the samplers read no clear mask, so the view's subresource is expanded first.
TEST_P(ColorFastClears, ACopyAndAShaderReadSeeTheColour) {
  Resource* resource = nullptr;
  HwlSubresource* target = Target(resource);
  ASSERT_TRUE(target);
  Clear(*TargetView(*resource));
  ASSERT_TRUE(target->FastCleared());
  Resource* copy = Texture(BindFlag::ShaderResource);
  ASSERT_TRUE(copy);
  device_.Call<LayerOp::CopyResource>({copy, resource});
  EXPECT_EQ(Differences(Mapped(*copy), kEverywhere).first, 0u);

  Clear(*TargetView(*resource));
  ASSERT_TRUE(target->FastCleared());
  ExpectCornerLoads(*resource, [](u32, u32, u32) { return kClearTexel; });
  EXPECT_FALSE(target->FastCleared());
  EXPECT_EQ(ClearMaskWord(*target), kExpanded);
  EXPECT_EQ(Differences(Stored(*target), kEverywhere).first, 0u) << "the expansion wrote every texel";
  ExpectNoErrors();
}

// Formats whose clear the clear words cannot hold, or that keep no metadata, are cleared into their texels.
TEST_P(ColorFastClears, ARefusedFormatIsClearedIntoItsTexels) {
  struct Case {
    DxgiFormat format;
    bool keepsMetadata;
  };
  for (const Case& c : {Case{DxgiFormat::R32G32B32A32Float, false}, Case{DxgiFormat::R8G8B8A8Typeless, true}}) {
    SCOPED_TRACE(u32(c.format));
    Resource* resource = nullptr;
    HwlSubresource* target = Target(resource, c.format);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->ClearMask() != nullptr, c.keepsMetadata);
    ClearRecord record{.format = DxgiFormat::R8G8B8A8Typeless};
    if (!c.keepsMetadata) record.format = c.format;
    for (u32 channel = 0; channel < 4; ++channel) record.values[channel] = std::bit_cast<u32>(kClearColour[channel]);
    target->Clear(record);
    device_.Call<LayerOp::Flush>({0});
    EXPECT_FALSE(target->FastCleared());
    if (target->ClearMask()) {
      EXPECT_EQ(ClearMaskWord(*target), kExpanded);
    }
  }
  EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
}

// A target that takes the sample-count option keeps its blocks compressed, with keys that start as its texels, and no
// clear mask. A fast clear writes its colour into the keys; where the samplers read them, a whole clear is fast only to
// 0 or 1 in each channel. Any clear is what a shader's loads then read.
TEST_P(ColorFastClears, CompressedBlocksTakeWholeClearsOfZeroAndOne) {
  Resource* resource = nullptr;
  HwlSubresource* target = Target(resource, DxgiFormat::R8G8B8A8Unorm, CreateFlag::Flag9);
  ASSERT_TRUE(target);
  if (!static_cast<const HwlResource&>(*resource).HardwareWords().flags.Has(HwResourceFlag::SampleCountOption))
    GTEST_SKIP() << "the chip's settings give no compression kind to the sample count";
  const HwlCompressedColorMeta* compressed = target->CompressedColor();
  ASSERT_NE(compressed, nullptr);
  EXPECT_EQ(target->ClearMask(), nullptr);
  std::array<std::byte, 4> key{};
  ASSERT_TRUE(kernel_.ReadGpuMemory(compressed->GpuAddress(), key));
  EXPECT_EQ(std::bit_cast<u32>(key), kExpanded);
  ViewObject* view = TargetView(*resource);
  ASSERT_NE(view, nullptr);
  const bool restricted = compressed->Enables().Has(CompressedColorEnable::ZeroOrOneClears);
  struct Case {
    std::array<float, 4> colour;
    bool zeroOrOne;
    Texel texel;
    u32 key;  // in every byte of a fast clear's keys
  };
  constexpr u32 kAlphaOne = 0x40, kColourOne = 0x80, kFromClearWords = 0x20;
  const Case cases[] = {{{0, 0, 0, 1}, true, {0, 0, 0, 255}, kAlphaOne},
                        {{1, 1, 1, 0}, true, {255, 255, 255, 0}, kColourOne},
                        {kClearColour, false, kClearTexel, kFromClearWords}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colour[0] << ", " << c.colour[3]);
    device_.Call<LayerOp::ClearRenderTargetView>({view, c.colour.data()});
    device_.Call<LayerOp::Flush>({0});
    const bool fast = compressed->Enabled() && (c.zeroOrOne || !restricted);
    EXPECT_EQ(compressed->ClearEligible(), fast);
    ASSERT_TRUE(kernel_.ReadGpuMemory(compressed->GpuAddress(), key));
    EXPECT_EQ(std::bit_cast<u32>(key), fast ? c.key * 0x01010101u : kExpanded) << "the keys hold the clear";
    ExpectCornerLoads(*resource, [&](u32, u32, u32) { return c.texel; });
  }
  ExpectNoErrors();
}

// Each colour target gets a swizzle of its own, which the metadata's base registers carry as the target's base does:
// a second target finds its own clear mask or keys, not a word further on.
TEST_P(ColorFastClears, ATargetOfAnotherSwizzleFindsItsOwnMetadata) {
  for (const MetadataKind& kind : kMetadataKinds) {
    SCOPED_TRACE(kind.name);
    const std::optional<u32> first = DrawOverAFastClear(kind);
    const std::optional<u32> second = DrawOverAFastClear(kind);
    if (!first || !second) continue;
    EXPECT_NE(*first, *second) << "the two targets have one swizzle";
  }
  ExpectNoErrors();
}

QOR_ON_EACH_CHIP(ColorFastClears);

struct ColorFastClearsInTinyBuffers : TinyCommandBuffers, ColorFastClears {};

// The upload's rows are copied into the tiles on the CPU. The clear mask is filled by the memory mover, which fits;
// the CPU writes the clear into the texels where an expansion's drawing pass does not fit.
TEST_P(ColorFastClearsInTinyBuffers, AreExpandedForAMapAndAPartialClear) {
  Resource* resource = nullptr;
  HwlSubresource* target = Target(resource);
  ASSERT_TRUE(target);
  constexpr Texel kUploaded = {kUploadedByte, kUploadedByte, kUploadedByte, kUploadedByte};
  EXPECT_EQ(Differences(Stored(*target), [&](u32, u32) { return kUploaded; }).first, 0u) << "uploaded";
  ViewObject* view = TargetView(*resource);
  Clear(*view);
  EXPECT_EQ(Differences(Mapped(*resource), kEverywhere).first, 0u);
  Clear(*view);
  const ddi::Box corner{0, 0, 0, 8, 8, 1};
  ClearRecord record{.boxes = &corner, .format = DxgiFormat::R8G8B8A8Unorm, .boxCount = 1};
  target->Clear(record);
  device_.Call<LayerOp::Flush>({0});
  const auto cornered = [](u32 x, u32 y) { return x < 8 && y < 8 ? Texel{} : kClearTexel; };
  EXPECT_EQ(Differences(Stored(*target), cornered).first, 0u);
  ExpectNoErrors();
}

// A partial clear over a fast-cleared volume expands it first; where the expansion's drawing pass does not fit, the
// CPU writes the clear into every slice of it.
TEST_P(ColorFastClearsInTinyBuffers, WriteTheClearIntoEverySliceOfAVolume) {
  const bool ran = ForEachVolume(true, [&](Resource& resource, HwlSubresource& target) {
    const ddi::Box corner{0, 0, 1, 8, 8, 2};
    ClearRecord record{.boxes = &corner, .format = DxgiFormat::R8G8B8A8Unorm, .boxCount = 1};
    target.Clear(record);
    device_.Call<LayerOp::Flush>({0});
    ExpectSlices(resource, [](u32 z, u32 x, u32 y) { return z == 1 && x < 8 && y < 8 ? Texel{} : kClearTexel; });
  });
  if (ran) ExpectNoErrors();
}

// A draw over a fast clear has the colour block write the clear into the texels first, so an expansion that the CPU
// takes over later finds the metadata expanded and leaves what was drawn.
TEST_P(ColorFastClearsInTinyBuffers, KeepADrawOverTheClearWhenTheCpuExpandsThem) {
  for (const MetadataKind& kind : kMetadataKinds) {
    SCOPED_TRACE(kind.name);
    DrawOverAFastClear(kind);
  }
  ExpectNoErrors();
}

// A draw through a view of some slices of a fast-cleared volume has the colour block write the clear into those slices
// alone; the CPU's expansion then writes it into the others and leaves what was drawn.
TEST_P(ColorFastClearsInTinyBuffers, KeepADrawThroughSomeSlicesOfAVolume) {
  const bool ran = ForEachVolume(true, [&](Resource& resource, HwlSubresource& target) {
    ViewObject* lastSlices = VolumeView(resource, 1, 2);
    ShaderObject* vertex = Shader<LayerOp::CreateVertexShader>("vs");
    ShaderObject* pixel = Shader<LayerOp::CreatePixelShader>("ps");
    ASSERT_TRUE(lastSlices && vertex && pixel);
    BindDrawState(lastSlices, kWidth, kHeight, vertex, pixel);
    device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
    device_.Call<LayerOp::Flush>({0});
    UnbindDrawState();
    ASSERT_EQ(ClearMaskWord(target, 0), kCleared) << "the first slice was not bound";
    ExpectSlices(resource, [](u32 z, u32 x, u32 y) {
      return z == 1 && (2 * x + 1) * kHeight < (2 * y + 1) * kWidth ? kDrawnTexel : kClearTexel;
    });
  });
  if (ran) ExpectNoErrors();
}

QOR_ON_EACH_CHIP(ColorFastClearsInTinyBuffers);

}  // namespace
}  // namespace qor::host
