// The format table, its queries, and the conversion of texels.
#include <gtest/gtest.h>

#include <cmath>

#include "common/bits.h"
#include "driver/formats/format_table.h"
#include "driver/formats/hw_format.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

using enum DxgiFormat;

TEST(Texels, PackToKnownBits) {
  const struct {
    DxgiFormat format;
    Rgba color;
    u64 bits;
  } cases[] = {
      {R8G8B8A8Unorm, {INFINITY, 0.5f, -3, NAN}, 0x000080FF},
      {R8G8Snorm, {-1, -0.5f}, 0xC081},
      {R8G8Uint, {3.9f, 300}, 0xFF03},
      {R8G8Sint, {-5, -500}, 0x80FB},
      {R32G32Uint, {5e9f, -1}, 0xFFFFFFFF},
      {R32G32Sint, {5e9f, -5e9f}, 0x80000000'7FFFFFFF},
      {R16G16B16A16Float, {70000, NAN, -0.0f, 1.0009765f}, 0x3C00'8000'7FFF'7BFF},
      {R11G11B10Float, {-1, 40000, NAN}, 0x3FFu << 22 | 0x78E << 11},
      {R11G11B10Float, {1e9f, INFINITY, 1e9f}, 0x3DFu << 22 | 0x7C0 << 11 | 0x7BF},
      {R10G10B10A2Uint, {1, 2, 3, 7}, 3u << 30 | 3 << 20 | 2 << 10 | 1},
      {B5G6R5Unorm, {1, 0, 0}, 0xF800},
      {B5G5R5A1Unorm, {0, 0, 1, 0.25f}, 0x801F},
      {B8G8R8X8UnormSrgb, {0.5f, 2, NAN, 0}, 0xFFBCFF00},
      {R8G8B8A8UnormSrgb, {0, 0, 0, 0.5f}, 0x80000000},
      {R24UnormX8Typeless, {1, 1}, 0xFFFFFF},
      {X24TypelessG8Uint, {1, 7}, 0x07000000},
      {X32TypelessG8X24Uint, {1, 7}, 0x7'00000000},
      {A8Unorm, {1, 1, 1, 0.5f}, 0x80},
      {D32Float, {1}, 0},
      {R9G9B9E5SharedExp, {1}, 0},
  };
  for (const auto& [format, color, bits] : cases) {
    u64 packed = 0;
    StaticFormatInfo(format).Pack(color, &packed);
    EXPECT_EQ(packed, bits) << ToUnderlying(format);
  }
}

TEST(Texels, UnpackKnownBits) {
  const struct {
    DxgiFormat format;
    u64 bits;
    Rgba color;
  } cases[] = {
      // Both of the two most negative codes of a signed normalized channel read as -1.
      {R8G8Snorm, 0x8180, {-1, -1, 0, 1}},
      {R16G16Snorm, 0x7FFF'8000, {-1, 1, 0, 1}},
      {R8G8B8A8Snorm, 0xC0'7F'01'80, {-1, 1.0f / 127, 1, -64.0f / 127}},
      {R8G8Unorm, 0xFF00, {0, 1, 0, 1}},
      {R8G8Sint, 0x8080, {-128, -128, 0, 1}},
  };
  for (const auto& [format, bits, color] : cases) {
    Rgba unpacked{-9, -9, -9, -9};
    StaticFormatInfo(format).Unpack(&bits, unpacked);
    EXPECT_EQ(unpacked, color) << ToUnderlying(format);
  }
}

TEST(Texels, UnpackInvertsPack) {
  for (u32 number = 0; number < kDxgiFormatCount; ++number) {
    const FormatInfo& info = StaticFormatInfo(DxgiFormat(number));
    ASSERT_EQ(info.format, DxgiFormat(number));
    if (!info.HasConverters() || info.format == R9G9B9E5SharedExp) continue;
    const Rgba color = info.Has(FormatFlag::Integer) ? Rgba{5, 100, 17, 2} : Rgba{0.25f, 0.5f, 0.75f, 1};
    std::array<u8, 16> element{};
    Rgba back{-9, -9, -9, -9};
    info.Pack(color, element.data(), 3);
    info.Unpack(element.data(), back, 3);
    for (u32 index = 0; index < 4; ++index) {
      const FormatChannel& channel = info.channels[index];
      const float expected = channel.IsPresent() ? color[index] : float(index == kAlpha);
      EXPECT_NEAR(back[index], expected, 2.0 / double(LowMask<u64>(channel.width) + 1)) << number;
    }
  }
}

TEST(Texels, SharedExponentAndSingleBits) {
  Rgba color;
  const u32 word = 16u << 27 | 128 << 9 | 256;
  StaticFormatInfo(R9G9B9E5SharedExp).Unpack(&word, color);
  EXPECT_EQ(color, (Rgba{1, 0.5f, 0, 1}));
  u8 byte = 0xFF;
  StaticFormatInfo(R1Unorm).Pack({}, &byte, 3);
  EXPECT_EQ(byte, 0xF7);
}

TEST(Numbers, EverySmallFloatSurvivesAndTruncates) {
  EXPECT_EQ(HalfToFloat(1), std::ldexp(1.0f, -24));
  EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
  for (SmallFloatLayout layout : {kHalf16Layout, kFloat11Layout, kFloat10Layout}) {
    for (u32 bits = 1; bits <= 31u << layout.mantissaBits; ++bits) {
      const float value = SmallFloatToFloat(bits, layout);
      ASSERT_EQ(FloatToSmallFloat(value, layout), bits);
      ASSERT_EQ(FloatToSmallFloat(std::nextafter(value, 0.0f), layout), bits - 1);
    }
  }
}

TEST(Numbers, FixedPoint) {
  EXPECT_EQ(FloatToUnsignedFixed(0.5f, 0, 8, Rounding::Truncate), 127u);
  EXPECT_EQ(FloatToUnsignedFixed(2.5f, 4, 8, Rounding::Nearest), 0x280u);
  EXPECT_EQ(FloatToUnsignedFixed(99, 4, 8, Rounding::Nearest), 0xFFFu);
  EXPECT_EQ(FloatToSignedFixed(-99, 6, 8, Rounding::Nearest), 0x2000u);
}

// The powers are taken in double and rounded to float: in float these inputs come out one bit off.
TEST(Numbers, SrgbTakesItsPowersInDouble) {
  EXPECT_EQ(LinearToSrgb(0x1.656166p-5f), 0x1.d93d1cp-3f);
  EXPECT_EQ(LinearToSrgb(0x1.f311f4p-4f), 0x1.89155ep-2f);
  EXPECT_EQ(LinearToSrgb(0.0031308f), 12.92f * 0.0031308f);
  EXPECT_EQ(SrgbToLinear(0x1.616162p-5f), 0x1.b6a32p-9f);
  EXPECT_EQ(SrgbToLinear(0x1.818182p-5f), 0x1.e1e322p-9f);
  EXPECT_EQ(SrgbToLinear(0.04045f), 0.04045f / 12.92f);
}

TEST(FormatSupport, AnswersOfDirect3D12) {
  const DdiFormatSupportTable table(true);
  const std::pair<DxgiFormat, u32> cases[] = {
      {Unknown, 0x10000},           {R32Float, 0x3021F},       {R32Typeless, 0},
      {R9G9B9E5SharedExp, 0x10001}, {R32G32B32Float, 0x10000}, {R32G32B32A32Uint, 0x2221A},
      {D32Float, 0x10008},          {NV12, 0x80000000},        {R10G10B10XrBiasA2Unorm, 0x100C0},
      {DxgiFormat(200), 0x80000000}};
  for (const auto& [format, expected] : cases) {
    u32 support = 0;
    table.CheckFormatSupport(format, support);
    EXPECT_EQ(support, expected) << ToUnderlying(format);
  }
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R8G8B8A8Unorm, 8, 0), 17u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(B8G8R8A8Typeless, 2, 0), 5u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R8G8B8A8Unorm, 8, kQualityOfTiledResource), 0u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R8G8B8A8Unorm, 1, 0), 0u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R10G10B10XrBiasA2Unorm, 4, 0), 0u);
}

TEST(FormatTable, FollowsItsDevice) {
  const HwlFormatTable table({.featureTier = 1, .internalFormatCodes = false, .qualityLevels = 3});
  EXPECT_FALSE(table[R16Snorm].Has(FormatFlag::Blendable));
  EXPECT_TRUE(table[R16Unorm].Has(FormatFlag::Blendable));
  EXPECT_EQ(table[R32G32B32A32Uint].legacyCode, 116u);
  EXPECT_EQ(table[P010].planeFormats[1], R16G16Typeless);
  EXPECT_EQ(table.GetFormatSampleSupport(R8Unorm, 4, 0), 3u);
}

TEST(FormatCodes, LegacyAndHardware) {
  EXPECT_EQ(FourCcToFormat(FourCc("NV12")), NV12);
  EXPECT_EQ(FourCcToFormat(393), R16Unorm);
  EXPECT_EQ(FourCcToFormat(71), D32Float);
  EXPECT_EQ(FourCcToFormat(118), Unknown);
  EXPECT_EQ(MapInternalFormatCode(402), 118u);
  EXPECT_EQ(ToHwColorBufferFormat(R8G8B8A8Sint), HwDataFormat::C8_8_8_8);
  EXPECT_EQ(ToHwColorBufferFormat(R32G32B32Float), HwDataFormat::Invalid);
  EXPECT_EQ(ToHwBufferDataFormat(A8Unorm), HwDataFormat::Invalid);
  EXPECT_EQ(ToHwStencilFormat(D24UnormS8Uint), HwStencilFormat::Uint8);
  EXPECT_EQ(ToHwComponentSwap(B8G8R8X8Unorm), HwComponentSwap::Alternate);
  EXPECT_EQ(ToHwComponentSwap(B5G6R5Unorm), HwComponentSwap::StandardReversed);
  EXPECT_EQ(ToHwComponentSwap(A8Unorm), HwComponentSwap::AlternateReversed);
  EXPECT_EQ(ConvertBoxToBlocks(BC1Unorm, {0, 0, 0, 5, 5, 1}).bottom, 2u);
}

}  // namespace
}  // namespace qor
