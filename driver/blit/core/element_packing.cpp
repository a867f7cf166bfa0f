// Packs and unpacks one element of a blit format, channel by channel, as its row describes it.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "common/bits.h"
#include "driver/blit/core/blit_format.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/format_info.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

using enum BlitFormat;
using ElementWords = std::array<u32, 4>;  // No component crosses from one into the next.

// Where and how a channel is stored.
struct Field {
  BlitNumericKind kind;
  u32 firstBit = 0;
  u32 width = 0;  // 0: it is not stored
};

Field FieldOf(const BlitFormatInfo& info, u32 channel) {
  // The stencil is an integer whatever the depth is.
  if (IsOneOf(info.format, D32FloatS8X24, X32G8X24Uint) && channel == kGreen) return {BlitNumericKind::Uint, 32, 8};
  Field field{info.numericKind};
  if (field.kind == BlitNumericKind::UnormUint)
    field.kind = channel == kRed ? BlitNumericKind::Unorm : BlitNumericKind::Uint;
  if ((info.format == D24UnormX8 && channel != kRed) || (info.format == X24G8Uint && channel != kGreen)) return field;

  field.width = info.channelBits[channel];
  for (u32 other = 0; other < 4; ++other) {
    if (info.channelSource[other] < info.channelSource[channel]) field.firstBit += info.channelBits[other];
  }
  return field;
}

// These formats zero the bits that share a word with the channel.
bool OwnsWholeWord(BlitFormat format) { return IsOneOf(format, D24UnormX8, X24G8Uint, D32FloatS8X24, X32G8X24Uint); }

u32 Encode(const Field& field, float value) {
  switch (field.kind) {
    case BlitNumericKind::Unorm:
      return field.width == 1 ? value > 0 : FloatToUnsignedFixed(value, 0, field.width, Rounding::Nearest);
    case BlitNumericKind::Snorm: return FloatToSignedFixed(value, 0, field.width, Rounding::Nearest);
    case BlitNumericKind::Uint: return FloatToUnsignedFixed(value, field.width, 0, Rounding::Truncate);
    case BlitNumericKind::Sint: return FloatToSignedFixed(value, field.width, 0, Rounding::Truncate);
    default: return field.width == 32 ? FloatBits(value) : FloatToSmallFloat(value, SmallFloatOfWidth(field.width));
  }
}

float Decode(const Field& field, u32 code) {
  switch (field.kind) {
    case BlitNumericKind::Unorm: return float(code) / float(LowMask(field.width));
    // The most negative code lies one step past -1 and reads as -1, as the one above it does.
    case BlitNumericKind::Snorm:
      return std::max(float(SignExtend(code, field.width)) / float(LowMask(field.width - 1)), -1.0f);
    case BlitNumericKind::Uint: return float(code);
    case BlitNumericKind::Sint: return float(SignExtend(code, field.width));
    default: return field.width == 32 ? FloatFromBits(code) : SmallFloatToFloat(code, SmallFloatOfWidth(field.width));
  }
}

}  // namespace

void BlitFormatInfo::Pack(const BlitColor& color, u32 bitIndex, void* element, u32 channelMask) const {
  assert(canPack);
  if (format == R1Unorm) {
    u8& byte = *static_cast<u8*>(element);
    if (Bit<kRed>(channelMask)) byte = InsertBits(byte, bitIndex % 8, 1, color[kRed] != 0);
    return;
  }
  ElementWords words{};
  std::memcpy(words.data(), element, ElementBytes());
  for (u32 channel : SetBits(channelMask & kAllChannels)) {
    const Field field = FieldOf(*this, channel);
    if (field.width == 0) continue;
    u32& word = words[field.firstBit / 32];
    word =
        InsertBits(OwnsWholeWord(format) ? 0 : word, field.firstBit % 32, field.width, Encode(field, color[channel]));
  }
  std::memcpy(element, words.data(), ElementBytes());
}

BlitColor BlitFormatInfo::Quantize(const BlitColor& color) const {
  assert(canPack);
  BlitColor codes = color;
  for (u32 channel = 0; channel < 4; ++channel) {
    if (const Field field = FieldOf(*this, channel); field.width != 0)
      codes[channel] = Decode(field, Encode(field, color[channel]));
  }
  return codes;
}

BlitColor BlitFormatInfo::Unpack(const void* element, u32 bitIndex) const {
  assert(canUnpack);
  BlitColor color{0, 0, 0, 1};
  if (format == R9G9B9E5) {
    StaticFormatInfo(DxgiFormat::R9G9B9E5SharedExp).Unpack(element, color);
    return color;
  }
  ElementWords words{};
  std::memcpy(words.data(), element, DivRoundUp<u32>(bitsPerElement, 8));
  if (format == R1Unorm) words[0] >>= bitIndex % 8;
  for (u32 channel = 0; channel < 4; ++channel) {
    if (const Field field = FieldOf(*this, channel); field.width != 0) {
      color[channel] = Decode(field, ExtractBits(words[field.firstBit / 32], field.firstBit % 32, field.width));
    } else if (channelSource[channel] == ChannelSource::C0) {
      color[channel] = color[kRed];  // luminance or intensity
    }
  }
  if (format == D32FloatS8X24) color[kRed] = 0;    // it is read for its stencil
  if (format == B8G8R8X8Unorm) color[kAlpha] = 1;  // the unused byte is no alpha
  return color;
}

}  // namespace qor
