// The format table, its queries, and the conversion of texels.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "common/bits.h"
#include "common/one_of.h"
#include "driver/formats/format_table.h"
#include "driver/formats/hw_format.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

using enum DxgiFormat;

// In an unsigned normalized channel infinity clamps to the largest code, while NaN and negatives
// become 0. A value of 0.5 scales to 127.5 and rounds to 128, and in the signed format -0.5 scales
// to -63.5 and rounds to -64, stored as 0xC0.
TEST(Texels, PackToKnownBits) {
  const struct {
    DxgiFormat format;
    Rgba color;
    // Integer channels truncate, then saturate: 3.9 gives 3, 300 gives 255, -500 gives -128. Half
    // floats truncate too: 70000 stops at the largest finite code 0x7BFF, and 1.0009765 falls just
    // short of 1 + 1/1024 and gives 0x3C00. The 11 and 10 bit floats have no sign, so -1 becomes
    // 0. Infinity keeps its own code, while 1e9 stops one below it.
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
  // Some rows fix less obvious rules. An alpha of 0.25 sets a one-bit alpha, which rounding to
  // nearest would clear. An X channel is filled with ones even when the color's alpha is 0. The
  // sRGB curve leaves alpha alone, so 0.5 is 0x80 in alpha but 0xBC in red.
  for (const auto& [format, color, bits] : cases) {
    // Starting from zero makes bits that belong to no channel compare as 0. The depth and shared
    // exponent rows at the end of the table expect the word to be 0 even for a red of 1.
    u64 packed = 0;
    StaticFormatInfo(format).Pack(color, &packed);
    EXPECT_EQ(packed, bits) << ToUnderlying(format);
  }
}

// The bytes read from the low end up. In 0xC0'7F'01'80 red is 0x80, which clamps from -128/127 to
// -1, green is 1/127, blue is 1 and alpha is -64/127. The integer format does not clamp, so there
// 0x80 stays -128.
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
    // No row expects -9, so a channel that Unpack failed to write would show. Channels the format
    // lacks must come back as 0, and a missing alpha as 1.
    Rgba unpacked{-9, -9, -9, -9};
    StaticFormatInfo(format).Unpack(&bits, unpacked);
    EXPECT_EQ(unpacked, color) << ToUnderlying(format);
  }
}

TEST(Texels, UnpackInvertsPack) {
  for (u32 number = 0; number < kDxgiFormatCount; ++number) {
    const FormatInfo& info = StaticFormatInfo(DxgiFormat(number));
    // Rows are looked up by format number, so a row out of place would make each later check speak
    // of the wrong format. That is why this one ends the test.
    ASSERT_EQ(info.format, DxgiFormat(number));
    // The shared exponent format is left out because its Pack does not store the color; its Unpack
    // is tested on a fixed word below.
    if (!info.HasConverters() || info.format == R9G9B9E5SharedExp) continue;
    // The integer values fit the narrow channels: 2 fits a two-bit alpha, and 100 fits a signed
    // byte. A larger value would saturate and not come back.
    const Rgba color = info.Has(FormatFlag::Integer) ? Rgba{5, 100, 17, 2} : Rgba{0.25f, 0.5f, 0.75f, 1};
    std::array<u8, 16> element{};
    Rgba back{-9, -9, -9, -9};
    // Both calls get the same element index, so a one-bit format reads back the very bit it wrote.
    info.Pack(color, element.data(), 3);
    info.Unpack(element.data(), back, 3);
    for (u32 index = 0; index < 4; ++index) {
      const FormatChannel& channel = info.channels[index];
      const float expected = channel.IsPresent() ? color[index] : float(index == kAlpha);
      // The tolerance is two steps of the channel, so 2/256 for eight bits. The mask is taken in
      // 64 bits because adding 1 to a full 32-bit mask would wrap to 0 and divide by zero.
      EXPECT_NEAR(back[index], expected, 2.0 / double(LowMask<u64>(channel.width) + 1)) << number;
    }
  }
}

TEST(Texels, SharedExponentAndSingleBits) {
  Rgba color;
  // The exponent has a bias of 15 and the mantissas have nine fraction bits, so the scale is 2^(16
  // - 15 - 9) = 1/256. Red is 256/256 = 1, green is 128/256 = 0.5, and blue has no bits set.
  const u32 word = 16u << 27 | 128 << 9 | 256;
  StaticFormatInfo(R9G9B9E5SharedExp).Unpack(&word, color);
  EXPECT_EQ(color, (Rgba{1, 0.5f, 0, 1}));
  u8 byte = 0xFF;
  // The index counts bits from the lowest one up, so index 3 clears 0x08 and must leave the other
  // seven bits as they were.
  StaticFormatInfo(R1Unorm).Pack({}, &byte, 3);
  EXPECT_EQ(byte, 0xF7);
  // NaN sets the bit here, unlike in the wider normalized formats, where it packs to 0.
  StaticFormatInfo(R1Unorm).Pack({NAN}, &byte, 3);
  EXPECT_EQ(byte, 0xFF);
  byte = 0x04;
  StaticFormatInfo(R1Unorm).Unpack(&byte, color, 2);
  EXPECT_EQ(color, (Rgba{1, 0, 0, 1}));
  StaticFormatInfo(R1Unorm).Unpack(&byte, color, 1);
  EXPECT_EQ(color[kRed], 0.0f);

  // Starting with all bits set shows that Pack also clears bits: an alpha of 0 must remove the top
  // bit, not just leave it.
  u16 bits = 0xFFFF;
  StaticFormatInfo(B5G5R5A1Unorm).Pack({1, 1, 1, 0}, &bits);
  EXPECT_EQ(bits, 0x7FFF);
  // Full sRGB codes must decode to exactly 1, and alpha is a plain 128/255 with no curve applied.
  const u32 srgb = 0x80FFFFFF;
  StaticFormatInfo(R8G8B8A8UnormSrgb).Unpack(&srgb, color);
  EXPECT_EQ(color, (Rgba{1, 1, 1, 128.0f / 255}));
}

TEST(Numbers, EverySmallFloatSurvivesAndTruncates) {
  // Code 1 is the smallest denormal half, 2^-24, so this covers the path without an implied
  // leading one.
  EXPECT_EQ(HalfToFloat(1), std::ldexp(1.0f, -24));
  EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
  EXPECT_EQ(HalfToFloat(0x7C00), INFINITY);
  EXPECT_TRUE(std::isnan(HalfToFloat(0x7E01)));
  // Compared as bits because -0 equals 0 as a float, which would hide a lost sign.
  EXPECT_EQ(FloatBits(HalfToFloat(0x8000)), 0x80000000u);
  for (SmallFloatLayout layout : {kHalf16Layout, kFloat11Layout, kFloat10Layout}) {
    // The range runs from the smallest denormal to infinity, whose code is 31 shifted past the
    // mantissa. Zero is left out because it has no code below it for the second check.
    for (u32 bits = 1; bits <= 31u << layout.mantissaBits; ++bits) {
      const float value = SmallFloatToFloat(bits, layout);
      ASSERT_EQ(FloatToSmallFloat(value, layout), bits);
      // The next float toward zero must fall to the code below, which proves truncation at each
      // step. For infinity that neighbor is the largest finite float, which must give the largest
      // finite code and not infinity.
      ASSERT_EQ(FloatToSmallFloat(std::nextafter(value, 0.0f), layout), bits - 1);
    }
  }
}

TEST(Numbers, FixedPoint) {
  // With no integer bits the scale is 255, as for a normalized channel, so 0.5 is 127.5 and
  // truncates to 127. With integer bits the scale is 256, so 2.5 becomes 0x280.
  EXPECT_EQ(FloatToUnsignedFixed(0.5f, 0, 8, Rounding::Truncate), 127u);
  EXPECT_EQ(FloatToUnsignedFixed(2.5f, 4, 8, Rounding::Nearest), 0x280u);
  EXPECT_EQ(FloatToUnsignedFixed(99, 4, 8, Rounding::Nearest), 0xFFFu);
  // The six integer bits include the sign, so the lowest value is -32. Times 256 that is -8192,
  // which is 0x2000 in the 14 bits of the result.
  EXPECT_EQ(FloatToSignedFixed(-99, 6, 8, Rounding::Nearest), 0x2000u);
  EXPECT_EQ(FloatToUnsignedFixed(300, 8, 0, Rounding::Truncate), 255u);
  // Signed with no integer bits scales by 127, so -1 is -127, or 0x81, and not the most negative
  // code 0x80.
  EXPECT_EQ(FloatToSignedFixed(-1, 0, 8, Rounding::Nearest), 0x81u);
  EXPECT_EQ(FloatToSmallFloat(65536, kHalf16Layout), 0x7BFFu);
  EXPECT_EQ(FloatToSmallFloat(-1, kFloat11Layout), 0u);
}

// The powers are taken in double and rounded to float: in float these inputs come out one bit off.
TEST(Numbers, SrgbTakesItsPowersInDouble) {
  EXPECT_EQ(LinearToSrgb(0x1.656166p-5f), 0x1.d93d1cp-3f);
  EXPECT_EQ(LinearToSrgb(0x1.f311f4p-4f), 0x1.89155ep-2f);
  // The threshold itself belongs to the straight segment of the curve, so it must give the plain
  // product. The same holds for the threshold of the inverse below.
  EXPECT_EQ(LinearToSrgb(0.0031308f), 12.92f * 0.0031308f);
  EXPECT_EQ(SrgbToLinear(0x1.616162p-5f), 0x1.b6a32p-9f);
  EXPECT_EQ(SrgbToLinear(0x1.818182p-5f), 0x1.e1e322p-9f);
  EXPECT_EQ(SrgbToLinear(0.04045f), 0.04045f / 12.92f);
}

TEST(FormatSupport, AnswersOfDirect3D12) {
  // The argument changes the multisample answers: with false the same query for eight samples of
  // R8G8B8A8Unorm gives 1 level, not 17, as a later test checks.
  const DdiFormatSupportTable table(true);
  // A typeless format answers 0, while a format that is hidden or past the end of the table
  // answers 0x80000000 alone.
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
  // Two samples give 5 levels, and four or eight give 17. A typeless format answers for its
  // family. A single sample, or eight samples on a tiled resource, gives none.
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R8G8B8A8Unorm, 8, 0), 17u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(B8G8R8A8Typeless, 2, 0), 5u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R8G8B8A8Unorm, 8, kQualityOfTiledResource), 0u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R8G8B8A8Unorm, 1, 0), 0u);
  EXPECT_EQ(table.CheckMultisampleQualityLevels(R10G10B10XrBiasA2Unorm, 4, 0), 0u);
}

// The answers of the first 116 formats as the runtime's own table gives them: a row's capability bits, its bits per
// element and the head of its family. The device builds its answers from the format rows instead; both must agree.
struct ReferenceRow {
  // Capability bits in the reference table's own numbering. They are not the bits that
  // CheckFormatSupport returns; ReferenceSupport translates them.
  u32 flags = 0;
  u32 bits = 0;
  u32 family = 0;
  // Derived by ReferenceRows from flag 0x10. The queries read it from the family head, so one
  // capable member makes the whole family capable.
  bool multisample = false;
};

// Builds the rows in passes that depend on each other: the flags and families must be complete
// before the last loop spreads multisampling. Formats that no flag range lists, such as 0 and 6 to
// 8, keep flags of 0.
std::array<ReferenceRow, 116> ReferenceRows() {
  std::array<ReferenceRow, 116> rows;
  // Both ends of a range are included, so a pair such as {5, 5} sets a single row.
  const auto each = [](const std::vector<std::pair<u32, u32>>& ranges, auto&& set) {
    for (const auto& [first, last] : ranges) {
      for (u32 number = first; number <= last; ++number) set(number);
    }
  };
  const std::pair<u32, std::vector<std::pair<u32, u32>>> bits[] = {
      {128, {{1, 4}, {73, 78}, {82, 84}, {94, 99}}},
      {96, {{5, 8}}},
      {64, {{9, 22}, {70, 72}, {79, 81}, {101, 102}}},
      {32, {{23, 47}, {67, 67}, {87, 93}, {100, 100}, {104, 105}, {108, 109}}},
      {16, {{48, 59}, {68, 69}, {85, 86}, {107, 107}, {110, 110}, {114, 115}}},
      {8, {{0, 0}, {60, 65}, {103, 103}, {106, 106}, {113, 113}}},
      {4, {{111, 112}}},
      {1, {{66, 66}}}};
  for (const auto& [count, ranges] : bits) each(ranges, [&](u32 number) { rows[number].bits = count; });
  const std::pair<u32, std::vector<std::pair<u32, u32>>> flags[] = {
      {0x0001,
       {{1, 1},   {5, 5},   {9, 9},   {15, 15}, {19, 19}, {23, 23}, {27, 27}, {33, 33}, {39, 39}, {44, 44}, {48, 48},
        {53, 53}, {60, 60}, {70, 70}, {73, 73}, {76, 76}, {79, 79}, {82, 82}, {90, 90}, {92, 92}, {94, 94}, {97, 97}}},
      {0x0010, {{20, 20}, {40, 40}, {45, 45}, {55, 55}}},
      {0x0040, {{21, 21}, {46, 46}, {67, 69}, {71, 72}, {74, 75}, {77, 78}, {80, 81}, {83, 84}, {95, 96}, {98, 99}}},
      {0x007C, {{93, 93}}},
      {0x0102, {{100, 102}, {104, 105}, {108, 114}}},
      {0x0C7C, {{29, 29}, {87, 88}, {91, 91}}},
      {0x0C80, {{89, 89}}},
      {0x0D40, {{107, 107}}},
      {0x0F00, {{106, 106}}},
      {0x0F44, {{103, 103}}},
      {0x207C,
       {{2, 2},
        {11, 11},
        {13, 13},
        {16, 16},
        {26, 26},
        {31, 31},
        {34, 35},
        {37, 37},
        {41, 41},
        {49, 49},
        {51, 51},
        {54, 54},
        {56, 56},
        {58, 58},
        {61, 61},
        {63, 63},
        {65, 65},
        {85, 86},
        {115, 115}}},
      {0x2C7C, {{10, 10}, {24, 24}, {28, 28}}},
      {0x3034,
       {{3, 4},
        {12, 12},
        {14, 14},
        {17, 18},
        {25, 25},
        {30, 30},
        {32, 32},
        {36, 36},
        {38, 38},
        {42, 43},
        {50, 50},
        {52, 52},
        {57, 57},
        {59, 59},
        {62, 62},
        {64, 64}}}};
  for (const auto& [word, ranges] : flags) each(ranges, [&](u32 number) { rows[number].flags = word; });
  // Each format starts as the head of its own family, and the table below then overrides the
  // members. In the other order this loop would erase the families.
  for (u32 number = 0; number < rows.size(); ++number) rows[number].family = number;
  const std::pair<u32, std::vector<std::pair<u32, u32>>> families[] = {{1, {{2, 4}}},
                                                                       {5, {{6, 8}}},
                                                                       {9, {{10, 14}}},
                                                                       {15, {{16, 18}}},
                                                                       {19, {{20, 20}}},
                                                                       {23, {{24, 25}, {89, 89}}},
                                                                       {27, {{28, 32}}},
                                                                       {33, {{34, 38}}},
                                                                       {39, {{40, 43}}},
                                                                       {44, {{45, 45}}},
                                                                       {48, {{49, 52}}},
                                                                       {53, {{54, 59}}},
                                                                       {60, {{61, 64}}},
                                                                       {70, {{71, 72}}},
                                                                       {73, {{74, 75}}},
                                                                       {76, {{77, 78}}},
                                                                       {79, {{80, 81}}},
                                                                       {82, {{83, 84}}},
                                                                       {90, {{87, 87}, {91, 91}}},
                                                                       {92, {{88, 88}, {93, 93}}},
                                                                       {94, {{95, 96}}},
                                                                       {97, {{98, 99}}}};
  for (const auto& [head, ranges] : families) each(ranges, [&](u32 number) { rows[number].family = head; });
  for (ReferenceRow& row : rows) {
    // Marks the head as well as the row. A typeless head has only flag 0x1 of its own, so it
    // becomes capable only through a member, as format 27 does through 28.
    if (row.flags & 0x10) row.multisample = rows[row.family].multisample = true;
  }
  return rows;
}

u32 ReferenceSupport(const std::array<ReferenceRow, 116>& rows, u32 number) {
  const ReferenceRow& row = rows[number];
  // Tested first because some of these rows carry further capability bits, such as 0x0F44 for
  // format 103, which must not reach the answer.
  if (row.flags & 0x100) return 0x80000000;
  if (row.flags & 0x2) return 0x80000000;
  // Typeless rows return here, before the 0x10000 that nearly all narrower formats receive at the
  // end.
  if (row.flags & 0x1) return 0;
  // Format 41 has flags 0x207C: 0x40, 0x4, 0x8 and 0x20 give 0x17, and 0x2000 gives 0x20200. The
  // family adds 0x8 and the element size 0x10000, for 0x3021F. Flag 0x10 is absent here because it
  // acts through the family.
  constexpr std::pair<u32, u32> kBitOfFlag[] = {{0x40, 0x1},   {0x4, 0x2},       {0x8, 0x4},
                                                {0x20, 0x10},  {0x200, 0x20},    {0x400, 0x80},
                                                {0x800, 0x40}, {0x1000, 0x2000}, {0x2000, 0x20200}};
  u32 support = 0;
  for (const auto& [flag, bit] : kBitOfFlag) {
    if (row.flags & flag) support |= bit;
  }
  // Flag 0x80 takes a single member out of a capable family. Format 89 has it, so it answers
  // 0x100C0 without 0x8 although its family head is 23.
  if (rows[row.family].multisample && !(row.flags & 0x80)) support |= 0x8;
  // Withheld from 128-bit elements, from the one-bit format 66, and from 68 and 69, R8G8B8G8Unorm
  // and G8R8G8B8Unorm.
  if (row.bits != 128 && !IsOneOf(number, 66u, 68u, 69u)) support |= 0x10000;
  return support;
}

u32 ReferenceQualityLevels(const std::array<ReferenceRow, 116>& rows, u32 number, u32 samples, u32 flags) {
  const ReferenceRow& row = rows[number];
  // Other sample counts, incapable families and members with flag 0x80 have no levels, whatever
  // the query flags say.
  if (!IsOneOf(samples, 2u, 4u, 8u) || !rows[row.family].multisample || (row.flags & 0x80)) return 0;
  // A tiled resource allows four samples only, and none for 128-bit elements.
  if ((flags & kQualityOfTiledResource) && (samples != 4 || row.bits == 128)) return 0;
  return samples == 2 ? 5 : 17;
}

TEST(FormatSupport, EveryFormatAnswersAsTheRuntimesTable) {
  const DdiFormatSupportTable table(true);
  const auto rows = ReferenceRows();
  // The reference is first checked against known answers, so that an error in its ranges is not
  // mistaken for one in the driver's table.
  const std::pair<u32, u32> namedCases[] = {{41, 0x3021F}, {39, 0}, {100, 0x80000000}, {67, 0x10001}};
  for (const auto& [number, expected] : namedCases) EXPECT_EQ(ReferenceSupport(rows, number), expected) << number;
  EXPECT_EQ(ReferenceQualityLevels(rows, 28, 8, 0), 17u);
  EXPECT_EQ(DdiFormatSupportTable(false).CheckMultisampleQualityLevels(R8G8B8A8Unorm, 8, 0), 1u);
  for (u32 number = 0; number < rows.size(); ++number) {
    // Reset for each format because the query may add to the mask it is given.
    u32 support = 0;
    table.CheckFormatSupport(DxgiFormat(number), support);
    EXPECT_EQ(support, ReferenceSupport(rows, number)) << "format " << number;
    // The counts 1, 3 and 16 are there to be refused, and both flag values are tried with each
    // count.
    for (u32 samples : {1u, 2u, 3u, 4u, 8u, 16u}) {
      for (u32 flags : {0u, kQualityOfTiledResource}) {
        EXPECT_EQ(table.CheckMultisampleQualityLevels(DxgiFormat(number), samples, flags),
                  ReferenceQualityLevels(rows, number, samples, flags))
            << "format " << number << ", " << samples << " samples, flags " << flags;
      }
    }
  }
}

TEST(FormatTable, RowsAfterTheHardwaresAnswers) {
  // Default options stand for the Direct3D 12 device here; the tests below override single fields
  // to get other devices.
  const HwlFormatTable table({});
  const FormatInfo& none = table[Unknown];
  EXPECT_EQ(none.bitsPerElement, 8u);
  EXPECT_EQ(none.flags, FormatFlag::Typeless);
  // Bit 0 of the mask is red and bit 3 is alpha, so this row has red alone and reads alpha as the
  // constant one.
  EXPECT_EQ(none.presentMask, 0b0001u);
  EXPECT_EQ(none.channels[kAlpha].position, FormatChannel::kOne);
  EXPECT_EQ(none.legacyCode, 0u);
  EXPECT_FALSE(none.HasConverters());

  constexpr Flags<FormatFlag> kQueried = FormatFlag::RenderTarget | FormatFlag::Blendable | FormatFlag::Multisample |
                                         FormatFlag::MultisampleLoad | FormatFlag::Filterable;
  // The 96-bit color formats must lose all of these flags, even where the other 32-bit-per-channel
  // formats keep them.
  for (const DxgiFormat format : {R32G32B32Float, R32G32B32Uint, R32G32B32Sint}) {
    EXPECT_FALSE(table[format].flags.HasAny(kQueried)) << u32(format);
  }
  EXPECT_EQ(table[R32G32B32Typeless].sampleMask, 0u);
  // A family row is built after its members have answered for it.
  EXPECT_TRUE(table[B8G8R8A8Typeless].Has(FormatFlag::Multisample));
  EXPECT_EQ(table[B8G8R8X8Typeless].sampleMask, 0x45u);
  EXPECT_TRUE(table[R10G10B10A2Typeless].Has(FormatFlag::Multisample));
  // The family can be multisampled, but this member opts out, which is why the support query gives
  // it no quality levels.
  EXPECT_TRUE(table[R10G10B10XrBiasA2Unorm].Has(FormatFlag::NoMultisample));

  EXPECT_EQ(table[NV12].planeCount, 2u);
  // Luma takes one channel and chroma two, at the sample width of the format: 8 bits for NV12, 16
  // for P016. A format with a single plane names itself and leaves the second entry Unknown.
  EXPECT_EQ(table[NV12].planeFormats, (std::array{R8Typeless, R8G8Typeless}));
  EXPECT_EQ(table[P016].planeFormats, (std::array{R16Typeless, R16G16Typeless}));
  EXPECT_EQ(table[R8Unorm].planeFormats, (std::array{R8Unorm, Unknown}));
  EXPECT_EQ(table[A8P8].channels[kAlpha].position, 1u);
  EXPECT_EQ(table[A8P8].componentCount, 1u);
  EXPECT_EQ(table[A8Unorm].presentMask, 0b1000u);
}

// The query adds its bits to what the caller passes in, with two exceptions: a typeless format
// clears the mask, and a hidden one replaces it with 0x80000000.
TEST(FormatSupport, AddsToTheMaskButForTypelessAndHiddenFormats) {
  const auto supportOf = [](const FormatTable& table, DxgiFormat format, u32 before) {
    auto support = Flags<FormatSupport>::FromBits(before);
    table.GetFormatSupportFlags(format, support);
    return support.Bits();
  };
  // The second table differs only in showing the video formats. There AYUV keeps the incoming 0x1
  // and gains the top bit, while the first table drops the 0x1 for NV12.
  const HwlFormatTable direct3d12({}), older({.hideVideoFormats = false});
  EXPECT_EQ(supportOf(direct3d12, R8G8B8A8Typeless, 0xFF), 0u);
  EXPECT_EQ(supportOf(older, AYUV, 0x1), 0x80000001u);
  EXPECT_EQ(supportOf(direct3d12, NV12, 0x1), 0x80000000u);
  EXPECT_NE(supportOf(older, NV12, 0) & 0x2, 0u);
  const u32 integerTarget = supportOf(direct3d12, R8G8B8A8Uint, 0);
  // The mask picks three bits, and the result shows that an integer format gets 0x2000 and 0x2 but
  // not 0x4.
  EXPECT_EQ(integerTarget & 0x2006, 0x2002u);
  EXPECT_EQ(supportOf(direct3d12, R32G32B32A32Float, 0) & 0x10000, 0u);
  for (const DxgiFormat format : {R1Unorm, R8G8B8G8Unorm, G8R8G8B8Unorm}) {
    EXPECT_EQ(supportOf(direct3d12, format, 0) & 0x10000, 0u) << "format " << u32(format);
  }
  const auto wordsOf = [](const ddi::Box& box) {
    return std::array{box.left, box.top, box.front, box.right, box.bottom, box.back};
  };
  // For this two-texel format the box stays in texels: the right edge rounds up from 7 to 8, and
  // the left edge stays odd.
  EXPECT_EQ(wordsOf(ConvertBoxToBlocks(R8G8B8G8Unorm, {1, 2, 0, 7, 3, 1})), (std::array<u32, 6>{1, 2, 0, 8, 3, 1}));
  // For 4x4 blocks the near edges round down and the far edges up, so 5 to 9 becomes 1 to 3 and
  // partly covered blocks are included. Depth is not divided.
  EXPECT_EQ(wordsOf(ConvertBoxToBlocks(BC3Unorm, {5, 6, 2, 9, 9, 3})), (std::array<u32, 6>{1, 1, 2, 3, 3, 3}));
}

TEST(FormatTable, FollowsItsDevice) {
  // Each option shows in one answer below: the tier in the blending of R16Snorm, the plain codes
  // in legacyCode, and the level count in the sample query.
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
  // MapInternalFormatCode can produce 118, as the next check shows, yet this function does not
  // accept it, so the two are not inverses.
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

// Runs of legacy codes that name consecutive formats.
struct CodeRun {
  // Both codes are inclusive. The format advances with the code, so in {353, 357, 5} code 355
  // names format 7.
  u32 firstCode, lastCode, firstFormat;
};

TEST(FormatCodes, EveryLegacyCodeNamesItsFormat) {
  constexpr CodeRun kInternal[] = {
      {350, 350, 1},  {351, 352, 3},  {353, 357, 5},  {358, 361, 12}, {362, 362, 17}, {363, 368, 18}, {369, 371, 25},
      {372, 376, 29}, {377, 381, 36}, {382, 384, 42}, {385, 385, 46}, {386, 391, 47}, {392, 392, 53}, {393, 401, 56},
      {402, 403, 66}, {404, 418, 70}, {419, 428, 90}, {21, 22, 87},   {23, 23, 85},   {24, 24, 86},   {25, 25, 86},
      {26, 26, 115},  {28, 28, 65},   {31, 31, 24},   {32, 32, 28},   {33, 33, 28},   {34, 34, 35},   {36, 36, 11},
      {40, 40, 114},  {41, 41, 113},  {60, 60, 51},   {63, 63, 31},   {64, 64, 37},   {71, 71, 40},   {74, 74, 45},
      {80, 80, 55},   {110, 110, 13}, {111, 111, 54}, {112, 112, 34}, {113, 113, 10}, {114, 114, 41}, {115, 115, 16},
      {116, 116, 2},  {119, 119, 89},
  };
  for (const auto& [firstCode, lastCode, firstFormat] : kInternal) {
    for (u32 code = firstCode; code <= lastCode; ++code) {
      EXPECT_EQ(FourCcToFormat(code), DxgiFormat(firstFormat + code - firstCode)) << "code " << code;
    }
  }
  const std::pair<u32, DxgiFormat> kFourCcs[] = {
      {FourCc("NV11"), NV11},          {FourCc("NV12"), NV12},          {FourCc("YUY2"), YUY2},
      {FourCc("AI44"), AI44},          {FourCc("DXT1"), BC1Unorm},      {FourCc("DXT2"), BC2Unorm},
      {FourCc("DXT3"), BC2Unorm},      {FourCc("DXT4"), BC2Unorm},      {FourCc("DXT5"), BC2Unorm},
      {FourCc("RGBG"), R8G8B8G8Unorm}, {FourCc("GRGB"), G8R8G8B8Unorm}, {FourCc("AYUV"), Unknown},
  };
  for (const auto& [code, format] : kFourCcs) EXPECT_EQ(FourCcToFormat(code), format) << "code " << code;
  // Codes just outside the runs, such as 20 and 429, and in the gaps between them, such as 27 and
  // 118, must not be taken for a neighbor.
  for (const u32 code : {0u, 20u, 27u, 118u, 429u, 1000u, 0x3231564Du}) {
    EXPECT_EQ(FourCcToFormat(code), Unknown) << "code " << code;
  }
}

// The third field of a run is used differently here: it is the one older code that all codes of
// the run share, so it does not advance.
TEST(FormatCodes, InternalCodesMapToTheKernelsOlderOnes) {
  constexpr CodeRun kPlain[] = {
      {350, 352, 116},
      {353, 356, 0},
      {357, 358, 36},
      {359, 360, 110},
      {361, 367, 115},
      {370, 370, 65},
      {371, 373, 32},
      {374, 375, 63},
      {376, 377, 34},
      {378, 379, 64},
      {380, 380, 114},
      {381, 381, 71},
      {382, 383, 114},
      {384, 384, 74},
      {385, 385, 76},
      {386, 386, 74},
      {387, 391, 60},
      {392, 396, 111},
      {397, 401, 92},
      {402, 402, 118},
      {403, 403, 114},
      {404, 406, FourCc("DXT1")},
      {407, 409, FourCc("DXT2")},
      {410, 412, FourCc("DXT4")},
      {413, 418, FourCc("DXT1")},
      {419, 420, 21},
      {421, 422, 22},
      {423, 428, FourCc("DXT4")},
  };
  for (const auto& [firstCode, lastCode, plain] : kPlain) {
    for (u32 code = firstCode; code <= lastCode; ++code) {
      EXPECT_EQ(MapInternalFormatCode(code), plain) << "code " << code;
    }
  }
  // Codes outside the runs pass through unchanged. That includes 368 and 369, which lie in a gap,
  // and four-character codes.
  for (const u32 code : {0u, 21u, 349u, 368u, 369u, 429u, FourCc("NV12")}) EXPECT_EQ(MapInternalFormatCode(code), code);
}

// Only formats that begin with blue, or are alpha alone, store their channels out of order.
TEST(HardwareCodes, ComponentSwapOfEveryFormat) {
  for (u32 number = 0; number < kDxgiFormatCount; ++number) {
    const DxgiFormat format = DxgiFormat(number);
    HwComponentSwap expected = HwComponentSwap::Standard;
    if (IsOneOf(format, B5G5R5A1Unorm, B4G4R4A4Unorm, B8G8R8A8Unorm, B8G8R8X8Unorm, B8G8R8A8Typeless, B8G8R8A8UnormSrgb,
                B8G8R8X8Typeless, B8G8R8X8UnormSrgb)) {
      expected = HwComponentSwap::Alternate;
    } else if (format == B5G6R5Unorm) {
      // Blue first in a three-component format is the reversed standard order, while blue first
      // with four components is the alternate one.
      expected = HwComponentSwap::StandardReversed;
    } else if (format == A8Unorm) {
      expected = HwComponentSwap::AlternateReversed;
    }
    EXPECT_EQ(ToHwComponentSwap(format), expected) << "format " << number;
  }
}

// Rows that no format of the table has still get the swap that their channel positions give.
TEST(HardwareCodes, ComponentSwapFollowsTheChannelPositions) {
  constexpr u8 Z = FormatChannel::kZero, O = FormatChannel::kOne;
  const struct {
    u32 count;
    // The place of each channel in the element, or Z or O for a constant. Orders that fit no
    // pattern fall back to Standard, such as {1, 0, 2, O}, and so does a count of 0.
    std::array<u8, 4> positions;  // red, green, blue, alpha
    HwComponentSwap swap;
  } cases[] = {
      {1, {0, Z, Z, O}, HwComponentSwap::Standard},          {1, {Z, 0, Z, O}, HwComponentSwap::Alternate},
      {1, {Z, Z, 0, O}, HwComponentSwap::StandardReversed},  {1, {Z, Z, Z, 0}, HwComponentSwap::AlternateReversed},
      {1, {Z, Z, Z, O}, HwComponentSwap::Standard},          {2, {0, 1, Z, O}, HwComponentSwap::Standard},
      {2, {0, Z, Z, 1}, HwComponentSwap::Alternate},         {2, {1, 0, Z, O}, HwComponentSwap::StandardReversed},
      {2, {1, Z, Z, 0}, HwComponentSwap::AlternateReversed}, {2, {Z, 0, 1, O}, HwComponentSwap::Standard},
      {3, {0, 1, 2, O}, HwComponentSwap::Standard},          {3, {0, 1, Z, 2}, HwComponentSwap::Alternate},
      {3, {2, 1, 0, O}, HwComponentSwap::StandardReversed},  {3, {2, 1, Z, 0}, HwComponentSwap::AlternateReversed},
      {3, {1, 0, 2, O}, HwComponentSwap::Standard},          {4, {0, 1, 2, 3}, HwComponentSwap::Standard},
      {4, {2, 1, 0, 3}, HwComponentSwap::Alternate},         {4, {2, 1, 0, O}, HwComponentSwap::Alternate},
      {4, {2, 1, 0, Z}, HwComponentSwap::Standard},          {4, {3, 2, 1, 0}, HwComponentSwap::StandardReversed},
      {4, {1, 2, 3, 0}, HwComponentSwap::AlternateReversed}, {4, {0, 1, 3, 2}, HwComponentSwap::Standard},
      {0, {0, 1, 2, 3}, HwComponentSwap::Standard},
  };
  for (const auto& [count, positions, swap] : cases) {
    // The overload that takes a row needs only the count and the positions, so the rest keeps its
    // defaults.
    FormatInfo row{.componentCount = count};
    for (u32 channel = 0; channel < 4; ++channel) row.channels[channel].position = positions[channel];
    EXPECT_EQ(ToHwComponentSwap(row), swap) << count << " components, red at " << u32(positions[0]);
  }
}

TEST(HardwareCodes, FamiliesShareCodesAndEachUseHasItsOwn) {
  for (const DxgiFormat format : {R8G8B8A8UnormSrgb, R8G8B8A8Sint, R8G8B8A8Typeless}) {
    EXPECT_EQ(ToHwColorBufferFormat(format), HwDataFormat::C8_8_8_8);
  }
  EXPECT_EQ(ToHwImageDataFormat(R32G32B32Float), HwDataFormat::C32_32_32);
  EXPECT_EQ(ToHwBufferDataFormat(R32G32B32Float), HwDataFormat::C32_32_32);
  EXPECT_EQ(ToHwDepthFormat(R24UnormX8Typeless), HwDepthFormat::Unorm24);
  // The view of the depth part has no stencil code, and the view of the stencil part has neither
  // code. Only the full depth-stencil format gives both.
  EXPECT_EQ(ToHwStencilFormat(R24UnormX8Typeless), HwStencilFormat::Invalid);
  EXPECT_EQ(ToHwDepthFormat(X24TypelessG8Uint), HwDepthFormat::Invalid);
  EXPECT_EQ(ToHwStencilFormat(X24TypelessG8Uint), HwStencilFormat::Invalid);
  EXPECT_EQ(ToHwDepthFormat(D16Unorm), HwDepthFormat::Unorm16);
  EXPECT_EQ(ToHwDepthFormat(D32FloatS8X24Uint), HwDepthFormat::Float32);
  EXPECT_EQ(ToHwStencilFormat(D32FloatS8X24Uint), HwStencilFormat::Uint8);
  // Alpha alone works as a color buffer and as an image, though the buffer lookup refuses it.
  EXPECT_EQ(ToHwColorBufferFormat(A8Unorm), HwDataFormat::C8);
  EXPECT_EQ(ToHwImageDataFormat(A8Unorm), HwDataFormat::C8);
  // Block-compressed, shared exponent and one-bit formats can be read as images but not used as
  // color buffers or typed buffers.
  for (const DxgiFormat format : {BC1Unorm, BC4Snorm, BC6HSf16, BC7UnormSrgb, R9G9B9E5SharedExp, R1Unorm}) {
    EXPECT_NE(ToHwImageDataFormat(format), HwDataFormat::Invalid) << "format " << u32(format);
    EXPECT_EQ(ToHwColorBufferFormat(format), HwDataFormat::Invalid) << "format " << u32(format);
    EXPECT_EQ(ToHwBufferDataFormat(format), HwDataFormat::Invalid) << "format " << u32(format);
  }
  EXPECT_EQ(ToHwColorBufferFormat(AYUV), HwDataFormat::C8_8_8_8);
  EXPECT_EQ(ToHwImageDataFormat(YUY2), HwDataFormat::C8_8);
  EXPECT_EQ(ToHwColorBufferFormat(YUY2), HwDataFormat::Invalid);
  // Walks the video formats by number, so it relies on their enumerators being consecutive from
  // AYUV to A8P8. The two skipped ones have the codes checked above.
  for (u32 number = ToUnderlying(AYUV); number <= ToUnderlying(A8P8); ++number) {
    const DxgiFormat format = DxgiFormat(number);
    if (IsOneOf(format, AYUV, YUY2)) continue;
    EXPECT_EQ(ToHwImageDataFormat(format), HwDataFormat::Invalid) << "format " << number;
    EXPECT_EQ(ToHwColorBufferFormat(format), HwDataFormat::Invalid) << "format " << number;
  }
}

}  // namespace
}  // namespace qor
