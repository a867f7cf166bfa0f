// Packs and unpacks one element, channel by channel, as its row of the format table describes it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/bits.h"
#include "driver/formats/format_info.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

using ElementWords = std::array<u32, 4>;  // No channel crosses from one into the next.

// The code must fit the channel's width, because Pack shifts it into place without masking it.
u32 PackChannel(const FormatInfo& info, u32 index, float value) {
  const u32 width = info.channels[index].width;
  const auto toFixed = info.Has(FormatFlag::Signed) ? FloatToSignedFixed : FloatToUnsignedFixed;
  if (info.Has(FormatFlag::Float)) {
    return width == 32 ? FloatBits(value) : FloatToSmallFloat(value, SmallFloatOfWidth(width));
  }
  // Integers saturate and do not wrap: 300 in 8 unsigned bits becomes 255.
  if (info.Has(FormatFlag::Integer)) return toFixed(value, width, 0, Rounding::Truncate);
  // One bit is set by anything above zero. The rounding below would turn 0.3 into 0.
  if (width == 1) return value > 0;
  // Alpha is stored linearly in sRGB formats. The curve does not clamp; the conversion to fixed
  // point after it does.
  if (info.Has(FormatFlag::Srgb) && index != kAlpha) value = LinearToSrgb(value);
  return toFixed(value, 0, width, Rounding::Nearest);
}

float UnpackChannel(const FormatInfo& info, u32 index, u32 code) {
  const u32 width = info.channels[index].width;
  if (info.Has(FormatFlag::Float)) {
    return width == 32 ? FloatFromBits(code) : SmallFloatToFloat(code, SmallFloatOfWidth(width));
  }
  const bool isSigned = info.Has(FormatFlag::Signed);
  // A float holds 24 significant bits, so 32-bit integers beyond 2^24 may come out rounded.
  const float integer = isSigned ? float(SignExtend(code, width)) : float(code);
  if (info.Has(FormatFlag::Integer)) return integer;
  // The most negative signed code lies one step past -1 and reads as -1, as the one below it does.
  const float normalized = std::max(integer / float(LowMask(width - isSigned)), isSigned ? -1.0f : 0.0f);
  return info.Has(FormatFlag::Srgb) && index != kAlpha ? SrgbToLinear(normalized) : normalized;
}

// The mantissas have no implied one, and one exponent scales all three. Exponent 16 gives 2^(16 -
// 15 - 9) = 2^-8, so a mantissa of 256 reads as 1.0.
Rgba UnpackSharedExponent(u32 word) {
  constexpr int kBias = 15, kMantissaBits = 9;
  const float scale = std::ldexp(1.0f, int(Bits<27, 5>(word)) - kBias - kMantissaBits);
  return {float(Bits<0, 9>(word)) * scale, float(Bits<9, 9>(word)) * scale, float(Bits<18, 9>(word)) * scale, 1};
}

}  // namespace

// Pack and Unpack both ask this first and leave their output untouched when it is false.
bool FormatInfo::HasConverters() const {
  return !flags.HasAny({FormatFlag::Typeless, FormatFlag::Depth, FormatFlag::BlockCompressed}) &&
         !IsVideoFormat(format) && !IsPixelPairFormat(format) && format != DxgiFormat::R10G10B10XrBiasA2Unorm;
}

void FormatInfo::Pack(const Rgba& color, void* element, u32 bitIndex) const {
  // The shared-exponent format goes one way only: Unpack reads it, but Pack writes nothing.
  if (!HasConverters() || format == DxgiFormat::R9G9B9E5SharedExp) return;
  if (format == DxgiFormat::R1Unorm) {
    u8& byte = *static_cast<u8*>(element);
    // `element` must already point at the right byte, since only `bitIndex` modulo 8 counts. The
    // byte's other bits belong to neighbouring pixels and are kept.
    byte = InsertBits(byte, bitIndex % 8, 1, color[kRed] != 0);
    return;
  }
  ElementWords words{};
  for (u32 index = 0; index < 4; ++index) {
    const FormatChannel& channel = channels[index];
    if (channel.width == 0) continue;
    // A channel that has bits but no value is filled with ones if it stands for one, otherwise
    // with zeros.
    const u32 filler = channel.position == FormatChannel::kOne ? LowMask(channel.width) : 0;
    const u32 code = channel.IsPresent() ? PackChannel(*this, index, color[index]) : filler;
    // The OR relies on the words starting at zero. A channel at bit 40 goes to word 1, shifted by
    // 8.
    words[channel.firstBit / 32] |= code << channel.firstBit % 32;
  }
  std::memcpy(element, words.data(), bitsPerElement / 8);
}

void FormatInfo::Unpack(const void* element, Rgba& color, u32 bitIndex) const {
  if (!HasConverters()) return;
  ElementWords words{};
  // Rounded up so that a one-bit element still reads its whole byte; Pack handles that format
  // before its copy and can divide plainly.
  std::memcpy(words.data(), element, DivRoundUp(bitsPerElement, 8));
  if (format == DxgiFormat::R9G9B9E5SharedExp) {
    color = UnpackSharedExponent(words[0]);
    return;
  }
  if (format == DxgiFormat::R1Unorm) words[0] >>= bitIndex % 8;
  for (u32 index = 0; index < 4; ++index) {
    const FormatChannel& channel = channels[index];
    if (channel.IsPresent()) {
      const u32 code = ExtractBits(words[channel.firstBit / 32], channel.firstBit % 32, channel.width);
      color[index] = UnpackChannel(*this, index, code);
    } else {
      // A channel the format lacks still gets a value, so no old content of `color` remains.
      color[index] = channel.position == FormatChannel::kOne ? 1.0f : 0.0f;
    }
  }
}

}  // namespace qor
