// The codes by which descriptors and target registers name the layout of an element.
#pragma once

#include "interface/dxgi_format.h"

namespace qor {

struct FormatInfo;

// One numbering serves colour buffers, images and buffers; each has only some of the codes. They are named by the bits
// of the components, lowest first.
enum class HwDataFormat : u32 {
  Invalid = 0,
  C8 = 1,
  C16 = 2,
  C8_8 = 3,
  C32 = 4,
  C16_16 = 5,
  C11_11_10 = 6,
  C10_11_11 = 7,
  C2_10_10_10 = 8,
  C10_10_10_2 = 9,
  C8_8_8_8 = 10,
  C32_32 = 11,
  C16_16_16_16 = 12,
  C32_32_32 = 13,
  C32_32_32_32 = 14,
  C5_6_5 = 16,
  C5_5_5_1 = 17,
  C1_5_5_5 = 18,
  C4_4_4_4 = 19,
  C24_8 = 20,
  C8_24 = 21,
  C32_8_24 = 22,
  PixelPairRgbg = 32,
  PixelPairGrgb = 33,
  SharedExponent = 34,
  BC1 = 35,
  BC2 = 36,
  BC3 = 37,
  BC4 = 38,
  BC5 = 39,
  BC6 = 40,
  BC7 = 41,
  C4_4 = 57,
  C1 = 59,
};

enum class HwNumberFormat : u32 { Unorm = 0, Snorm = 1, Uint = 4, Sint = 5, Float = 7, Srgb = 9 };
enum class HwDepthFormat : u32 { Invalid, Unorm16, Unorm24, Float32 };
enum class HwStencilFormat : u32 { Invalid, Uint8 };

// The order in which a colour buffer stores the channels; for four of them RGBA, BGRA, ABGR and ARGB.
enum class HwComponentSwap : u32 { Standard, Alternate, StandardReversed, AlternateReversed };

// All formats of a family share their codes.
HwDataFormat ToHwColorBufferFormat(DxgiFormat format);
HwDataFormat ToHwImageDataFormat(DxgiFormat format);
HwDataFormat ToHwBufferDataFormat(DxgiFormat format);
HwDepthFormat ToHwDepthFormat(DxgiFormat format);
HwStencilFormat ToHwStencilFormat(DxgiFormat format);
HwComponentSwap ToHwComponentSwap(DxgiFormat format);
// By the count and the positions of the row's channels.
HwComponentSwap ToHwComponentSwap(const FormatInfo& info);

}  // namespace qor
