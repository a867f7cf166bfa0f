// The hardware's data and number formats, and the conversion between stored elements and shader values.
#pragma once

#include <array>

#include "common/types.h"

namespace qor::gpu {

// Four channels as a shader sees them: floats or integers, by the number format.
using Texel = std::array<u32, 4>;
// The bytes of one element in memory.
using Element = std::array<u32, 4>;

// Named from the highest bits to the lowest.
enum class DataFormat : u8 {
  Invalid = 0,
  Bits8 = 1,
  Bits16 = 2,
  Bits8x2 = 3,
  Bits32 = 4,
  Bits16x2 = 5,
  Bits10_11_11 = 6,
  Bits11_11_10 = 7,
  Bits10_10_10_2 = 8,
  Bits2_10_10_10 = 9,
  Bits8x4 = 10,
  Bits32x2 = 11,
  Bits16x4 = 12,
  Bits32x3 = 13,
  Bits32x4 = 14,
  Bits5_6_5 = 16,
  Bits1_5_5_5 = 17,
  Bits5_5_5_1 = 18,
  Bits4x4 = 19,
  Bits8_24 = 20,
  Bits24_8 = 21,
  Bits24_8_32 = 22,
  SharedExponent = 34,
  Bc1 = 35,
  Bc2 = 36,
  Bc3 = 37,
  Bc4 = 38,
  Bc5 = 39,
  Bc6 = 40,
  Bc7 = 41,
  // Of a multisampled colour surface's fragment mask: the fragment numbers of every sample of a pixel in one element,
  // of n samples and m fragments, read as integers.
  FragmentMaskS2F1 = 44,
  FragmentMaskS4F1 = 45,
  FragmentMaskS8F1 = 46,
  FragmentMaskS2F2 = 47,
  FragmentMaskS4F2 = 48,
  FragmentMaskS4F4 = 49,
  FragmentMaskS16F1 = 50,
  FragmentMaskS8F2 = 51,
  FragmentMaskS16F2 = 52,
  FragmentMaskS8F4 = 53,
  FragmentMaskS8F8 = 54,
  FragmentMaskS16F4 = 55,
  FragmentMaskS16F8 = 56,
  Bits4x2 = 57,
};

enum class NumberFormat : u8 { Unorm, Snorm, Uscaled, Sscaled, Uint, Sint, Float = 7, Srgb = 9 };

inline constexpr u32 kBlockSide = 4;

struct TexelFormat {
  DataFormat data = DataFormat::Invalid;
  NumberFormat number = NumberFormat::Unorm;

  bool IsInteger() const { return number == NumberFormat::Uint || number == NumberFormat::Sint; }
  bool IsBlockCompressed() const { return data >= DataFormat::Bc1 && data <= DataFormat::Bc7; }
  u32 One() const;
  // Of a texel, or of a compressed block.
  u32 Bytes() const;
  u32 ChannelCount() const;

  // Channels that the format lacks are 0, 0, 0, 1.
  Texel Unpack(const Element& element) const;
  Texel UnpackFromBlock(const Element& block, u32 x, u32 y) const;
  // Changes the channels of `channelMask` only.
  void Pack(const Texel& texel, Element& element, u32 channelMask = 0xF) const;

  // `selects` is the twelve bits of a descriptor that say where each shader channel comes from.
  Texel Swizzle(const Texel& stored, u32 selects) const;
};

// Puts a shader's channels where a load through `selects` would find them.
Texel Unswizzle(const Texel& texel, u32 selects);

}  // namespace qor::gpu
