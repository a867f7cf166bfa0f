// The rows of the blit library's format table.
#include "driver/blit/core/blit_format.h"

#include "common/bits.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

using enum ChannelSource;
// This lies outside the enumerators of ChannelSource, so it can't clash with a real source. It
// stays in kRows, and the table's constructor replaces it in its own copies.
constexpr auto Absent = ChannelSource(0xFF);

enum class Converters { Neither, Pack, Unpack, Both };

constexpr BlitFormatInfo Row(BlitFormat format, u8 bits, BlitNumericKind kind, u8 components,
                             std::array<ChannelSource, 4> sources, std::array<u8, 4> widths, Converters converters) {
  using enum Converters;
  return {format,
          kind,
          bits,
          components,
          sources,
          widths,
          IsOneOf(converters, Pack, Both),
          IsOneOf(converters, Unpack, Both)};
}

// The format list is expanded here a second time, after the enum in the header. Sources and widths
// come in parentheses, so that their commas don't split the macro's arguments, and QOR_LIST turns
// those into braces.
constexpr BlitFormatInfo kRows[] = {
#define QOR_LIST(...) \
  { __VA_ARGS__ }
#define QOR_BLIT_FORMAT(name, number, bits, kind, components, sources, widths, converters)          \
  Row(BlitFormat::name, bits, BlitNumericKind::kind, components, QOR_LIST sources, QOR_LIST widths, \
      Converters::converters),
#include "driver/blit/core/blit_formats.def"
#undef QOR_BLIT_FORMAT
#undef QOR_LIST
};

// A plane's view keeps the number of its video format, which the hardware's choice of component order reads.
constexpr BlitFormatInfo Luma(BlitFormat video, u8 bits, ChannelSource y) {
  // The channel widths and both converter flags keep their defaults, so UnpackPixel answers
  // NotSupported for a video format.
  return {video, BlitNumericKind::Unorm, bits, 1, {y, y, y, y}};
}
constexpr BlitFormatInfo Chroma(BlitFormat video, u8 bits, ChannelSource u, ChannelSource v) {
  return {video, BlitNumericKind::Unorm, bits, 2, {u, u, v, v}};
}

using enum BlitFormat;
// Find indexes this by number less kRowCount, so the rows must keep the order of the enum from
// PackedYuyv on: Nv12 is 164, hence row 4. In the packed formats with 16-bit luma, one 32-bit
// chroma element spans two luma elements. An empty plane yields a default row, not null.
constexpr BlitFormatInfo kVideoPlanes[][BlitFormatTable::kPlaneCount] = {
    {Luma(PackedYuyv, 16, C0), Chroma(PackedYuyv, 32, C1, C3), {}},
    {Luma(PackedUyvy, 16, C1), Chroma(PackedUyvy, 32, C0, C2), {}},
    {Luma(ThreePlanes, 8, C0), Luma(ThreePlanes, 8, C0), Luma(ThreePlanes, 8, C0)},
    {Luma(TwoPlanesUv, 8, C0), Chroma(TwoPlanesUv, 16, C0, C1), {}},
    {Luma(Nv12, 8, C0), Chroma(Nv12, 16, C0, C1), {}},
    {Luma(TwoPlanesVu, 8, C0), Chroma(TwoPlanesVu, 16, C1, C0), {}},
    {Luma(PackedYvyu, 16, C0), Chroma(PackedYvyu, 32, C3, C1), {}},
    {Luma(PackedVyuy, 16, C1), Chroma(PackedVyuy, 32, C2, C0), {}},
    {Luma(PackedVuya, 32, C2), Chroma(PackedVuya, 32, C1, C0), {}},
};

}  // namespace

BlitFormatTable::BlitFormatTable(bool missingChannelsAreOne) {
  for (BlitFormatInfo row : kRows) {
    for (ChannelSource& source : row.channelSource) {
      if (source == Absent) source = missingChannelsAreOne ? One : Zero;
    }
    // Placing rows by number lets the list come in any order. A number without a row keeps the
    // default: format None, zero bits, no converters.
    rows_[ToUnderlying(row.format)] = row;
  }
}

const BlitFormatInfo* BlitFormatTable::Find(BlitFormat format, u32 plane) const {
  const u32 number = ToUnderlying(format);
  if (number < kRowCount) return &rows_[number];
  return format <= BlitFormat::PackedVuya && plane < kPlaneCount ? &kVideoPlanes[number - kRowCount][plane] : nullptr;
}

// This measures plane 0, so Nv12 gives 1 and PackedYuyv 2. A format of less than 8 bits gives 0 as
// well, by the integer division.
u32 BlitFormatTable::ElementBytes(BlitFormat format) const {
  const BlitFormatInfo* info = Find(format);
  return info ? info->ElementBytes() : 0;
}

// On NotSupported the colour is left untouched.
BlitResult BlitFormatTable::UnpackPixel(BlitFormat format, const void* element, BlitColor& color,
                                        bool linearize) const {
  const BlitFormatInfo* info = Find(format);
  if (!info || !info->canUnpack) return BlitResult::NotSupported;
  color = info->Unpack(element);
  // Alpha isn't sRGB-encoded, so it passes through unchanged.
  if (linearize) color = {SrgbToLinear(color[0]), SrgbToLinear(color[1]), SrgbToLinear(color[2]), color[3]};
  return BlitResult::Ok;
}

bool IsBlitDepthStencilFormat(BlitFormat format) {
  using enum BlitFormat;
  return IsOneOf(format, D32FloatS8X24, D32FloatS8, D32Float, D24UnormS8, D24UnormX8, D16Unorm, D24FloatS8, D16UnormS8);
}

bool IsBlitAlphaFormat(BlitFormat format) {
  using enum BlitFormat;
  // The ranges compare format numbers, so a format numbered between two ends counts as one with
  // alpha.
  const auto within = [format](BlitFormat first, BlitFormat last) { return format >= first && format <= last; };
  return within(R32G32B32A32Float, R32G32B32A32Sint) || within(R16G16B16A16Float, R16G16B16A16Sint) ||
         within(R8G8B8A8Unorm, R8G8B8A8Sint) ||
         IsOneOf(format, R10G10B10A2Unorm, R10G10B10A2Uint, A8Unorm, B5G5R5A1Unorm, B8G8R8A8Unorm);
}

BlitFormat GetFragmentMaskFormat(u32 fragments, u32 samples) {
  using enum BlitFormat;
  if (samples == 2) return fragments == 1 ? MaskS2F1 : MaskS2F2;
  if (!IsOneOf(samples, 4u, 8u, 16u) || !IsOneOf(fragments, 1u, 2u, 4u, 8u)) return None;
  constexpr BlitFormat kMasks[3][4] = {{MaskS4F1, MaskS4F2, MaskS4F4, None},
                                       {MaskS8F1, MaskS8F2, MaskS8F4, MaskS8F8},
                                       {MaskS16F1, MaskS16F2, MaskS16F4, MaskS16F8}};
  // The checks above keep both indices in bounds. For 8 samples and 4 fragments they are Log2(2) =
  // 1 and Log2(4) = 2, which picks MaskS8F4.
  return kMasks[Log2(samples / 4)][Log2(fragments)];
}

// Inverts GetFragmentMaskFormat by trying its inputs in ascending order; the first match wins, so
// MaskS2F2 gives 2 and 2.
FragmentMaskCounts FragmentMaskCountsOf(BlitFormat format) {
  for (u32 samples : {2u, 4u, 8u, 16u}) {
    for (u32 fragments : {1u, 2u, 4u, 8u}) {
      // Without the test for None, that format would match 4 samples with 8 fragments, a pair that
      // has no mask.
      if (format != BlitFormat::None && GetFragmentMaskFormat(fragments, samples) == format)
        return {samples, fragments};
    }
  }
  return {};
}

}  // namespace qor
