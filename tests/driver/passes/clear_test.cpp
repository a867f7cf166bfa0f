/*
 * Checks clears of colour targets, depth-stencil targets and unordered access views, and the
 * pipelines and metadata behind them. Tests of contents create a resource, run recorded clears on
 * a queue, paint the same rectangles into a copy on the CPU and compare it with what is read back.
 * The Check methods of the fixture hold that sequence, so that tests can repeat it under other
 * settings, which they set before the target is created. Other tests look at masks, compression
 * keys, stored clear values, packets or the chosen mode, because pixels alone do not tell which
 * way a clear went.
 */
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/passes/clear/fast_clear.h"
#include "driver/d3d12/passes/metadata.h"
#include "driver/d3d12/passes/pass_context.h"
#include "driver/d3d12/queue/hwl_queue.h"
#include "driver/d3d12/resource/heap.h"
#include "tests/driver/passes/pass_fixture.h"
#include "tests/support/packet_decoder.h"

namespace qor::test {
namespace {

using ddi::DepthStencilPlane;
using ddi::ResourceDimension;
using ddi::ResourceFlag;
using ddi::ResourceState;
using enum DxgiFormat;
using Rects = std::vector<ddi::Rect>;

// Does on the CPU what a clear should do: an empty list of rectangles means the whole texture, and
// rectangles are cut to its edges. The value must be at least elementBytes wide, since that many
// bytes are copied from it for each texel.
template <typename T>
void Paint(Texels& texels, T value, const Rects& rects = {}) {
  // 9999 is larger than the sides of the textures painted here, and the clamps below cut it down.
  // The conditional yields a temporary vector, which the range-based for keeps alive through the
  // loop.
  for (const ddi::Rect& rect : rects.empty() ? Rects{{0, 0, 9999, 9999}} : rects) {
    for (i32 y = std::max(rect.top, 0); y < std::min<i32>(rect.bottom, texels.height); ++y) {
      for (i32 x = std::max(rect.left, 0); x < std::min<i32>(rect.right, texels.width); ++x) {
        for (u32 z = 0; z < texels.depth; ++z) std::memcpy(texels.At(x, y, z), &value, texels.elementBytes);
      }
    }
  }
}

// One rectangle inside, one that reaches past the left and bottom edges, and one of a single
// texel. In a target of 40 by 18 the second covers x 0 to 1 and y 5 to 17; in a texture one texel
// high only the third meets anything.
const Rects kRects = {{3, 2, 17, 9}, {-4, 5, 2, 400}, {30, 0, 31, 1}};

// The helpers share the fixture's device and the descriptors kept at its end. Each Check method
// creates its own targets, so it can be called again after a setting has changed.
class Clears : public PassTest {
 protected:
  // Three slices of a colour target, under the compression whose keys may hold their colour themselves.
  ddi::ResourceDesc CompressedSlices() {
    SetSetting(&DdiSettings::colorCompressionKinds, "3");
    ddi::ResourceDesc desc = host::Texture2DDesc(B8G8R8A8Unorm, 264, 136, ResourceFlag::RenderTarget);
    desc.depthOrArraySize = 3;
    return desc;
  }

  // The type of the description is deduced from the create function alone: type_identity_t keeps
  // the second parameter out of the deduction, which lets callers pass a braced list.
  template <typename Desc>
  ddi::CpuDescriptor View(void (*ddi::DeviceFuncs::*create)(ddi::HDevice, const Desc*, ddi::CpuDescriptor),
                          const std::type_identity_t<Desc>& desc) {
    // The new array is zeroed before the driver writes its view into it. Its address is the
    // descriptor's handle, so the storage may not move while a test uses the view.
    const ddi::CpuDescriptor descriptor{descriptors_.emplace_back().data()};
    Device().Call(create, &desc, descriptor);
    return descriptor;
  }
  // The range reads first level, level count, first slice, slice count: {0, 1, 1, 1} is the second
  // slice of the first level.
  ddi::CpuDescriptor Target(ddi::HResource texture, DxgiFormat format, ddi::TextureRange range = {0, 1, 0, 1}) {
    return View(&ddi::DeviceFuncs::createRenderTargetView, {texture, format, ResourceDimension::Texture2D, {}, range});
  }
  // Without rectangles the count is 0, and the clear covers the whole view.
  static void Clear(host::CommandList& list, ddi::CpuDescriptor view, std::array<float, 4> color,
                    const Rects& rects = {}) {
    list.Call(&Funcs::clearRenderTargetView, view, color.data(), u32(rects.size()), rects.data());
  }

  // Clears all slices to one colour and the last slice to another, then reads the result through a
  // copy. The sample counts above one take a further step, a resolve of the copy's last slice,
  // since the comparison is made on single-sampled texels.
  void CheckColorTargets(u32 width = 40, u32 height = 18) {
    for (const auto& [slices, samples] : {std::pair{1, 1u}, {3, 1}, {1, 4}, {2, 2}, {2, 8}}) {
      SCOPED_TRACE(testing::Message() << slices << " slices of " << samples << " samples");
      ddi::ResourceDesc desc = host::Texture2DDesc(B8G8R8A8Unorm, width, height, ResourceFlag::RenderTarget);
      // Created before the description gets its slices and samples, so it stays a texture of one
      // slice and one sample, as the destination of a resolve has to be.
      host::Resource& resolved = Create(desc);
      desc.depthOrArraySize = u16(slices);
      desc.samples.count = samples;
      host::Resource &target = Create(desc), &copy = Create(desc);
      const u32 last = slices - 1;
      for (const Rects& rects : {Rects{}, kRects}) {
        Run(QueueType::Direct, [&](host::CommandList& list) {
          Clear(list, Target(target, desc.format, {0, 1, 0, last + 1}), {1, 1, 1, 0});
          Clear(list, Target(target, desc.format, {0, 1, last, 1}), {1, 0.5, 0, 1}, rects);
          list.Transition(target, ResourceState::RenderTarget, ResourceState::CopySource);
          list.Call(&Funcs::copyResource, copy, target);
          // Leaves only the recording function: a single-sampled copy is compared directly and
          // needs no resolve.
          if (samples == 1) return;
          list.Call(&Funcs::resolveSubresource, resolved, 0, copy, last, desc.format);
          list.Transition(resolved, ResourceState::ResolveDest, ResourceState::CopySource);
        });
        Texels expected{desc.format, 4, width, height};
        // {1, 1, 1, 0} in B8G8R8A8 is 0x00FFFFFF, with blue in the lowest byte and alpha in the
        // highest.
        Paint(expected, 0x00FFFFFF);
        // The middle one of three slices must still hold the first colour, which shows that the
        // clear of the last slice did not spread. It is compared before the second colour is
        // painted into the expectation.
        EXPECT_TRUE(slices != 3 || Holds(QueueType::Copy, InTexture(copy, 1), expected));
        // {1, 0.5, 0, 1} gives alpha 0xFF, red 0xFF, green 0x80 (127.5 rounded up) and blue 0. It
        // goes over the first colour, so texels outside the rectangles keep that one.
        Paint(expected, 0xFFFF8000, rects);
        EXPECT_TRUE(Holds(QueueType::Copy, samples == 1 ? InTexture(copy, last) : InTexture(resolved), expected));
      }
    }
  }

  // An integer target takes the clear's values as integers.
  void CheckIntegerColorTargets() {
    struct Case {
      DxgiFormat format;
      std::array<float, 4> color;
      u32 elementBytes;
      u64 element;
    };
    // The first component lies in the lowest bits. In 16 bits -3 is 0xFFFD and 300 is 0x012C; in 8
    // bits 200 is 0xC8, which with 7 below it gives the 0xC807 of the second case.
    const Case cases[] = {{R16G16B16A16Sint, {-3, 300, 0, 1}, 8, 0x0001'0000'012C'FFFD},
                          {R8G8B8A8Uint, {7, 200, 0, 1}, 4, 0x0100'C807}};
    for (const auto& [format, color, elementBytes, element] : cases) {
      SCOPED_TRACE(u32(format));
      host::Resource& target = Create(host::Texture2DDesc(format, 40, 18, ResourceFlag::RenderTarget));
      Run(QueueType::Direct, [&](host::CommandList& list) {
        Clear(list, Target(target, format), color);
        list.Transition(target, ResourceState::RenderTarget, ResourceState::CopySource);
      });
      Texels expected{format, elementBytes, 40, 18};
      // The painted type has to match the element's size, because Paint copies elementBytes bytes
      // from the value it is given.
      elementBytes == 8 ? Paint(expected, element) : Paint(expected, u32(element));
      EXPECT_TRUE(Holds(QueueType::Copy, InTexture(target, 0), expected));
    }
  }

  // Clears both slices through one view and compares the second, so a clear that stops after the
  // first slice is noticed. The expected planes live outside the lambda and carry over from one
  // clear to the next, as the target's contents do.
  void CheckDepthTargets(u32 width = 72, u32 height = 40, DxgiFormat format = D32FloatS8X24Uint) {
    ddi::ResourceDesc desc = host::Texture2DDesc(format, width, height, ResourceFlag::DepthStencil);
    desc.depthOrArraySize = 2;
    host::Resource& target = Create(desc);
    const ddi::CpuDescriptor view =
        View(&ddi::DeviceFuncs::createDepthStencilView, {.resource = target,
                                                         .format = desc.format,
                                                         .dimension = ResourceDimension::Texture2D,
                                                         .texture = {0, 1, 0, 2}});
    const bool isUnorm16 = format == D16Unorm, isUnorm24 = format == D24UnormS8Uint;
    const bool hasStencil = format == D32FloatS8X24Uint || isUnorm24;
    // The 24-bit format is compared in four-byte elements as well; what is painted for it is the
    // integer, not the float.
    Texels depth{isUnorm16 ? R16Unorm : R32Float, isUnorm16 ? 2u : 4u, width, height};
    Texels stencil{R8Uint, 1, width, height};
    const auto clear = [&](Flags<DepthStencilPlane> planes, float z, u8 s, const Rects& rects = {}) {
      Run(QueueType::Direct, [&](host::CommandList& list) {
        list.Call(&Funcs::clearDepthStencilView, view, planes, z, s, u32(rects.size()), rects.data());
        list.Transition(target, ResourceState::DepthWrite, ResourceState::CopySource);
      });
      if (planes.Has(DepthStencilPlane::Depth) && isUnorm16) Paint(depth, u16(z * 65535 + 0.5f), rects);
      // The sum is made in double: 16777215.5 does not fit the 24 significant bits of a float and
      // would round to 16777216, one more than the plane can hold. A depth of 1 thus gives
      // 0xFFFFFF.
      if (planes.Has(DepthStencilPlane::Depth) && isUnorm24) Paint(depth, u32(double{z} * 16777215 + 0.5), rects);
      if (planes.Has(DepthStencilPlane::Depth) && !isUnorm16 && !isUnorm24) Paint(depth, z, rects);
      if (planes.Has(DepthStencilPlane::Stencil)) Paint(stencil, s, rects);
      // The copy engine has no path for the 24-bit depth planes.
      const QueueType reader = isUnorm24 ? QueueType::Direct : QueueType::Copy;
      // Subresources count the slices of the depth plane first, then those of the stencil plane.
      // With one level and two slices, 1 is the depth of the second slice and 3 its stencil.
      EXPECT_TRUE(Holds(reader, InTexture(target, 1), depth)) << z;
      EXPECT_TRUE(!hasStencil || Holds(reader, InTexture(target, 3), stencil)) << z;
    };
    clear(DepthStencilPlane::Depth | DepthStencilPlane::Stencil, 1, 0);
    // The depth of 0.125 here and the stencil of 8 in the next clear belong to planes that are not
    // named, so neither value may turn up in the target.
    clear(DepthStencilPlane::Stencil, 0.125, 7);
    clear(DepthStencilPlane::Depth, 0.25, 8);
    clear(DepthStencilPlane::Depth | DepthStencilPlane::Stencil, 0.5, 9, kRects);
  }

 private:
  // A deque, because growth at its end leaves the existing elements where they are, and the views
  // handed out point into them.
  std::deque<std::array<u64, 18>> descriptors_;
};
QOR_ON_EACH_CHIP(Clears);

// Equal pointers show that a second request finds the first pipeline. Changing only the sample
// count, or only the format, must lead to another one.
TEST_P(Clears, APassPipelineIsMadeOnceForEachPassSampleCountAndFormat) {
  InternalPassContext& passes = DeviceOf(Device().Handle()).Passes(0);
  const ViewFormat rgba = ViewFormatOf(R8G8B8A8Unorm);
  const HwlZuGfxPso* first = passes.GetGraphicsPipeline(GraphicsPass::ClearColor, 1, rgba);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(passes.GetGraphicsPipeline(GraphicsPass::ClearColor, 1, rgba), first);
  EXPECT_NE(passes.GetGraphicsPipeline(GraphicsPass::ClearColor, 4, rgba), first);
  EXPECT_NE(passes.GetGraphicsPipeline(GraphicsPass::ClearColor, 1, ViewFormatOf(R32G32B32A32Float)), first);
  EXPECT_EQ(passes.GetComputePipeline(PassProgram::ClearBuffer), passes.GetComputePipeline(PassProgram::ClearBuffer));
}

TEST_P(Clears, NewMetadataSaysThatNothingIsCleared) {
  const HwlZuResource& target =
      *HwlResourceOf(Create(host::Texture2DDesc(R8G8B8A8Unorm, 256, 256, ResourceFlag::RenderTarget)));
  const MetadataRegion& mask = target.Mip(0).clearMask;
  ASSERT_TRUE(target.Has(LayoutFlag::ClearMask));
  // Nothing has been recorded for the target yet, so the ones read here were put there when it was
  // created.
  EXPECT_THAT(Read(target.MetadataAddress(mask), mask.size / 4), testing::Each(~0u));
}

TEST_P(Clears, BufferViewsOfEachKind) {
  // A view counts in elements, the expectation in bytes: 3 and 70 elements of two bytes are bytes
  // 6 to 145, and 2 and 100 structures of 12 bytes start at byte 24 and cover 1200. Raw and
  // structured views repeat the first value in each 32-bit word; R8G8 takes the low byte of the
  // first two.
  const struct {
    DxgiFormat format;
    ddi::BufferRange range;
    u32 firstByte, byteCount;
    Bytes element;
  } cases[] = {{R8G8Uint, {3, 70}, 6, 140, {0x78, 2}},
               {R8Uint, {5, 33}, 5, 33, {0x78}},
               {R32Typeless, {4, 65, 0, ddi::BufferViewFlag::Raw}, 16, 260, {0x78, 0x56, 0x34, 0x12}},
               {Unknown, {2, 100, 12}, 24, 1200, {0x78, 0x56, 0x34, 0x12}}};
  for (const auto& [format, range, firstByte, byteCount, element] : cases) {
    // Noise instead of zeros, so that a write before or after the view's range shows up in the
    // comparison of the whole buffer.
    Bytes expected = Noise(2048);
    host::Resource& buffer = Buffer(expected);
    const auto view =
        View(&ddi::DeviceFuncs::createUnorderedAccessView, {buffer, format, ResourceDimension::Buffer, range});
    const u32 values[] = {0x12345678, 2, 3, 4};
    Run(QueueType::Compute,
        [&](host::CommandList& list) { list.Call(&Funcs::clearUavUint, {}, view, buffer, values, 0, nullptr); });
    // The pattern starts at the view's first byte, not at the buffer's, which matters where the
    // offset is no multiple of the element.
    for (u32 i = 0; i < byteCount; ++i) expected[firstByte + i] = element[i % element.size()];
    EXPECT_TRUE(Same(buffer.Read(), expected)) << "format " << u32(format);
  }
}

TEST_P(Clears, RectanglesOfALevelOfATextureView) {
  for (auto dimension : {ResourceDimension::Texture1D, ResourceDimension::Texture2D, ResourceDimension::Texture3D}) {
    const bool isVolume = dimension == ResourceDimension::Texture3D, isLine = dimension == ResourceDimension::Texture1D;
    ddi::ResourceDesc desc = host::Texture2DDesc(R16G16Float, 70, isLine ? 1 : 24);
    desc.dimension = dimension;
    desc.depthOrArraySize = 4;
    desc.mipLevels = 2;
    host::Resource& texture = Create(desc);
    // With two levels to a slice, 5 is level 1 of slice 2, the second of the two slices that the
    // view names. A volume has no array slices, so its level 1 is subresource 1.
    const ddi::CopyLocation level = InTexture(texture, isVolume ? 1 : 5);
    // Level 1 of 70 by 24 is 35 by 12, and the volume's four depth slices become two, both of
    // which the view covers.
    Texels expected{desc.format, 4, 35, isLine ? 1u : 12, isVolume ? 2u : 1};
    expected.bytes = Noise(expected.bytes.size());
    Upload(QueueType::Copy, level, expected);
    const auto view = View(&ddi::DeviceFuncs::createUnorderedAccessView,
                           {texture, desc.format, dimension, {}, {1, 1, isVolume ? 0u : 1, 2}});
    const float values[] = {1, -2, 0, 0};
    Run(QueueType::Direct, [&](host::CommandList& list) {
      list.Call(&Funcs::clearUavFloat, {}, view, texture, values, u32(kRects.size()), kRects.data());
    });
    // As half floats 1 is 0x3C00 and -2 is 0xC000, with red in the low half of the element.
    Paint(expected, 0xC0003C00, kRects);
    EXPECT_TRUE(Holds(QueueType::Copy, level, expected)) << "dimension " << u32(dimension);
  }
}

// Programs clear the first level of a texture in the standard swizzle in its own order, also where draws would clear
// other textures.
TEST_P(Clears, RectanglesOfATextureInTheStandardSwizzle) {
  SetSetting(&DdiSettings::clearThroughDraws, "1");
  for (auto dimension : {ResourceDimension::Texture2D, ResourceDimension::Texture3D}) {
    const bool isVolume = dimension == ResourceDimension::Texture3D;
    ddi::ResourceDesc desc =
        host::Texture2DDesc(R16G16Float, 150, 40, ResourceFlag::CrossAdapter | ResourceFlag::RenderTarget);
    desc.dimension = dimension;
    desc.depthOrArraySize = isVolume ? 20 : 3;
    desc.layout = ddi::TextureLayout::Tile64KStandardSwizzle;
    host::Resource& texture = Create(desc);
    ASSERT_TRUE(HwlResourceOf(texture)->Has(LayoutFlag::StandardSwizzle));
    // A volume is one subresource with 20 depth slices, an array three subresources with one each,
    // so the expectation is split in the same way.
    std::vector<Texels> slices(isVolume ? 1 : 3, Texels{desc.format, 4, 150, 40, isVolume ? 20u : 1});
    for (u32 slice = 0; Texels & texels : slices) {
      texels.bytes = Noise(texels.bytes.size());
      Upload(QueueType::Direct, InTexture(texture, slice++), texels);
    }
    const float values[] = {1, -2, 0, 0};
    // The last rectangle crosses x = 128, where a new 64 KB tile begins for elements of four
    // bytes, so addresses have to be right on both sides of the seam.
    const Rects rects = {{3, 2, 17, 9}, {-4, 5, 2, 400}, {120, 0, 140, 40}};
    const ddi::CpuDescriptor view =
        View(&ddi::DeviceFuncs::createUnorderedAccessView,
             {texture, desc.format, dimension, {}, {0, 1, isVolume ? 0u : 1, isVolume ? 20u : 2}});
    Run(QueueType::Direct, [&](host::CommandList& list) {
      list.Call(&Funcs::clearUavFloat, {}, view, texture, values, u32(rects.size()), rects.data());
    });
    // The view of the array starts at slice 1: slice 0 must keep its noise until the render target
    // clear below.
    for (u32 slice = isVolume ? 0 : 1; slice < slices.size(); ++slice) Paint(slices[slice], 0xC0003C00, rects);
    if (!isVolume) {
      Run(QueueType::Direct, [&](host::CommandList& list) {
        // The same texture is cleared as a render target too, on the slice that the view left out;
        // 0.5 and 2 are the half floats 0x3800 and 0x4000.
        Clear(list, Target(texture, desc.format, {0, 1, 0, 1}), {0.5, 2, 0, 0}, {{100, 10, 130, 30}});
        list.Transition(texture, ResourceState::RenderTarget, ResourceState::CopySource);
      });
      Paint(slices[0], 0x40003800, {{100, 10, 130, 30}});
    }
    for (u32 slice = 0; slice < slices.size(); ++slice) {
      EXPECT_TRUE(Holds(QueueType::Direct, InTexture(texture, slice), slices[slice]))
          << "dimension " << u32(dimension) << ", slice " << slice;
    }
  }
}

// Two pixels that share their red and blue are one element, in the standard swizzle as in other layouts: a rectangle
// clears the pairs that it meets.
TEST_P(Clears, RectanglesOfATextureOfPixelPairs) {
  for (const DxgiFormat format : {R8G8B8G8Unorm, G8R8G8B8Unorm}) {
    for (const bool swizzled : {false, true}) {
      SCOPED_TRACE(testing::Message() << u32(format) << (swizzled ? " in the standard swizzle" : ""));
      ddi::ResourceDesc desc = host::Texture2DDesc(format, 150, 40);
      if (swizzled) {
        desc.layout = ddi::TextureLayout::Tile64KStandardSwizzle;
        desc.flags = ResourceFlag::CrossAdapter;
      }
      host::Resource& texture = Create(desc);
      ASSERT_EQ(HwlResourceOf(texture)->Has(LayoutFlag::StandardSwizzle), swizzled);
      Texels expected{format, 2, 150, 40};
      expected.bytes = Noise(expected.bytes.size());
      Upload(QueueType::Direct, InTexture(texture, 0), expected);
      const float values[] = {1, 0.5, 0, 0.5};
      // The third rectangle starts and ends in the middle of a pair: x 31 to 32 grows to 30 to 33.
      const Rects rects = {{4, 2, 18, 9}, {-4, 5, 2, 400}, {31, 3, 33, 5}, {120, 0, 150, 40}};
      const ddi::CpuDescriptor view = View(&ddi::DeviceFuncs::createUnorderedAccessView,
                                           {texture, format, ResourceDimension::Texture2D, {}, {0, 1, 0, 1}});
      Run(QueueType::Direct, [&](host::CommandList& list) {
        list.Call(&Funcs::clearUavFloat, {}, view, texture, values, u32(rects.size()), rects.data());
      });
      // The four components in order: red 0xFF and green 0x80 in the first pixel, blue 0 and alpha 0x80 in the second.
      const u16 even = 0x80FF, odd = 0x8000;
      for (ddi::Rect pairs : rects) {
        // The left edge goes down to an even column, also when it is negative, and an odd right
        // edge goes up by one.
        pairs.left &= ~1;
        pairs.right += pairs.right % 2;
        for (i32 x = std::max(pairs.left, 0); x < std::min(pairs.right, 150); ++x) {
          // Painted column by column, since the two pixels of a pair hold different components and
          // the value depends on whether x is even.
          Paint(expected, x % 2 == 0 ? even : odd, {{x, pairs.top, x + 1, pairs.bottom}});
        }
      }
      EXPECT_TRUE(Holds(QueueType::Direct, InTexture(texture, 0), expected));
    }
  }
}

TEST_P(Clears, ColorTargets) {
  CheckColorTargets();
  CheckIntegerColorTargets();
}

TEST_P(Clears, ColorTargetsWithCompression) {
  SetSetting(&DdiSettings::colorCompressionKinds, "3");
  // Has the size and format of the check below, to make sure first that such a target is
  // compressed on this chip. Where it is not, the test ends with that answer.
  const ddi::HResource large = Create(host::Texture2DDesc(B8G8R8A8Unorm, 264, 136, ResourceFlag::RenderTarget));
  ASSERT_EQ(HwlResourceOf(large)->Has(LayoutFlag::Compression), GetParam().family >= 130);
  if (GetParam().family >= 130) CheckColorTargets(264, 136);
}

// The slices of a level share one clear value: a clear of some of them rewrites only compression keys that hold their
// colour themselves, and leaves the value on which the other slices' keys rely. Only a level that samplers read
// through its keys has keys of their own; those of another level refer to the clear registers, and a clear of some
// of its slices is drawn.
class SomeSlices : public Clears {
 protected:
  // Clears all three slices to one colour and then the second to zeros, and follows both in the
  // metadata and in the texels. If the second clear changed the shared clear value, slices 0 and 2
  // would come out in the wrong colour.
  void Check(bool readable, const ClearColor& whole, u32 wholeTexel) {
    constexpr u32 kColorKind = 8;
    SetSetting(&DdiSettings::readableMetadataKinds, readable ? std::to_string(kColorKind) : "0");
    const ddi::ResourceDesc desc = CompressedSlices();
    host::Resource& target = Create(desc);
    const HwlZuResource& resource = *HwlResourceOf(target);
    if (!resource.Has(LayoutFlag::Compression)) GTEST_SKIP() << "no colour compression";
    ASSERT_FALSE(resource.Has(LayoutFlag::ClearMask));
    ASSERT_EQ(resource.IsReadCompressed(0), readable);
    const TargetView secondSlice{
        .resource = &resource, .format = ViewFormatOf(desc.format), .firstSlice = 1, .sliceCount = 1};
    // The answer depends only on whether the level is read through its keys: the view names one
    // slice of three in both cases.
    EXPECT_EQ(CanFastClear(secondSlice, {0, 0, 0, 0}), readable);
    const MetadataRegion& keys = resource.Mip(0).compression;
    Run(QueueType::Direct, [&](host::CommandList& list) {
      Clear(list, Target(target, desc.format, {0, 1, 0, 3}), whole);
      Clear(list, Target(target, desc.format, {0, 1, 1, 1}), {0, 0, 0, 0});
    });
    if (readable) {
      // The keys of the second slice start one sliceSize into the region. Zero keys stand for
      // zeros in all components by themselves, without the clear value.
      EXPECT_THAT(Read(resource.MetadataAddress(keys) + keys.sliceSize, keys.sliceSize / 4), testing::Each(0u));
    }
    // Still the texel of the first clear, whichever way the second one took.
    EXPECT_EQ(Read(resource.ClearValueAddress(0), 1)[0], wholeTexel);
    // The transition is run on its own after these reads, so that they see the metadata as the
    // clears left it.
    Run(QueueType::Direct, [&](host::CommandList& list) {
      list.Transition(target, ResourceState::RenderTarget, ResourceState::CopySource);
    });
    for (u32 slice = 0; slice < 3; ++slice) {
      Texels expected{desc.format, 4, 264, 136};
      Paint(expected, slice == 1 ? 0u : wholeTexel);
      EXPECT_TRUE(Holds(QueueType::Copy, InTexture(target, slice), expected)) << "slice " << slice;
    }
  }
};

TEST_P(SomeSlices, OfATargetThatSamplersReadCompressedTakeAKeyOfTheirOwn) { Check(true, {1, 1, 1, 1}, 0xFFFFFFFFu); }

TEST_P(SomeSlices, OfATargetThatSamplersDoNotReadCompressedAreDrawn) { Check(false, {1, 0.5, 0, 1}, 0xFFFF8000u); }

// A suite derived from Clears is not instantiated along with it and needs a line of its own.
QOR_ON_EACH_CHIP(SomeSlices);

// The small levels of a compressed target lie in micro tiles and use no keys, so nothing of their metadata could hold
// a clear of theirs: it is made by a draw, into the level itself.
TEST_P(Clears, ALevelOfACompressedTargetThatUsesNoKeysIsClearedItself) {
  SetSetting(&DdiSettings::colorCompressionKinds, "3");
  ddi::ResourceDesc desc = host::Texture2DDesc(B8G8R8A8Unorm, 264, 136, ResourceFlag::RenderTarget);
  desc.mipLevels = 8;
  host::Resource& target = Create(desc);
  const HwlZuResource& resource = *HwlResourceOf(target);
  if (!resource.Has(LayoutFlag::Compression)) GTEST_SKIP() << "no colour compression";
  u32 mip = 0;
  while (mip < desc.mipLevels && IsCompressedLevel(resource, mip)) ++mip;
  // Guards the access below: if every level used keys, mip would be 8 here, one past the last
  // level.
  ASSERT_LT(mip, desc.mipLevels);
  const MipLayout& level = resource.Mip(mip);
  Run(QueueType::Direct, [&](host::CommandList& list) {
    Clear(list, Target(target, desc.format, {mip, 1, 0, 1}), {1, 1, 1, 1});
    list.Transition(target, ResourceState::RenderTarget, ResourceState::CopySource);
  });
  // The expectation has the size of the level found, not that of the texture. With a single slice
  // the level's number is also its subresource.
  Texels expected{desc.format, 4, u32(level.width), level.height};
  Paint(expected, 0xFFFFFFFFu);
  EXPECT_TRUE(Holds(QueueType::Copy, InTexture(target, mip), expected)) << "level " << mip;
}

// A view may name slices that its target does not have; a clear of them writes nothing, and none of the keys that lie
// past the target's own.
TEST_P(Clears, AViewPastTheSlicesOfItsTargetClearsNothing) {
  const ddi::ResourceDesc desc = CompressedSlices();
  host::Resource& target = Create(desc);
  const HwlZuResource& resource = *HwlResourceOf(target);
  if (!resource.Has(LayoutFlag::Compression)) GTEST_SKIP() << "no colour compression";
  const MetadataRegion& keys = resource.Mip(0).compression;
  Run(QueueType::Direct, [&](host::CommandList& list) {
    // The target's own slices first get zeros, so a later clear to ones that strayed into their
    // keys would change what is read.
    Clear(list, Target(target, desc.format, {0, 1, 0, 3}), {0, 0, 0, 0});
  });
  // The place where the keys of slice 5 would lie if the target had that many slices; its own end
  // after slice 2.
  const GpuAddress past = resource.MetadataAddress(keys) + 5 * keys.sliceSize;
  const std::vector<u32> ownKeys = Read(resource.MetadataAddress(keys), 3 * keys.sliceSize / 4);
  const std::vector<u32> beyond = Read(past, keys.sliceSize / 4);
  Run(QueueType::Direct, [&](host::CommandList& list) {
    Clear(list, Target(target, desc.format, {0, 1, 5, 1}), {1, 1, 1, 1});
  });
  EXPECT_EQ(Read(resource.MetadataAddress(keys), 3 * keys.sliceSize / 4), ownKeys);
  EXPECT_EQ(Read(past, keys.sliceSize / 4), beyond);
}

TEST_P(Clears, ColorTargetsByDraws) {
  SetSetting(&DdiSettings::clearThroughDraws, "1");
  CheckColorTargets();
  CheckIntegerColorTargets();
}

TEST_P(Clears, ColorTargetsUnderTheExpandedLayout) {
  SetSetting(&DdiSettings::rangeRootSignatures, "0");
  CheckColorTargets();
}

// A texture opened from another process's allocation may be tiled in a way the colour unit cannot resolve into, so
// its resolves are drawn by a shader that reads the samples.
TEST_P(Clears, AResolveIntoAnOpenedTextureIsDrawnByAShader) {
  constexpr u32 kWidth = 24, kHeight = 10;
  const ddi::ResourceDesc desc = host::Texture2DDesc(B8G8R8A8Unorm, kWidth, kHeight, ResourceFlag::RenderTarget);
  host::Resource& owner = Create(desc);
  // The handle and its private data are what another process would get to open the allocation
  // with; here the same device plays both parts.
  const KernelHandle allocation = ObjectOf<DdiHeap>(owner.Heap())->Memory().GetKernelHandle();
  const std::vector<std::byte> data = Kernel().PrivateDataOf(allocation);
  const ddi::HeapAndResourceSizes sizes = Device().Call(&ddi::DeviceFuncs::calcHeapAndResourceSizes);
  // The caller provides the memory in which the driver builds its objects, in the sizes that the
  // driver asks for. It has to last until destroyHeapAndResource at the end of the test.
  const auto heap = std::make_unique<std::byte[]>(sizes.heap), resource = std::make_unique<std::byte[]>(sizes.resource);
  const ddi::OpenHeapArgs args{
      .allocation = u32(allocation), .allocationData = data.data(), .allocationDataSize = u32(data.size())};
  ASSERT_EQ(Device().Call(&ddi::DeviceFuncs::openHeapAndResource, &args, ddi::HHeap{heap.get()}, this,
                          ddi::HResource{resource.get()}),
            HResult::Ok);
  const ddi::HResource opened{resource.get()};
  // Makes sure that the layout really came from the private data, since otherwise the resolves
  // below would not test an opened texture.
  ASSERT_TRUE(HwlResourceOf(opened)->Desc().Has(LayoutDescFlag::FromPrivateData));

  for (const u32 samples : {2u, 4u, 8u}) {
    SCOPED_TRACE(testing::Message() << samples << " samples");
    ddi::ResourceDesc multisampled = desc;
    multisampled.samples.count = samples;
    host::Resource& source = Create(multisampled);
    const Rects rects = {{2, 1, 9, 7}};
    Run(QueueType::Direct, [&](host::CommandList& list) {
      Clear(list, Target(source, desc.format), {0, 0, 1, 1});
      Clear(list, Target(source, desc.format), {1, 0.5, 0, 1}, rects);
      list.Transition(source, ResourceState::RenderTarget, ResourceState::ResolveSource);
      list.Call(&Funcs::resolveSubresource, opened, 0, source, 0, desc.format);
      list.Transition(opened, ResourceState::ResolveDest, ResourceState::CopySource);
    });
    Texels expected{desc.format, 4, kWidth, kHeight};
    Paint(expected, 0xFF0000FF);
    Paint(expected, 0xFFFF8000, rects);
    // Read through the owner, although the resolve went into the opened texture: both must name
    // the same memory and agree on its layout.
    EXPECT_TRUE(Holds(QueueType::Copy, InTexture(owner), expected));
  }
  Device().Call(&ddi::DeviceFuncs::destroyHeapAndResource, ddi::HHeap{heap.get()}, opened);
}

// Metadata said to be stale over some slices of a level is set back over those slices only, and over the whole
// surface when they are all of them.
TEST_P(Clears, MetadataIsSetBackOverARangeOfSlices) {
  ddi::ResourceDesc desc = host::Texture2DDesc(D32Float, 256, 256, ResourceFlag::DepthStencil);
  desc.depthOrArraySize = 4;
  const HwlZuResource& target = *HwlResourceOf(Create(desc));
  const MetadataRegion& mask = target.Mip(0).hierDepth;
  ASSERT_TRUE(target.Has(LayoutFlag::HierDepth));
  ASSERT_EQ(mask.sliceSize % 4, 0u);
  // A new mask supplies the reference value, so the test need not know it. It must differ from the
  // zeros that init fills in, or restored slices could not be told from stale ones.
  const u32 expanded = Read(target.MetadataAddress(mask), 1)[0];
  ASSERT_NE(expanded, 0u);
  const auto init = [&](u32 firstSlice, u32 sliceCount) {
    Ddi12Device& device = DeviceOf(Device().Handle());
    InternalQueue& queue = device.Internal(0);
    PassRecorder passes(device.Passes(0), queue.Begin());
    FillMetadata(passes, target.MetadataAddress(mask), mask.size, 0);
    // The fill and the restore write the same memory; without the wait between them zeros could
    // land on top of restored words.
    passes.AwaitDispatches();
    InitResourceMetadata(passes, target, 0, firstSlice, sliceCount);
    ASSERT_EQ(queue.Run(), HResult::Ok);
  };
  const u64 sliceWords = mask.sliceSize / 4;
  // Restores the slices 1 and 2 of four, so the zeros must remain on both sides of the range.
  init(1, 2);
  const std::vector<u32> words = Read(target.MetadataAddress(mask), 4 * sliceWords);
  for (u32 slice = 0; slice < 4; ++slice) {
    const auto begin = words.begin() + std::ptrdiff_t(slice * sliceWords);
    EXPECT_TRUE(std::all_of(begin, begin + std::ptrdiff_t(sliceWords), [&](u32 word) {
      return word == (slice == 1 || slice == 2 ? expanded : 0u);
    })) << slice;
  }
  init(0, 4);
  // Reads the full size of the region and not just four slices, as the whole surface is to be set
  // back.
  EXPECT_THAT(Read(target.MetadataAddress(mask), mask.size / 4), testing::Each(expanded));
}

// A colour target's keys of a slice lie where the keys of the slices before it end: one byte for each 256 bytes.
TEST_P(Clears, CompressionKeysAreSetBackOverARangeOfSlices) {
  SetSetting(&DdiSettings::colorCompressionKinds, "3");
  ddi::ResourceDesc desc = host::Texture2DDesc(B8G8R8A8Unorm, 264, 136, ResourceFlag::RenderTarget);
  desc.depthOrArraySize = 3;
  const HwlZuResource& target = *HwlResourceOf(Create(desc));
  if (!target.Has(LayoutFlag::Compression)) GTEST_SKIP() << "no colour compression";
  const MetadataRegion& keys = target.Mip(0).compression;
  // One byte of keys for 256 bytes of the slice, and four of those bytes to a word: a slice of
  // 262144 bytes would have 1024 bytes of keys, or 256 words.
  const u64 sliceWords = target.Mip(0).sliceSize / 256 / 4;
  Ddi12Device& device = DeviceOf(Device().Handle());
  InternalQueue& queue = device.Internal(0);
  PassRecorder passes(device.Passes(0), queue.Begin());
  FillMetadata(passes, target.MetadataAddress(keys), keys.size, 0);
  passes.AwaitDispatches();
  InitResourceMetadata(passes, target, 0, 1, 1);
  ASSERT_EQ(queue.Run(), HResult::Ok);
  const std::vector<u32> words = Read(target.MetadataAddress(keys), 3 * sliceWords);
  for (u32 slice = 0; slice < 3; ++slice) {
    const auto begin = words.begin() + std::ptrdiff_t(slice * sliceWords);
    EXPECT_TRUE(std::all_of(begin, begin + std::ptrdiff_t(sliceWords), [&](u32 word) {
      // Only slice 1 was restored, to all ones; slices 0 and 2 keep the zeros of the fill.
      return word == (slice == 1 ? ~0u : 0u);
    })) << slice;
  }
}

// The clear value of a depth-stencil level is stored by one write, after the stencil's place when only the depth is
// cleared, and ahead of the other planes' words.
// A multisampled colour target has a clear mask and a fragment mask, and compression keys too where the chip
// compresses colour; a single-sampled mip chain that is compressed has the keys alone.
TEST_P(Clears, ColourTargetsMakeTheirMetadataSurfaces) {
  using enum MetadataSurface;
  SetSetting(&DdiSettings::colorCompressionKinds, "3");
  const bool compresses = GetParam().family >= 130;
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 256, 256, ddi::ResourceFlag::RenderTarget);
  desc.samples = {4, 0};
  const HwlZuResource& four = *HwlResourceOf(Create(desc));
  std::vector<MetadataObject> expected{{ClearMask, 1}, {FragmentMask, 16}};
  // The lists are compared in order and the keys come ahead of the masks, so they are put in
  // front.
  if (compresses) expected.insert(expected.begin(), {Compression, 4});
  EXPECT_EQ(four.MetadataObjects(), expected);

  ddi::ResourceDesc chainDesc = host::Texture2DDesc(B8G8R8A8Unorm, 264, 136, ResourceFlag::RenderTarget);
  chainDesc.mipLevels = 4;
  const HwlZuResource& chain = *HwlResourceOf(Create(chainDesc));
  EXPECT_EQ(chain.MetadataObjects(),
            (std::vector<MetadataObject>{{compresses ? Compression : ClearMask, compresses ? 4u : 1u}}));
}

// The slot holds the stencil in its first word and the depth in its second. Both planes are
// therefore one write of two words, and depth alone is one word at an offset of four bytes. The
// packets are only recorded and decoded, never run.
TEST_P(Clears, ADepthClearValueIsStoredInOneWrite) {
  constexpr u32 kWriteData = 0x37, kToMemoryFromPrefetcher = 0x40100500;
  const host::Resource resource(Device(), host::Texture2DDesc(D32FloatS8X24Uint, 64, 64, ResourceFlag::DepthStencil));
  const HwlZuResource& target = *HwlResourceOf(resource);
  ASSERT_TRUE(target.HasClearValues());
  const TargetView view{.resource = &target, .format = ViewFormatOf(D32FloatS8X24Uint)};
  const GpuAddress slot = target.ClearValueAddress(0);
  const struct {
    Flags<DepthStencilPlane> planes;
    GpuAddress address;
    std::vector<u32> words;
  } kCases[] = {{DepthStencilPlane::Depth | DepthStencilPlane::Stencil, slot, {7, FloatBits(0.5f)}},
                {DepthStencilPlane::Depth, slot + sizeof(u32), {FloatBits(0.5f)}},
                {DepthStencilPlane::Stencil, slot, {7}}};
  host::CommandList list(Device(), QueueType::Direct);
  for (const auto& c : kCases) {
    const std::vector<Packet> packets = DecodePackets(Recorded(list, [&] {
      StoreClearValue(Inside(list).Hwl(), view, {c.planes, 0.5f, 7});
    }));
    // The packet's body is the control word, the address in two halves, then the data. Comparing
    // against a single packet also rules out a second write.
    std::vector<u32> expected = {kToMemoryFromPrefetcher, Low32(c.address), High32(c.address)};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_THAT(packets, testing::ElementsAre(Packet{kWriteData, expected})) << c.planes.Bits();
  }
  list.Close();
}

// Only a clear of the view itself rewrites the hierarchical depth alone and keeps its depth as the level's clear value;
// a rectangle that reaches past the view is drawn, as any other rectangle is.
TEST_P(Clears, OnlyARectangleOfTheWholeViewClearsDepthByItsMetadata) {
  constexpr u32 kSide = 256, kDepthWord = 1;
  SetSetting(&DdiSettings::depthClearFlags, "0");
  ddi::ResourceDesc desc = host::Texture2DDesc(D32Float, kSide, kSide, ResourceFlag::DepthStencil);
  host::Resource& resource = Create(desc);
  const HwlZuResource& target = *HwlResourceOf(resource);
  ASSERT_TRUE(target.Has(LayoutFlag::HierDepth));
  const ddi::CpuDescriptor view =
      View(&ddi::DeviceFuncs::createDepthStencilView, {.resource = resource,
                                                       .format = desc.format,
                                                       .dimension = ResourceDimension::Texture2D,
                                                       .texture = {0, 1, 0, 1}});
  // Returns the depth kept as the level's clear value, which tells the two ways apart: a clear by
  // metadata replaces it and a draw leaves it alone.
  const auto clear = [&](float depth, const Rects& rects) {
    Run(QueueType::Direct, [&](host::CommandList& list) {
      list.Call(&Funcs::clearDepthStencilView, view, DepthStencilPlane::Depth, depth, u8(0), u32(rects.size()),
                rects.data());
    });
    return Read(target.ClearValueAddress(0) + kDepthWord * sizeof(u32), 1)[0];
  };
  const i32 side = i32(kSide);
  // Each step relies on the one before. The first stores 0, so the second, which clears to 1 with
  // too large a rectangle, can show by the unchanged 0 that it was drawn; the third has no
  // rectangles and stores 1.
  EXPECT_EQ(clear(0, {{0, 0, side, side}}), FloatBits(0.0f));
  EXPECT_EQ(clear(1, {{-4, -4, side + 4, side + 4}}), FloatBits(0.0f)) << "a larger rectangle is drawn";
  EXPECT_EQ(clear(1, {}), FloatBits(1.0f));
}

// The mode of a depth clear, for a target with hierarchical depth, one whose planes a compute program may also store,
// and one with neither.
TEST_P(Clears, DepthClearModes) {
  using enum DepthClearMode;
  constexpr u32 kPreferFastDraws = 1, kNoFastClears = 2, kNoFastStencilClears = 4;
  constexpr i32 kSide = 256;
  const ddi::ResourceDesc desc = host::Texture2DDesc(D32FloatS8X24Uint, kSide, kSide, ResourceFlag::DepthStencil);
  const HwlZuResource& created = *HwlResourceOf(Create(desc));
  ASSERT_TRUE(created.Has(LayoutFlag::HierDepth));
  EXPECT_FALSE(created.Has(LayoutFlag::ComputeDepthClears));
  // Copies of a real layout with other flags stand for kinds of target that this chip did not
  // create. They share the address of the first, which does no harm as only the choice of mode is
  // asked for and nothing is recorded.
  ResourceLayout computable = created.Layout(), plain = created.Layout();
  computable.flags.Set(LayoutFlag::ComputeDepthClears);
  plain.flags.Clear(LayoutFlag::HierDepth);
  plain.flags.Set(LayoutFlag::ComputeDepthClears | LayoutFlag::PlanesShareTileInfo);
  const HwlZuResource withCompute(computable, desc.format, created.Address(), 0);
  const HwlZuResource withoutHierDepth(plain, desc.format, created.Address(), 0);
  // The enumerators index the array below, so both must keep the same order.
  enum Target { HierDepth, HierDepthAndCompute, Plain };
  const HwlZuResource* const targets[] = {&created, &withCompute, &withoutHierDepth};
  const Flags<DepthStencilPlane> both = DepthStencilPlane::Depth | DepthStencilPlane::Stencil;
  struct Case {
    const char* what;
    Target target;
    u32 settings;
    Flags<DepthStencilPlane> planes;
    Rects rects;
    DepthClearMode mode;
  };
  // A rectangle other than the view's own leads to a draw even where compute clears are allowed,
  // and so does the setting against fast clears. The one against fast stencil clears matters only
  // when the stencil is cleared alone: with both planes the clear stays fast.
  for (const Case& c : {
           Case{"a rectangle within the view", HierDepthAndCompute, 0, both, {{0, 0, kSide, kSide - 1}}, Draw},
           Case{"a rectangle past the view", Plain, 0, both, {{-1, 0, kSide, kSide}}, Draw},
           Case{"the view's own rectangle", HierDepth, 0, both, {{0, 0, kSide, kSide}}, Fast},
           Case{"fast draws preferred", HierDepth, kPreferFastDraws, both, {}, FastDraw},
           Case{"no fast stencil clears, stencil alone",
                HierDepth,
                kNoFastStencilClears,
                DepthStencilPlane::Stencil,
                {},
                Draw},
           Case{"the same, where compute clears are allowed",
                HierDepthAndCompute,
                kNoFastStencilClears,
                DepthStencilPlane::Stencil,
                {},
                Compute},
           Case{"no fast stencil clears, both planes", HierDepthAndCompute, kNoFastStencilClears, both, {}, Fast},
           Case{"no fast clears", HierDepthAndCompute, kNoFastClears, both, {}, Draw},
           Case{"no hierarchical depth", Plain, 0, both, {}, Compute},
           Case{"no hierarchical depth and no fast clears", Plain, kNoFastClears, both, {}, Draw},
       }) {
    const TargetView view = TargetViewOf(*targets[c.target], {});
    EXPECT_EQ(SelectDepthClearMode(c.settings, view, {c.planes, 1, 0}, c.rects), c.mode) << c.what;
  }
}

TEST_P(Clears, DepthTargets) {
  CheckDepthTargets();
  CheckDepthTargets(72, 40, D24UnormS8Uint);
}

// With these flags at 0, clears of the whole view may go through hierarchical depth while the
// rectangles of the last clear are drawn, so the copy has to bring the results of both together.
TEST_P(Clears, DepthTargetsByTheirMetadata) {
  SetSetting(&DdiSettings::depthClearFlags, "0");
  CheckDepthTargets(264, 136);
}

// Without metadata a whole view is cleared by a compute program, which stores the depth plane as the texture of its
// element's kind; a format without a stencil plane ignores a stencil clear.
TEST_P(Clears, DepthTargetsWithoutMetadata) {
  SetSetting(&DdiSettings::depthMetadataEnable, "0");
  // The last two formats have no stencil plane but still get the clear of the stencil alone, after
  // which their depth must read back as the 1 of the clear before.
  for (DxgiFormat format : {D32FloatS8X24Uint, D24UnormS8Uint, D32Float, D16Unorm}) {
    SCOPED_TRACE(u32(format));
    CheckDepthTargets(72, 40, format);
  }
}

}  // namespace
}  // namespace qor::test
