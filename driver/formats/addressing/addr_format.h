// The formats of the surface-addressing library, which cares only for how pixels map to elements.
#pragma once

#include "common/types.h"

namespace qor {

// Named by the bits of the components, lowest first.
enum class AddrFormat : u32 {
  None = 0,
  C8 = 1,
  C4_4 = 2,
  Format3 = 3,
  C16 = 5,
  C16Float = 6,
  C8_8 = 7,
  C5_6_5 = 8,
  Format9 = 9,
  C5_5_5_1 = 10,
  C4_4_4_4 = 11,
  C1_5_5_5 = 12,
  C32 = 13,
  C32Float = 14,
  C16_16 = 15,
  C16_16Float = 16,
  C24_8 = 17,
  C24_8Float = 18,
  C8_24 = 19,
  C8_24Float = 20,
  C11_11_10 = 21,
  C11_11_10Float = 22,
  C10_11_11 = 23,
  C10_11_11Float = 24,
  C10_10_10_2 = 25,
  C8_8_8_8 = 26,
  C2_10_10_10 = 27,
  C32_8_24Float = 28,
  C32_32 = 29,
  C32_32Float = 30,
  C16_16_16_16 = 31,
  C16_16_16_16Float = 32,
  C32_32_32_32 = 34,
  C32_32_32_32Float = 35,
  C1 = 37,
  C1Reversed = 38,
  PixelPairRgbg = 39,
  PixelPairGrgb = 40,
  Format41 = 41,
  Format42 = 42,
  SharedExponent = 43,
  C8_8_8 = 44,
  C16_16_16 = 45,
  C16_16_16Float = 46,
  C32_32_32 = 47,
  C32_32_32Float = 48,
  BC1 = 49,
  BC2 = 50,
  BC3 = 51,
  BC4 = 52,
  BC5 = 53,
  BC6 = 54,
  BC7 = 55,
  Format56 = 56,
  Format62 = 62,
};

inline constexpr u32 kCompressedBlockSize = 4;  // Pixels along each side of a compressed block.

constexpr bool IsBlockCompressed(AddrFormat format) { return format >= AddrFormat::BC1 && format <= AddrFormat::BC7; }

// How the pixels of a format become the elements that are tiled.
struct ElementShape {
  u32 bits = 0;
  u32 pixelsAcross = 1;
  u32 pixelsDown = 1;
  u32 elementsPerPixel = 1;  // 3 for the three-component formats, whose size is no power of two.
};

constexpr ElementShape ElementShapeOf(AddrFormat format) {
  using enum AddrFormat;
  const auto within = [format](AddrFormat first, AddrFormat last) { return format >= first && format <= last; };
  if (within(C8, Format3)) return {.bits = 8};
  if (within(C16, C1_5_5_5) || within(PixelPairRgbg, PixelPairGrgb)) return {.bits = 16};
  if (within(C32, C2_10_10_10) || within(Format41, SharedExponent)) return {.bits = 32};
  if (within(C32_8_24Float, C16_16_16_16Float) || format == Format62) return {.bits = 64};
  if (within(C32_32_32_32, C32_32_32_32Float)) return {.bits = 128};
  if (within(C1, C1Reversed)) return {.bits = 8, .pixelsAcross = 8};
  if (format == C8_8_8) return {.bits = 8, .elementsPerPixel = 3};
  if (within(C16_16_16, C16_16_16Float)) return {.bits = 16, .elementsPerPixel = 3};
  if (within(C32_32_32, C32_32_32Float)) return {.bits = 32, .elementsPerPixel = 3};
  if (format == BC1 || format == BC4) return {64, kCompressedBlockSize, kCompressedBlockSize};
  if (IsBlockCompressed(format)) return {128, kCompressedBlockSize, kCompressedBlockSize};
  return {};
}

}  // namespace qor
