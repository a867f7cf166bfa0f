// The blit library's own formats, and the conversion of their elements to and from four floats.
#pragma once

#include <array>

#include "driver/blit/core/blit_types.h"

namespace qor {

enum class BlitFormat : u32 {
  None = 0,
#define QOR_BLIT_FORMAT(name, number, ...) name = number,
#include "driver/blit/core/blit_formats.def"
#undef QOR_BLIT_FORMAT
  // The video formats, which have a luma view (plane 0) and chroma views.
  PackedYuyv = 160,
  PackedUyvy,
  ThreePlanes,
  TwoPlanesUv,
  Nv12,
  TwoPlanesVu,
  PackedYvyu,
  PackedVyuy,
  PackedVuya,
};

enum class BlitNumericKind : u8 { None = 0, Unorm = 2, Snorm = 3, Uint = 4, Sint = 5, UnormUint = 6, Float = 8 };

// What a channel reads: a stored component, counted from the lowest bits, or a constant.
enum class ChannelSource : u8 { C0, C1, C2, C3, Zero, One };

using BlitColor = std::array<float, 4>;
inline constexpr u32 kAllChannels = 0xF;

struct BlitFormatInfo {
  BlitFormat format = BlitFormat::None;
  BlitNumericKind numericKind = BlitNumericKind::None;
  u8 bitsPerElement = 0;
  u8 componentCount = 0;
  std::array<ChannelSource, 4> channelSource{};
  std::array<u8, 4> channelBits{};
  bool canPack = false;
  bool canUnpack = false;

  u32 ElementBytes() const { return bitsPerElement / 8u; }

  // Stores the channels of the mask and keeps the others. Integers too come as floats. `bitIndex` is for the one-bit
  // format, whose elements share a byte.
  void Pack(const BlitColor& color, u32 bitIndex, void* element, u32 channelMask = kAllChannels) const;
  BlitColor Unpack(const void* element, u32 bitIndex = 0) const;
  // The values that the codes `Pack` stores for the colour stand for, channel by channel; a channel the format does
  // not store keeps its value.
  BlitColor Quantize(const BlitColor& color) const;
};

class BlitFormatTable {
 public:
  static constexpr u32 kPlaneCount = 3;

  explicit BlitFormatTable(bool missingChannelsAreOne);

  // Null for a number beyond the formats. Only the video formats heed the plane.
  const BlitFormatInfo* Find(BlitFormat format, u32 plane = 0) const;
  // 0 for a number beyond the formats.
  u32 ElementBytes(BlitFormat format) const;

  // `linearize` decodes sRGB.
  BlitResult UnpackPixel(BlitFormat format, const void* element, BlitColor& color, bool linearize) const;

 private:
  static constexpr u32 kRowCount = ToUnderlying(BlitFormat::PackedYuyv);

  std::array<BlitFormatInfo, kRowCount> rows_{};
};

bool IsBlitDepthStencilFormat(BlitFormat format);
bool IsBlitAlphaFormat(BlitFormat format);
// None where the hardware has no such mask.
BlitFormat GetFragmentMaskFormat(u32 fragments, u32 samples);
// The counts that GetFragmentMaskFormat took; zeros for a format that is no fragment mask.
struct FragmentMaskCounts {
  u32 samples = 0;
  u32 fragments = 0;
};
FragmentMaskCounts FragmentMaskCountsOf(BlitFormat format);

}  // namespace qor
