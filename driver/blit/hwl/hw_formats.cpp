/*
 * Translates the library's formats, tile modes and numeric kinds into hardware codes, and sorts
 * clear colours into the codes that a fast clear fills into colour metadata. The functions keep no
 * state and work on the enumerators' underlying numbers, so renumbering BlitFormat or BlitTileMode
 * silently changes what they answer. Layout lookups try a table shared by colour targets, images
 * and buffers, then, for the first two, a list of their own. ChooseExportFormat builds on the
 * others: the layout and the component swap give a channel class, which decides the export
 * together with the numeric kind and the widest channel.
 */
#include "driver/blit/hwl/hw_formats.h"

#include <algorithm>
#include <cmath>

#include <initializer_list>
#include "common/bits.h"

namespace qor {
namespace {

using enum HwColorFormat;

// Both ends belong to the range, so a single format is written with the same number twice.
struct FormatRange {
  u32 first, last;
  HwColorFormat code;
};

// Scans in order and answers the first range that holds the number, so where ranges overlap the
// earlier one wins. A number in no range gives Invalid, which callers use to go on to another
// list.
constexpr HwColorFormat Lookup(std::initializer_list<FormatRange> ranges, u32 number) {
  for (const FormatRange& range : ranges) {
    if (number >= range.first && number <= range.last) return range.code;
  }
  return Invalid;
}

// The layouts that colour targets, images and buffers share.
// clang-format off
constexpr std::initializer_list<FormatRange> kCommonLayouts = {
    {1, 3, X32Y32Z32W32}, {108, 109, X32Y32Z32W32}, {7, 11, X16Y16Z16W16}, {110, 112, X16Y16Z16W16},
    {12, 14, X32Y32}, {118, 118, X32Y32}, {140, 141, X32Y32}, {18, 21, X2Y10Z10W10}, {22, 23, X10Y10Z10W2},
    {24, 24, X10Y11Z11}, {25, 28, X8Y8Z8W8}, {82, 84, X8Y8Z8W8}, {103, 107, X8Y8Z8W8}, {29, 33, X16Y16},
    {116, 117, X16Y16}, {142, 143, X16Y16}, {34, 37, X32}, {60, 60, X32}, {64, 64, X32}, {67, 67, X32},
    {122, 123, X32}, {128, 129, X32}, {134, 135, X32}, {41, 44, X8Y8}, {115, 115, X8Y8}, {144, 145, X8Y8}, {45, 50, X16},
    {58, 59, X16}, {62, 63, X16}, {65, 66, X16}, {124, 125, X16}, {130, 131, X16}, {136, 137, X16},
    {51, 55, X8}, {57, 57, X8}, {61, 61, X8}, {126, 127, X8}, {132, 133, X8}, {138, 139, X8},
};
// clang-format on

constexpr u32 kVideoFirst = 160, kPlanarFirst = 163, kPlanarLast = 165;
// The highest number the layout lookups accept. A new format past it stays Invalid for colour
// targets and images until this is raised too.
constexpr u32 kLastFormat = 168;

bool IsOneOfNumbers(u32 number, std::initializer_list<u32> numbers) {
  return std::ranges::find(numbers, number) != numbers.end();
}

// The two-plane video formats: the luma plane and the chroma plane.
HwColorFormat PlanarLayout(u32 plane) { return plane == 0 ? X8 : plane == 1 ? X8Y8 : Invalid; }

u32 WidestChannel(const BlitFormatInfo& format) { return *std::ranges::max_element(format.channelBits); }

}  // namespace

// Tests exclusions alone: 0 and numbers past the last format also answer true here. ToColorFormat
// therefore checks the range itself before asking.
bool IsColorTargetFormat(BlitFormat format) {
  const u32 n = ToUnderlying(format);
  return !(IsOneOfNumbers(n, {4, 5, 6, 56, 91, 92}) || (n >= 68 && n <= 77) || (n >= 119 && n <= 121));
}

// The plane matters just for formats 163 to 165; the others ignore it. Format 164 gives X8 for
// plane 0, X8Y8 for plane 1 and Invalid for a higher plane.
HwColorFormat ToColorFormat(BlitFormat format, u32 plane) {
  const u32 n = ToUnderlying(format);
  if (n == 0 || n > kLastFormat || !IsColorTargetFormat(format)) return Invalid;
  if (n >= kPlanarFirst && n <= kPlanarLast) return PlanarLayout(plane);
  if (const HwColorFormat common = Lookup(kCommonLayouts, n); common != Invalid) return common;
  // clang-format off
  return Lookup({{157, 158, X32Y32}, {15, 17, DepthStencil64}, {160, 161, X8Y8Z8W8}, {166, 168, X8Y8Z8W8},
                 {154, 156, X32}, {38, 40, X8Y24}, {152, 153, X16}, {159, 159, X16}, {146, 151, X8},
                 {162, 162, X8}, {78, 78, X5Y6Z5}, {85, 85, X5Y6Z5}, {79, 81, X1Y5Z5W5}, {87, 87, X5Y5Z5W1},
                 {89, 89, X5Y5Z5W1}, {93, 100, X4Y4Z4W4}}, n);
  // clang-format on
}

// 0 stands for no depth format; among the formats with a DepthStencil64 or X8Y24 layout, 17 and 40
// get it too.
u32 ToDepthFormat(BlitFormat format) {
  const u32 n = ToUnderlying(format);
  if (IsOneOfNumbers(n, {15, 16, 34, 35})) return 3;
  if (IsOneOfNumbers(n, {38, 39})) return 2;
  return IsOneOfNumbers(n, {46, 47, 159}) ? 1 : 0;
}

HwColorFormat ToImageFormat(BlitFormat format, u32 plane) {
  const u32 n = ToUnderlying(format);
  if (n == 0 || n > kLastFormat) return Invalid;
  if (n >= kPlanarFirst && n <= kPlanarLast) return PlanarLayout(plane);
  // Unlike a colour target, which sees these formats as X8Y8Z8W8 whatever the plane, an image sees
  // two layouts: X8Y8 through plane 0 and X8Y8Z8W8 through plane 1.
  if (IsOneOfNumbers(n, {160, 161, 166, 167})) return plane == 0 ? X8Y8 : plane == 1 ? X8Y8Z8W8 : Invalid;
  // The hardware codes run in the same order as these formats, so an offset replaces a table: 146
  // gives 44, 150 gives 48 and 158 gives 56. Both sequences must stay contiguous.
  if (n >= 146 && n <= 158) return HwColorFormat(44 + (n - 146));
  if (const HwColorFormat common = Lookup(kCommonLayouts, n); common != Invalid) return common;
  // clang-format off
  return Lookup({{4, 6, X32Y32Z32}, {15, 17, DepthStencil64}, {168, 168, X8Y8Z8W8}, {38, 40, X8Y24},
                 {159, 159, X16}, {162, 162, X8}, {56, 56, HwColorFormat(59)}, {68, 68, HwColorFormat(34)},
                 {69, 69, HwColorFormat(32)}, {70, 70, HwColorFormat(33)}, {71, 71, HwColorFormat(35)},
                 {72, 72, HwColorFormat(36)}, {73, 73, HwColorFormat(37)}, {74, 75, HwColorFormat(38)},
                 {76, 77, HwColorFormat(39)}, {78, 78, X5Y6Z5}, {85, 86, X5Y6Z5}, {79, 81, X1Y5Z5W5},
                 {87, 90, X5Y5Z5W1}, {93, 100, X4Y4Z4W4}, {101, 102, HwColorFormat(57)},
                 {114, 114, HwColorFormat(57)}, {119, 121, HwColorFormat(7)}}, n);
  // clang-format on
}

HwColorFormat ToBufferFormat(BlitFormat format) {
  const u32 n = ToUnderlying(format);
  // 115 has to be turned away before the lookup, because the shared table would answer X8Y8 for
  // it.
  if (n == 0 || n > 145 || (n >= 38 && n <= 40) || n == 115) return Invalid;
  if (n >= 4 && n <= 6) return X32Y32Z32;
  if (n >= 119 && n <= 121) return HwColorFormat(7);
  return Lookup(kCommonLayouts, n);
}

// Answers how the stored components are ordered among the channels, as a number from 0 to 3 whose
// meaning depends on the component count. With four components, RGBA order is 0, BGRA is 1 and
// ABGR is 2. For two to four components 3 is also the fallback, so an order that matches nothing
// is not reported.
u32 GetBlitComponentSwap(const BlitFormatInfo& format) {
  const u32 n = ToUnderlying(format.format);
  if (n >= kVideoFirst && n <= kLastFormat) return n == kLastFormat ? 1 : 0;
  const auto reads = [&](u32 channel, u32 component) {
    return format.channelSource[channel] == ChannelSource(component);
  };
  constexpr u32 R = 0, G = 1, B = 2, A = 3;
  switch (format.componentCount) {
    case 1:
      // The swap is the index of the first channel that reads component 0: a format that feeds its
      // component to alpha alone gives 3, and one that copies it to all channels gives 0, since
      // red is tried first.
      for (u32 channel : {R, G, B, A}) {
        if (reads(channel, 0)) return channel;
      }
      return 0;
    case 2:
      if (reads(R, 0) && reads(G, 1)) return 0;
      if (reads(R, 0) && reads(A, 1)) return 1;
      return reads(G, 0) && reads(R, 1) ? 2 : 3;
    case 3:
      if (reads(R, 0) && reads(G, 1) && reads(B, 2)) return 0;
      if (reads(R, 0) && reads(G, 1) && reads(A, 2)) return 1;
      return reads(B, 0) && reads(G, 1) && reads(R, 2) ? 2 : 3;
    case 4:
      if (reads(R, 0) && reads(G, 1) && reads(B, 2) && reads(A, 3)) return 0;
      if (reads(B, 0) && reads(G, 1) && reads(R, 2) && reads(A, 3)) return 1;
      return reads(A, 0) && reads(B, 1) && reads(G, 2) && reads(R, 3) ? 2 : 3;
    default: return 0;
  }
}

// The classes are 1 for red alone, 2 for alpha alone, 3 for red with alpha, 4 for red with green,
// and 0 for everything else. Swaps 0 and 2 differ just in the order of red and green, so they
// share class 4.
u32 ClassifyColorChannels(HwColorFormat format, u32 swap) {
  if (format == X8 || format == X16 || format == X32) return swap == 0 ? 1 : swap == 3 ? 2 : 0;
  if (format == X8Y8 || format == X16Y16 || format == X32Y32) return swap == 0 || swap == 2 ? 4 : 3;
  return 0;
}

ExportFormat ChooseExportFormat(const BlitFormatInfo& format, bool blended, bool alphaWritten) {
  const BlitNumericKind kind = format.numericKind;
  const bool normalized = IsNormalized(kind) && !IsInteger(kind);
  const bool integer = IsInteger(kind) && !IsNormalized(kind);
  const bool isFloat = !normalized && !integer;
  const u32 widest = WidestChannel(format);
  const HwColorFormat layout = ToColorFormat(format.format);
  const u32 channels = ClassifyColorChannels(layout, GetBlitComponentSwap(format));
  // Comes before the width tests, so a lone red channel exports as R32 whatever its width or kind,
  // unless its format counts as an alpha format and alpha is written.
  if (channels == 1 && !(alphaWritten && IsBlitAlphaFormat(format.format))) return ExportFormat::R32;
  if ((normalized && widest <= 10) || (isFloat && widest <= 16)) return ExportFormat::Float16;
  // Floats of 16 bits have left already. A blended 16-bit normalized format matches nothing in
  // here and falls through to the 32-bit exports below, while integers keep their 16-bit export
  // even when blended.
  if (widest == 16) {
    if (integer && IsSigned(kind)) return ExportFormat::Sint16;
    if (normalized && IsSigned(kind) && !blended) return ExportFormat::Snorm16;
    if (integer) return ExportFormat::Uint16;
    if (normalized && !blended) return ExportFormat::Unorm16;
  }
  const bool wide = integer || (isFloat && widest > 16) || (normalized && widest == 16);
  // Classes 1 to 3 need no more than red and alpha, so two 32-bit channels carry them. Red with
  // green (4) and unclassified layouts (0) take all four: an 8-bit integer RGBA format ends up
  // with Abgr32.
  if (wide) return channels >= 1 && channels <= 3 ? ExportFormat::R32A32 : ExportFormat::Abgr32;
  return layout == X8Y24 || layout == X24Y8 || layout == DepthStencil64 ? ExportFormat::Abgr32 : ExportFormat::None;
}

// Counts the depth aspect alone: 15 and 16 answer 4 although their colour layout is
// DepthStencil64. 0 means that the format has no entry here.
u32 DepthBytesPerPixel(BlitFormat format) {
  const u32 n = ToUnderlying(format);
  if (IsOneOfNumbers(n, {15, 16, 34, 38, 39, 113})) return 4;
  return IsOneOfNumbers(n, {46, 159}) ? 2 : 0;
}

// The first group has the same number on both sides; the rest are renumbered, with 18 and 24
// sharing 15. A mode without an entry becomes 0, just as mode 0 does.
u32 ToHardwareArrayMode(BlitTileMode mode) {
  const u32 n = ToUnderlying(mode);
  if (IsOneOfNumbers(n, {1, 2, 3, 4, 7, 12, 13})) return n;
  switch (n) {
    case 16: return 8;
    case 17: return 14;
    case 18:
    case 24: return 15;
    case 19: return 5;
    case 20: return 6;
    case 21: return 9;
    case 22: return 10;
    case 23: return 11;
    default: return 0;
  }
}

// Normalized is tested first, so it wins for a kind that is also an integer.
HwNumberFormat ToNumberFormat(BlitNumericKind kind) {
  if (IsNormalized(kind)) return IsSigned(kind) ? HwNumberFormat::Snorm : HwNumberFormat::Unorm;
  if (IsInteger(kind)) return IsSigned(kind) ? HwNumberFormat::Sint : HwNumberFormat::Uint;
  return HwNumberFormat::Float;
}

// Spreads the colour over four channels, then compares colour and alpha with zero and one
// separately. Zero and One mean that both agree, ColorOne is full colour with zero alpha, AlphaOne
// is zero colour with full alpha, and any mix is Other. The words are raw integers for pure
// integer kinds and float bits for all others, normalized ones included.
FastClearCode ClassifyFastClearColor(const BlitFormatInfo& format, const std::array<u32, 4>& color) {
  struct Channel {
    u32 value = 0;
    u32 bits = 0;
  };
  std::array<Channel, 4> rgba{};
  const auto bits = [&](u32 channel) { return u32(format.channelBits[channel]); };
  const auto reads = [&](u32 channel, u32 component) {
    return format.channelSource[channel] == ChannelSource(component);
  };
  switch (format.componentCount) {
    case 1: {
      u32 first = 0;
      while (first < 3 && !reads(first, 0)) ++first;
      // One value stands for all four channels, so colour and alpha agree: a float 1.0 gives One,
      // never ColorOne.
      rgba.fill({color[first], bits(first)});
      break;
    }
    case 2: {
      rgba[0] = rgba[1] = rgba[2] = {color[0], bits(0)};
      // When the two components are red and green, in either order, green's word takes the place
      // of alpha: floats of red 0 and green 1 classify as AlphaOne. Otherwise the second component
      // is taken from alpha's word.
      const bool paired = (reads(0, 0) && reads(1, 1)) || (reads(0, 1) && reads(1, 0));
      rgba[3] = paired ? Channel{color[1], bits(1)} : Channel{color[3], bits(3)};
      break;
    }
    case 3:
      // Alpha keeps its initial 0, so white in a three-component format is ColorOne and not One.
      for (u32 c = 0; c < 3; ++c) rgba[c] = {color[c], bits(c)};
      break;
    case 4:
      for (u32 c = 0; c < 4; ++c) rgba[c] = {color[c], bits(c)};
      break;
    default: break;
  }

  const BlitNumericKind kind = format.numericKind;
  if (IsInteger(kind) && !IsNormalized(kind)) {
    const bool isSigned = IsSigned(kind);
    const auto maximum = [&](const Channel& c) -> u32 {
      // The widths of 32 and, for signed channels, of 0 are handled apart because the shift would
      // be out of range. An 8-bit channel peaks at 255 unsigned and 127 signed.
      if (!isSigned) return c.bits >= 32 ? 0xFFFFFFFF : (1u << c.bits) - 1;
      return c.bits >= 32 ? 0x7FFFFFFF : c.bits <= 1 ? 0 : (1u << (c.bits - 1)) - 1;
    };
    const auto atMaximum = [&](const Channel& c) {
      if (!isSigned && c.bits == 0) return true;
      // A value beyond the channel's range counts as its maximum, so 300 in an unsigned 8-bit
      // channel is full. Signed words are compared as signed, which keeps 0xFFFFFFFF, or -1, from
      // passing.
      return isSigned ? i32(c.value) >= i32(maximum(c)) : c.value >= maximum(c);
    };
    const bool zero = rgba[0].value == 0 && rgba[1].value == 0 && rgba[2].value == 0;
    const bool full = atMaximum(rgba[0]) && atMaximum(rgba[1]) && atMaximum(rgba[2]);
    if (rgba[3].value == 0) return zero ? FastClearCode::Zero : full ? FastClearCode::ColorOne : FastClearCode::Other;
    if (!atMaximum(rgba[3])) return FastClearCode::Other;
    return zero ? FastClearCode::AlphaOne : full ? FastClearCode::One : FastClearCode::Other;
  }
  // The comparison is exact: 0.999 is Other, as is NaN, while negative zero equals zero.
  const auto is = [&](u32 channel, float value) { return FloatFromBits(rgba[channel].value) == value; };
  const bool ones = is(0, 1.0f) && is(1, 1.0f) && is(2, 1.0f);
  const bool zeros = is(0, 0.0f) && is(1, 0.0f) && is(2, 0.0f);
  if (is(3, 1.0f)) return ones ? FastClearCode::One : zeros ? FastClearCode::AlphaOne : FastClearCode::Other;
  if (is(3, 0.0f)) return ones ? FastClearCode::ColorOne : zeros ? FastClearCode::Zero : FastClearCode::Other;
  return FastClearCode::Other;
}

}  // namespace qor
