// The hardware's codes for the library's formats and tile modes, the pixel shader's export format of a target, and
// the classification of clear colours.
#pragma once

#include "driver/blit/core/blit_format.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/formats/number_conversion.h"

namespace qor {

// The classes of a numeric kind.
inline bool IsNormalized(BlitNumericKind kind) { return ToUnderlying(kind) & 2; }
inline bool IsSigned(BlitNumericKind kind) { return ToUnderlying(kind) & 1; }
inline bool IsInteger(BlitNumericKind kind) { return ToUnderlying(kind) & 4; }

// The element layouts of colour targets; image and buffer formats use the same numbers and a few more.
enum class HwColorFormat : u32 {
  Invalid = 0,
  X8 = 1,
  X16 = 2,
  X8Y8 = 3,
  X32 = 4,
  X16Y16 = 5,
  X10Y11Z11 = 6,
  X11Y11Z10 = 7,
  X10Y10Z10W2 = 8,
  X2Y10Z10W10 = 9,
  X8Y8Z8W8 = 10,
  X32Y32 = 11,
  X16Y16Z16W16 = 12,
  X32Y32Z32 = 13,
  X32Y32Z32W32 = 14,
  X5Y6Z5 = 16,
  X1Y5Z5W5 = 17,
  X5Y5Z5W1 = 18,
  X4Y4Z4W4 = 19,
  X8Y24 = 20,
  X24Y8 = 21,
  DepthStencil64 = 22,
};

// The number type of descriptors and colour targets.
enum class HwNumberFormat : u32 { Unorm = 0, Snorm = 1, Uint = 4, Sint = 5, Float = 7, Srgb = 9 };

// What a pixel shader's colour output is packed as.
enum class ExportFormat : u32 {
  None = 0,
  R32 = 1,
  R32A32 = 3,
  Float16 = 4,
  Unorm16 = 5,
  Snorm16 = 6,
  Uint16 = 7,
  Sint16 = 8,
  Abgr32 = 9,
};

// The fast-clear code of compression metadata.
enum class FastClearCode : u32 { Zero = 0x00, AlphaOne = 0x40, ColorOne = 0x80, One = 0xC0, Other = 0x20 };

bool IsColorTargetFormat(BlitFormat format);
HwColorFormat ToColorFormat(BlitFormat format, u32 plane = 0);
u32 ToDepthFormat(BlitFormat format);
HwColorFormat ToImageFormat(BlitFormat format, u32 plane = 0);
HwColorFormat ToBufferFormat(BlitFormat format);
u32 GetBlitComponentSwap(const BlitFormatInfo& format);
// 1 red only, 2 alpha only, 3 red and alpha, 4 red and green, 0 any other.
u32 ClassifyColorChannels(HwColorFormat format, u32 swap);
ExportFormat ChooseExportFormat(const BlitFormatInfo& format, bool blended, bool alphaWritten);
u32 DepthBytesPerPixel(BlitFormat format);
u32 ToHardwareArrayMode(BlitTileMode mode);
// The number type of a descriptor or target of the format; sRGB reads give Srgb.
HwNumberFormat ToNumberFormat(BlitNumericKind kind);
// The clear colour's words are floats, or integers for the integer formats.
FastClearCode ClassifyFastClearColor(const BlitFormatInfo& format, const std::array<u32, 4>& color);

}  // namespace qor
