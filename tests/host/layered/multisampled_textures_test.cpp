// Multisampled textures through the layered client on every chip: a shader's load of one sample reads what was
// written for it, however the chip finds the sample among its fragments, and a resolve averages the samples.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/dxbc/container.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/device/core_device.h"
#include "driver/device/present.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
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
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

// Writes known samples into multisampled textures, or clears and draws into them, and checks what
// shader loads, resolves and copies make of them. Most tests go through LoadEverySample, which
// runs a compute shader over the texture and returns its 256 samples in a fixed order; resolves
// are read back by mapping the single-sampled destination. Formulas come in pairs, one for the
// samples and one for their average, so that results can be compared bit for bit. Objects are
// queued for destruction in the inherited fixture and live until the test ends. GPU work must be
// flushed before a test reads memory directly.
constexpr u32 kSize = 8, kSamples = 4;
// 8 * 8 * 4 = 256, the length of the list that LoadEverySample returns and of the buffer behind
// it.
constexpr u32 kValues = kSize * kSize * kSamples;

// Texel (3, 2) of sample 1 gets 0x2000 + 19 = 0x2013; the texel part stays below 64, so samples
// never share a value.
u32 ValueOf(u32 x, u32 y, u32 sample) { return 0x1000 * (sample + 1) + y * kSize + x; }

// Samples whose average each format holds exactly: in every channel, the samples step by a multiple of 4 from a base.
u32 UnormValueOf(u32 x, u32 y, u32 sample) {
  // Texel (3, 2) starts from 2 * 19 = 38, and its sample 1 holds 42, 46, 50 and 54 in channels 0
  // to 3, packed as 0x36322E2A. The largest channel value is 126 + 4 * 3 * 4 = 174, which fits in
  // 8 bits and so never spills into the next channel.
  u32 value = 0;
  for (u32 channel = 0; channel < 4; ++channel)
    value |= (2 * (y * kSize + x) + 4 * sample * (channel + 1)) << 8 * channel;
  return value;
}
// Samples 0 to 3 average 1.5, and 1.5 * 4 * (channel + 1) is the 6 * (channel + 1) used here. For
// texel (3, 2), channel 0 holds 38, 42, 46 and 50, whose average is 44 = 38 + 6.
u32 UnormAverageOf(u32 x, u32 y) {
  u32 value = 0;
  for (u32 channel = 0; channel < 4; ++channel) value |= (2 * (y * kSize + x) + 6 * (channel + 1)) << 8 * channel;
  return value;
}
// Texel 19 holds 19, 19.25, 19.5 and 19.75. Such quarters, their sums and their average are exact
// in a float, so the bit patterns can be compared.
u32 FloatValueOf(u32 x, u32 y, u32 sample) { return std::bit_cast<u32>(float(y * kSize + x) + 0.25f * float(sample)); }
// (0 + 0.25 + 0.5 + 0.75) / 4 = 0.375 above the texel's own number.
u32 FloatAverageOf(u32 x, u32 y) { return std::bit_cast<u32>(float(y * kSize + x) + 0.375f); }

class MultisampledTextures : public LayeredDeviceTest {
 protected:
  // `size` is kept by pointer in the request and must outlive the call. Usage, mip count and array
  // size are set here, so a request can be used again with only its other fields changed.
  Resource* Create(ResourceCreateRequest& request, const MipSize& size) {
    request.mipSizes = &size;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.mipLevels = request.arraySize = 1;
    return CreateResource(request);
  }

  // Each sample of each texel gets its own value, written where the chip's addressing puts it.
  Resource* Texture(DxgiFormat format = DxgiFormat::R32Uint, u32 (*valueOf)(u32, u32, u32) = ValueOf) {
    const MipSize size{kSize, kSize, 1, kSize, kSize, 1};
    ResourceCreateRequest request{};
    request.dimension = ResourceDimension::Texture2D;
    request.format = format;
    request.bindFlags = BindFlag::RenderTarget | BindFlag::ShaderResource;
    request.sampleCount = kSamples;
    Resource* texture = Create(request, size);
    if (!texture) return nullptr;
    const Subresource& subresource = texture->SubresourceAt(0);
    const SubresourceLayout& layout = subresource.Layout();
    const gpu::Tiling tiling(GetParam().family, GetParam().revision);
    // The values are raw 32-bit patterns and the element size is fixed at 32 bits, so only formats
    // of that size may be passed in.
    const std::optional<ElementAddresser> addresser = tiling.Addresser({.tileIndex = layout.tileIndex,
                                                                        .pitch = layout.pitch,
                                                                        .height = layout.alignedHeight,
                                                                        .bitsPerElement = 32,
                                                                        .samples = kSamples,
                                                                        .swizzle = layout.swizzles[0]});
    // An ASSERT_ cannot be used in a function that returns a value, so the failure is recorded and
    // null returned.
    EXPECT_TRUE(addresser);
    if (!addresser) return nullptr;
    auto& hwl = static_cast<HwlDevice&>(device_.Device().Core());
    for (u32 sample = 0; sample < kSamples; ++sample) {
      for (u32 y = 0; y < kSize; ++y) {
        for (u32 x = 0; x < kSize; ++x) {
          // The address counts from the subresource's start, while the fill takes an offset into
          // the whole allocation.
          const u64 offset = layout.offset + addresser->Address({x, y, 0, sample});
          EXPECT_TRUE(hwl.FillMemory(*subresource.Allocation(), u32(offset), valueOf(x, y, sample), 1));
        }
      }
    }
    return texture;
  }

  ShaderObject* Shader() { return MakeShader<LayerOp::CreateComputeShader>("host/layered/multisampled_loads.cs.dxbc"); }

  // Every sample of every texel, as the compute shader loads them through a view of the format.
  std::vector<u32> LoadEverySample(Resource& texture, DxgiFormat format) {
    // One row of 256 * 4 = 1024 bytes, made anew for each call, so no result of an earlier load
    // can be left in it.
    const MipSize size{kValues * 4, 1, 1, kValues * 4, 1, 1};
    ResourceCreateRequest request{};
    request.dimension = ResourceDimension::Buffer;
    request.bindFlags = BindFlag::UnorderedAccess;
    request.structureStride = 4;
    Resource* buffer = Create(request, size);
    // The view's format may differ from the texture's: the depth test reads a D32Float target as
    // R32Float.
    ViewObject* samples =
        View(ViewKind::ShaderResource, {&texture, format, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    // Without a buffer there is nothing to make a view of; the null then ends the function below.
    ViewObject* results =
        buffer ? View(ViewKind::RenderTarget, {buffer, DxgiFormat::Unknown, ViewDimension::Buffer, 0, 1, 0, 1, 0,
                                               kValues, ToUnderlying(ViewFlag::UnorderedAccess), 0, 0, 0})
               : nullptr;
    ShaderObject* shader = Shader();
    // An empty list differs from any expected one, so the caller's comparison fails. A caller that
    // indexes the result has to check its length first.
    if (!samples || !results || !shader) return {};
    // Also flushes and unbinds, so the buffer can be mapped straight away and the texture is free
    // for other uses.
    DispatchOneGroup(shader, samples, results);
    Mapping mapped;
    device_.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapped});
    std::vector<u32> read(kValues);
    if (mapped.data) std::memcpy(read.data(), mapped.data, sizeof(u32) * kValues);
    device_.Call<LayerOp::UnmapSubresource>({buffer, 0});
    return read;
  }
};

TEST_P(MultisampledTextures, EachSampleReadsWhatWasWrittenForIt) {
  Resource* texture = Texture();
  ASSERT_NE(texture, nullptr);
  std::vector<u32> expected;
  // The order in which the shader stores: element (y * 8 + x) * 4 + sample, so texel (3, 2) of
  // sample 1 is element 77.
  for (u32 y = 0; y < kSize; ++y) {
    for (u32 x = 0; x < kSize; ++x) {
      for (u32 sample = 0; sample < kSamples; ++sample) expected.push_back(ValueOf(x, y, sample));
    }
  }
  EXPECT_EQ(LoadEverySample(*texture, DxgiFormat::R32Uint), expected);
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device_.TakeKernelErrors(), std::vector<std::string>());
}

// A depth target keeps its hierarchical depth though shaders read its samples; each clear, to a depth that the
// metadata can hold as one value or not, is what every sample then reads.
TEST_P(MultisampledTextures, ADepthTargetThatShadersReadGivesItsClearInEverySample) {
  const MipSize size{kSize, kSize, 1, kSize, kSize, 1};
  ResourceCreateRequest request{};
  request.dimension = ResourceDimension::Texture2D;
  request.format = DxgiFormat::D32Float;
  request.bindFlags = BindFlag::DepthStencil | BindFlag::ShaderResource;
  request.sampleCount = kSamples;
  Resource* target = Create(request, size);
  ASSERT_NE(target, nullptr);
  // The hierarchical depth must exist exactly when the setting asks for it; being readable by
  // shaders must not cost the target its metadata.
  EXPECT_EQ(static_cast<const HwlSubresource&>(target->SubresourceAt(0)).HierDepth() != nullptr,
            device_.Device().Core().Settings().hierDepthEnable);
  const ViewRequest viewRequest{.resource = target,
                                .format = DxgiFormat::D32Float,
                                .dimension = ViewDimension::Texture2D,
                                .mipCount = 1,
                                .count = 1};
  CreateDepthStencilViewArgs args{{&viewRequest, 0, nullptr}};
  ASSERT_EQ(device_.Call<LayerOp::CreateDepthStencilView>({&args}), HResult::Ok);
  // Queued after the target, and so destroyed before it.
  undo_.push_back([this, view = args.view] { device_.Call<LayerOp::DestroyDepthStencilView>({view}); });
  // Neighbouring depths differ, so a clear that had no effect would leave the previous value and
  // fail. As bits they are 0x3F800000, 0 and 0x3F200000.
  for (const float depth : {1.0f, 0.0f, 0.625f}) {
    SCOPED_TRACE(depth);
    device_.Call<LayerOp::ClearDepthStencilView>({args.view, ToUnderlying(DepthStencilAspect::Depth), depth, 0});
    EXPECT_EQ(LoadEverySample(*target, DxgiFormat::R32Float), std::vector<u32>(kValues, std::bit_cast<u32>(depth)));
  }
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device_.TakeKernelErrors(), std::vector<std::string>());
}

// Each case pairs a format with the formula that fills its samples and the one that gives their
// exact average.
TEST_P(MultisampledTextures, AResolveAveragesTheSamplesOfEachTexel) {
  struct Case {
    DxgiFormat format;
    u32 (*valueOf)(u32, u32, u32);
    u32 (*averageOf)(u32, u32);
  };
  const Case cases[] = {{DxgiFormat::R8G8B8A8Unorm, UnormValueOf, UnormAverageOf},
                        {DxgiFormat::R32Float, FloatValueOf, FloatAverageOf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.format));
    Resource* samples = Texture(c.format, c.valueOf);
    const MipSize size{kSize, kSize, 1, kSize, kSize, 1};
    ResourceCreateRequest request{};
    request.dimension = ResourceDimension::Texture2D;
    request.format = c.format;
    // Without the render-target flag, and with a single sample, the destination can be mapped and
    // read texel by texel.
    request.bindFlags = BindFlag::ShaderResource;
    request.sampleCount = 1;
    Resource* resolved = Create(request, size);
    ASSERT_TRUE(samples && resolved);
    ResolveSubresourceArgs resolve{resolved, 0, samples, 0, c.format};
    device_.Call<LayerOp::ResolveSubresource>({&resolve});
    device_.Call<LayerOp::Flush>({0});
    Mapping mapped;
    device_.Call<LayerOp::MapSubresource>({resolved, 0, ToUnderlying(MapType::Read), 0, &mapped});
    ASSERT_NE(mapped.data, nullptr);
    std::vector<u32> read, expected;
    for (u32 y = 0; y < kSize; ++y) {
      for (u32 x = 0; x < kSize; ++x) {
        u32 texel = 0;
        // Rows are stepped by the mapping's own pitch, which may be larger than the 8 * 4 = 32
        // bytes that a row's texels take.
        std::memcpy(&texel, static_cast<const std::byte*>(mapped.data) + y * mapped.rowPitch + 4 * x, sizeof(texel));
        read.push_back(texel);
        expected.push_back(c.averageOf(x, y));
      }
    }
    device_.Call<LayerOp::UnmapSubresource>({resolved, 0});
    EXPECT_EQ(read, expected);
  }
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device_.TakeKernelErrors(), std::vector<std::string>());
}

// The settings ask for the colour hardware's resolve, which needs a destination that may keep metadata: one in rows
// is resolved by a shader. Another format goes through the fragment mask, and depth by its own path.
TEST_P(MultisampledTextures, AResolveTakesThePathThatTheLayoutsAllow) {
  // Gives the first subresource of a new 8 by 8 texture, or null. The texture itself stays queued
  // in the fixture, so the pointer holds until the test ends.
  const auto resource = [&](DxgiFormat format, Flags<BindFlag> bind, u32 samples) {
    const MipSize size{kSize, kSize, 1, kSize, kSize, 1};
    ResourceCreateRequest request{};
    request.dimension = ResourceDimension::Texture2D;
    request.format = format;
    request.bindFlags = bind;
    request.sampleCount = samples;
    Resource* created = Create(request, size);
    return created ? &created->SubresourceAt(0) : nullptr;
  };
  constexpr Flags<BindFlag> kTarget = BindFlag::RenderTarget | BindFlag::ShaderResource;
  Subresource* colour = resource(DxgiFormat::R8G8B8A8Unorm, kTarget, kSamples);
  Subresource* plain = resource(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource, 1);
  Subresource* other = resource(DxgiFormat::R16G16Float, BindFlag::ShaderResource, 1);
  Subresource* depth = resource(DxgiFormat::D32Float, BindFlag::DepthStencil, kSamples);
  Subresource* depthTarget = resource(DxgiFormat::D32Float, BindFlag::DepthStencil, 1);
  ASSERT_TRUE(colour && plain && other && depth && depthTarget);
  const auto& client = static_cast<const HwlBlitClient&>(*device_.Device().Core().Blits());
  // Only asks which way would be taken; no resolve is recorded. The format is always the
  // destination's, which is how the second case below comes to differ from its source.
  const auto kindOf = [&](Subresource* to, Subresource* from) {
    return client.ChooseResolveKind({.destination = to, .source = from, .format = to->Layout().format}).kind;
  };
  EXPECT_EQ(kindOf(plain, colour), DriverResolveMode::Shader);
  EXPECT_EQ(kindOf(other, colour), DriverResolveMode::FragmentMask);
  EXPECT_EQ(kindOf(depthTarget, depth), DriverResolveMode::DepthStencil);
}

// A target of several samples keeps a clear mask, which starts with no block cleared, and a fragment mask, which
// starts with every sample in the first fragment. A whole clear goes into the clear mask; a triangle drawn over it
// covers the samples below the diagonal, and every other sample keeps the clear. A shader's loads, a resolve and
// copies into a target of its own layout and into one in rows then see those samples.
TEST_P(MultisampledTextures, ATargetDrawnOverAFastClearIsLoadedResolvedAndCopiedAsDrawn) {
  constexpr float kCleared = 0.25f, kDrawn = 1.0f;  // the pixel shader writes 1 into the red channel
  // The old contents make a missed clear or draw visible: texel 19 starts with 19 to 19.75,
  // neither the cleared 0.25 nor the drawn 1.
  Resource* texture = Texture(DxgiFormat::R32Float, FloatValueOf);
  ASSERT_NE(texture, nullptr);
  auto& target = static_cast<HwlSubresource&>(texture->SubresourceAt(0));
  // One setting decides on both masks, so they are expected to be present or absent together.
  const bool keepsMetadata = device_.Device().Core().Settings().fragmentMaskEnable;
  ASSERT_EQ(target.FragmentMask() != nullptr, keepsMetadata);
  ASSERT_EQ(target.ClearMask() != nullptr, keepsMetadata);
  // Reads the metadata from GPU memory without going through the device, so it sees only work that
  // has been flushed.
  const auto firstWord = [&](const HwlSubresourceMeta* meta) {
    std::array<std::byte, 4> word{};
    EXPECT_TRUE(kernel_.ReadGpuMemory(meta->GpuAddress(), word));
    return std::bit_cast<u32>(word);
  };
  if (keepsMetadata) {
    // These are the starting values, and have to be read before the clear below changes them.
    EXPECT_EQ(firstWord(target.ClearMask()), 0xCCCCCCCCu);
    EXPECT_EQ(firstWord(target.FragmentMask()), 0u);
  }

  ViewObject* view = View(ViewKind::RenderTarget,
                          {texture, DxgiFormat::R32Float, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
  ShaderObject* vertex = MakeShader<LayerOp::CreateVertexShader>("host/layered/color_target_passes.vs.dxbc");
  ShaderObject* pixel = MakeShader<LayerOp::CreatePixelShader>("host/layered/color_target_passes.ps.dxbc");
  ASSERT_TRUE(view && vertex && pixel);
  const std::array<float, 4> colour = {kCleared, 0, 0, 1};
  device_.Call<LayerOp::ClearRenderTargetView>({view, colour.data()});
  // The clear has to run before the mask is read back.
  device_.Call<LayerOp::Flush>({0});
  // Where the samplers read the target compressed, its clear mask takes no clear.
  const bool fast = keepsMetadata && !target.ShaderReadable();
  EXPECT_EQ(target.FastCleared(), fast);
  if (keepsMetadata) {
    // A fast clear turns the first word to 0. A clear that goes to the texels themselves must
    // leave the mask at its starting value.
    EXPECT_EQ(firstWord(target.ClearMask()), fast ? 0u : 0xCCCCCCCCu);
  }
  BindDrawState(view, kSize, kSize, vertex, pixel);
  device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
  device_.Call<LayerOp::Flush>({0});
  // The texture is about to be read as a shader resource, and must not still be bound as the
  // render target.
  UnbindDrawState();

  // Below the diagonal every sample is drawn, above it none; on it, the samples that lie below it.
  const std::vector<u32> loaded = LoadEverySample(*texture, DxgiFormat::R32Float);
  // The loops below index the list, and LoadEverySample returns an empty one when it could not
  // make its objects.
  ASSERT_EQ(loaded.size(), kValues);
  const u32 cleared = std::bit_cast<u32>(kCleared), drawn = std::bit_cast<u32>(kDrawn);
  for (u32 y = 0; y < kSize; ++y) {
    for (u32 x = 0; x < kSize; ++x) {
      for (u32 sample = 0; sample < kSamples; ++sample) {
        const u32 value = loaded[(y * kSize + x) * kSamples + sample];
        // Which samples of a diagonal texel are covered depends on their positions, so either
        // value passes here. Elsewhere the answer is fixed: (2, 3) is drawn and (3, 2) keeps the
        // clear.
        if (x == y) {
          EXPECT_TRUE(value == cleared || value == drawn) << x << ", " << y << ", sample " << sample;
        } else {
          EXPECT_EQ(value, x < y ? drawn : cleared) << x << ", " << y << ", sample " << sample;
        }
      }
    }
  }

  const MipSize size{kSize, kSize, 1, kSize, kSize, 1};
  ResourceCreateRequest request{};
  request.dimension = ResourceDimension::Texture2D;
  request.format = DxgiFormat::R32Float;
  request.bindFlags = BindFlag::ShaderResource;
  request.sampleCount = 1;
  Resource* resolved = Create(request, size);
  ASSERT_NE(resolved, nullptr);
  ResolveSubresourceArgs resolve{resolved, 0, texture, 0, DxgiFormat::R32Float};
  device_.Call<LayerOp::ResolveSubresource>({&resolve});
  device_.Call<LayerOp::Flush>({0});
  Mapping mapped;
  device_.Call<LayerOp::MapSubresource>({resolved, 0, ToUnderlying(MapType::Read), 0, &mapped});
  ASSERT_NE(mapped.data, nullptr);
  for (u32 y = 0; y < kSize; ++y) {
    for (u32 x = 0; x < kSize; ++x) {
      // The expected average comes from the samples just loaded, since the diagonal's mix is not
      // known beforehand. Two drawn and two cleared samples would give (2 + 0.5) / 4 = 0.625, and
      // such sums are exact, so equality can be demanded.
      float sum = 0;
      for (u32 sample = 0; sample < kSamples; ++sample)
        sum += std::bit_cast<float>(loaded[(y * kSize + x) * kSamples + sample]);
      float texel = 0;
      std::memcpy(&texel, static_cast<const std::byte*>(mapped.data) + y * mapped.rowPitch + 4 * x, sizeof(texel));
      EXPECT_EQ(texel, sum / kSamples) << x << ", " << y;
    }
  }
  device_.Call<LayerOp::UnmapSubresource>({resolved, 0});

  // The second entry is wrapped in Flags so that both have one type, which the braced list needs.
  for (const Flags<BindFlag> binds :
       {BindFlag::RenderTarget | BindFlag::ShaderResource, Flags(BindFlag::ShaderResource)}) {
    request.bindFlags = binds;
    // The request still describes the single-sampled resolve target, and a copy needs the source's
    // sample count.
    request.sampleCount = kSamples;
    Resource* copy = Create(request, size);
    ASSERT_NE(copy, nullptr);
    // No flush is needed here: the copy is recorded ahead of the dispatch in LoadEverySample,
    // whose flush sends both.
    device_.Call<LayerOp::CopyResource>({copy, texture});
    // Compared with the loaded samples, so the diagonal must come across sample for sample too.
    EXPECT_EQ(LoadEverySample(*copy, DxgiFormat::R32Float), loaded) << "bind flags " << binds.Bits();
  }
  // Clears, draws, resolves and copies give the test no result to check, so a call that was
  // refused is noticed here.
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(device_.TakeKernelErrors(), std::vector<std::string>());
}

// TEST_P only defines the tests; they run once for each chip profile supplied here, which they
// read through GetParam().
QOR_ON_EACH_CHIP(MultisampledTextures);

}  // namespace
}  // namespace qor::host
