// Packing and unpacking of texels.
#include "host/gpu/surface/texel_format.h"

#include <algorithm>
#include <cmath>

#include "common/bits.h"
#include "common/descriptor_fields.h"
#include "host/gpu/small_float.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr u32 kAlpha = 3;
// Floats of 10 and 11 bits have no sign, which leaves 5 and 6 bits for the mantissa.
constexpr u32 kSmallExponentBits = 5;

// The stored channel that a select of X to W reads.
u32 ChannelOf(HwSelect select) { return ToUnderlying(select) - ToUnderlying(HwSelect::X); }

// The widths of the channels, from the lowest bits up.
std::array<u8, 4> WidthsOf(DataFormat format) {
  // The names list the highest bits first and the arrays the lowest, so Bits10_10_10_2 starts with
  // its 2-bit channel. Unused channels are 0, which ends the loops of Unpack and Pack.
  // Block-compressed formats have no channel widths and stop in the default case.
  switch (format) {
    case DataFormat::Bits8: return {8};
    case DataFormat::Bits16: return {16};
    case DataFormat::Bits8x2: return {8, 8};
    case DataFormat::Bits32: return {32};
    case DataFormat::Bits16x2: return {16, 16};
    case DataFormat::Bits10_11_11: return {11, 11, 10};
    case DataFormat::Bits11_11_10: return {10, 11, 11};
    case DataFormat::Bits10_10_10_2: return {2, 10, 10, 10};
    case DataFormat::Bits2_10_10_10: return {10, 10, 10, 2};
    case DataFormat::Bits8x4: return {8, 8, 8, 8};
    case DataFormat::Bits32x2: return {32, 32};
    case DataFormat::Bits16x4: return {16, 16, 16, 16};
    case DataFormat::Bits32x3: return {32, 32, 32};
    case DataFormat::Bits32x4: return {32, 32, 32, 32};
    case DataFormat::Bits5_6_5: return {5, 6, 5};
    case DataFormat::Bits1_5_5_5: return {5, 5, 5, 1};
    case DataFormat::Bits5_5_5_1: return {1, 5, 5, 5};
    case DataFormat::Bits4x4: return {4, 4, 4, 4};
    case DataFormat::Bits4x2: return {4, 4};
    case DataFormat::Bits8_24: return {24, 8};
    case DataFormat::Bits24_8: return {8, 24};
    case DataFormat::Bits24_8_32: return {32, 8, 24};
    // These widths serve for the element's size; Unpack decodes the format by itself and Pack
    // refuses it.
    case DataFormat::SharedExponent: return {9, 9, 9, 5};
    case DataFormat::FragmentMaskS2F1:
    case DataFormat::FragmentMaskS4F1:
    case DataFormat::FragmentMaskS8F1:
    case DataFormat::FragmentMaskS2F2:
    case DataFormat::FragmentMaskS4F2:
    case DataFormat::FragmentMaskS4F4: return {8};
    case DataFormat::FragmentMaskS16F1:
    case DataFormat::FragmentMaskS8F2: return {16};
    case DataFormat::FragmentMaskS16F2:
    case DataFormat::FragmentMaskS8F4:
    case DataFormat::FragmentMaskS8F8: return {32};
    // The numbers of the first eight samples, then of the last eight.
    case DataFormat::FragmentMaskS16F4:
    case DataFormat::FragmentMaskS16F8: return {32, 32};
    default: Stop("data format %u is not modelled", u32(format));
  }
}

float SrgbToLinear(double value) {
  return float(value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
}
double LinearToSrgb(double value) {
  return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
}

// The result is the 32 bits that a shader register would hold: a float's pattern, or the integer
// itself for Uint and Sint.
u32 UnpackChannel(NumberFormat number, u32 bits, u32 width) {
  switch (number) {
    case NumberFormat::Unorm: return FloatBits(FromUnorm(bits, width));
    case NumberFormat::Snorm: return FloatBits(FromSnorm(bits, width));
    case NumberFormat::Uscaled: return FloatBits(float(bits));
    case NumberFormat::Sscaled: return FloatBits(float(SignExtend(bits, width)));
    case NumberFormat::Uint: return bits;
    case NumberFormat::Sint: return SignExtend(bits, width);
    case NumberFormat::Srgb: return FloatBits(SrgbToLinear(FromUnorm(bits, width)));
    case NumberFormat::Float:
      if (width == 16) return FloatBits(float(FromHalf(bits)));
      // Only the two small widths need conversion. A 32-bit float passes as bits, so a NaN keeps
      // its payload.
      return width == 10 || width == 11 ? FloatBits(float(FromSmallFloat(bits, width - kSmallExponentBits))) : bits;
  }
  Stop("number format %u is not modelled", u32(number));
}

u32 PackChannel(NumberFormat number, u32 bits, u32 width) {
  const float value = FloatFromBits(bits);
  switch (number) {
    case NumberFormat::Unorm: return ToUnorm(value, width);
    case NumberFormat::Snorm: return ToSnorm(value, width);
    // Integers saturate and don't wrap: 300 in 8 bits is stored as 255.
    case NumberFormat::Uint: return std::min(bits, LowMask(width));
    // The bits are taken as signed here. For 8 bits the limits are -128 and 127, the lower one
    // being the complement of the upper.
    case NumberFormat::Sint: return std::clamp<i32>(bits, ~LowMask(width - 1), LowMask(width - 1));
    case NumberFormat::Srgb: return ToUnorm(LinearToSrgb(value), width);
    case NumberFormat::Float:
      if (width == 16) return ToHalf(value);
      if (width != 10 && width != 11) return bits;
      // Small floats have no sign bit, so negative values become 0.
      return value < 0 ? 0 : ToSmallFloat(value, width - kSmallExponentBits, Rounding::NearestEven);
    default: Stop("number format %u cannot be written", u32(number));
  }
}

NumberFormat NumberOfChannel(NumberFormat number, u32 channel) {
  // The sRGB curve applies to colour only; alpha is stored linearly.
  return number == NumberFormat::Srgb && channel == kAlpha ? NumberFormat::Unorm : number;
}

// Two 5:6:5 colours and two bits for each texel. Without `opaque`, ascending colours make the last code transparent.
std::array<float, 4> DecodeColorBlock(u64 block, u32 texel, bool opaque) {
  const u32 first = u16(block), second = u16(block >> 16);
  // The codes follow the two colours from bit 32 on, so that of texel 5 is at bit 42.
  const u32 code = u32(ExtractBits(block, 32 + 2 * texel, 2));
  // The order of the raw 16-bit colours selects the mode of a Bc1 block. Bc2 and Bc3 pass `opaque`
  // and have four colours in either order.
  const bool fourColors = opaque || first > second;
  // All four channels are 0 here, alpha included.
  if (!fourColors && code == 3) return {};
  // The weight is that of the second colour. Codes 0 and 1 are the colours themselves; 2 and 3 lie
  // at 1/3 and 2/3 between them, or code 2 halfway in the mode of three colours.
  const float weight = code < 2 ? float(code) : fourColors ? float(code - 1) / 3 : 0.5f;
  const auto mix = [&](BitField field) {
    return std::lerp(FromUnorm(field.Get(first), field.count), FromUnorm(field.Get(second), field.count), weight);
  };
  return {mix({11, 5}), mix({5, 6}), mix({0, 5}), 1};
}

// Two 8-bit values and three bits for each texel.
float DecodeChannelBlock(u64 block, u32 texel, bool isSigned) {
  const auto convert = isSigned ? FromSnorm : FromUnorm;
  const float first = convert(u8(block), 8), second = convert(u8(block >> 8), 8);
  // Three-bit codes follow the two end values, so that of texel 5 starts at bit 31 and crosses
  // into the next 32-bit word, hence the 64-bit block.
  const u32 code = u32(ExtractBits(block, 16 + 3 * texel, 3));
  if (code < 2) return code ? second : first;
  // A descending pair has six values between its ends: code 2 is 1/7 of the way to the second
  // value and code 7 is 6/7.
  if (first > second) return std::lerp(first, second, float(code - 1) / 7);
  // Otherwise codes 2 to 5 give four steps of a fifth, and codes 6 and 7 give the least and
  // greatest value of the format: 0 or -1, and 1.
  return code < 6 ? std::lerp(first, second, float(code - 1) / 5) : code == 7 ? 1 : isSigned ? -1 : 0;
}

}  // namespace

u32 TexelFormat::One() const { return IsInteger() ? 1 : FloatBits(1); }

u32 TexelFormat::Bytes() const {
  // For a compressed format the element is a whole block of 4 x 4 texels, not one texel.
  if (IsBlockCompressed()) return data == DataFormat::Bc1 || data == DataFormat::Bc4 ? 8 : 16;
  const std::array<u8, 4> widths = WidthsOf(data);
  return (widths[0] + widths[1] + widths[2] + widths[3]) / 8;
}

u32 TexelFormat::ChannelCount() const { return 4 - u32(std::ranges::count(WidthsOf(data), 0)); }

Texel TexelFormat::Unpack(const Element& element) const {
  // Channels that the format lacks read as 0, and a missing alpha as one.
  Texel texel = {0, 0, 0, One()};
  if (data == DataFormat::SharedExponent) {
    // The 24 is the exponent's bias of 15 plus the 9 bits of the mantissa, which has no hidden
    // one. A mantissa of 256 with a stored exponent of 15 is 256 / 512 = 0.5.
    const int exponent = int(element[0] >> 27) - 24;
    for (u32 i = 0; i < 3; ++i) texel[i] = FloatBits(std::ldexp(float(ExtractBits(element[0], 9 * i, 9)), exponent));
    return texel;
  }
  const std::array<u8, 4> widths = WidthsOf(data);
  // `at` is the channel's first bit in the element. No channel of the widths above crosses a
  // 32-bit word, so one word is enough for each.
  for (u32 i = 0, at = 0; i < 4 && widths[i]; at += widths[i++]) {
    texel[i] = UnpackChannel(NumberOfChannel(number, i), ExtractBits(element[at / 32], at % 32, widths[i]), widths[i]);
  }
  return texel;
}

Texel TexelFormat::UnpackFromBlock(const Element& block, u32 x, u32 y) const {
  // Blocks of 8 bytes use the low half alone.
  const u64 low = Make64(block[0], block[1]), high = Make64(block[2], block[3]);
  const u32 index = y * kBlockSide + x;
  const bool isSigned = number == NumberFormat::Snorm;
  std::array<float, 4> color = {0, 0, 0, 1};
  switch (data) {
    case DataFormat::Bc1: color = DecodeColorBlock(low, index, false); break;
    case DataFormat::Bc2:
    case DataFormat::Bc3:
      // The colour is in the high half and alpha in the low one: four plain bits for each texel in
      // Bc2, an interpolated channel in Bc3.
      color = DecodeColorBlock(high, index, true);
      color[kAlpha] = data == DataFormat::Bc2 ? FromUnorm(u32(ExtractBits(low, 4 * index, 4)), 4)
                                              : DecodeChannelBlock(low, index, false);
      break;
    // Green comes from the high half; the next case then adds red from the low half. Blue stays 0
    // and alpha 1.
    case DataFormat::Bc5: color[1] = DecodeChannelBlock(high, index, isSigned); [[fallthrough]];
    case DataFormat::Bc4: color[0] = DecodeChannelBlock(low, index, isSigned); break;
    default: Stop("decoding data format %u is not modelled", u32(data));
  }
  // The curve is applied after the interpolation, which works on the encoded values, and leaves
  // out alpha.
  for (u32 i = 0; i < kAlpha && number == NumberFormat::Srgb; ++i) color[i] = SrgbToLinear(color[i]);
  return std::bit_cast<Texel>(color);
}

void TexelFormat::Pack(const Texel& texel, Element& element, u32 channelMask) const {
  if (data == DataFormat::SharedExponent) Stop("data format %u cannot be written", u32(data));
  const std::array<u8, 4> widths = WidthsOf(data);
  for (u32 i = 0, at = 0; i < 4 && widths[i]; at += widths[i++]) {
    // A channel outside the mask keeps the bits that `element` already has, so a caller that masks
    // must fill it with the stored element first. The loop header still moves `at` past the
    // channel.
    if (!(channelMask >> i & 1)) continue;
    BitField{at % 32, widths[i]}.Set(element[at / 32], PackChannel(NumberOfChannel(number, i), texel[i], widths[i]));
  }
}

Texel TexelFormat::Swizzle(const Texel& stored, u32 selects) const {
  Texel texel;
  for (u32 i = 0; i < 4; ++i) {
    const auto select = HwSelect(SelectField(i).Get(selects));
    // Selects from X on read a stored channel; those below give a constant, One() or 0.
    texel[i] = select >= HwSelect::X ? stored[ChannelOf(select)] : select == HwSelect::One ? One() : 0;
  }
  return texel;
}

Texel Unswizzle(const Texel& texel, u32 selects) {
  Texel stored = {};
  // Runs from the last channel to the first, so that when several selects read one stored channel,
  // the lowest wins: if all four select X, stored X is texel[0]. Channels that no select reads
  // stay 0.
  for (u32 i = 4; i-- > 0;) {
    const auto select = HwSelect(SelectField(i).Get(selects));
    if (select >= HwSelect::X) stored[ChannelOf(select)] = texel[i];
  }
  return stored;
}

}  // namespace qor::gpu
