#include "driver/d3d12/passes/clear/clear_value.h"

#include <algorithm>

#include "common/bits.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

constexpr u32 kAlpha = 3;

u32 BitsInMemory(const ElementFormat& element, u32 component) {
  if (element.componentCount == 1) return component == 0 ? element.bitsPerElement : 0;
  return element.componentBits[component];
}

// The component in memory that a channel comes from; 4 for none.
u32 ComponentOf(const ElementFormat& element, u32 channel) {
  const ComponentSelect select = element.selects[channel];
  return select >= ComponentSelect::X ? ToUnderlying(select) - ToUnderlying(ComponentSelect::X) : 4;
}

u32 ToFloatBits(float value, u32 bits) {
  switch (bits) {
    case 16: return FloatToSmallFloat(value, kHalf16Layout);
    case 11: return FloatToSmallFloat(value, kFloat11Layout);
    case 10: return FloatToSmallFloat(value, kFloat10Layout);
    case 32: return FloatBits(value);
    default: return 0;  // a shared exponent, which nothing can be cleared in
  }
}

u32 Convert(float value, ViewNumberType type, u32 bits) {
  switch (type) {
    case ViewNumberType::Srgb:
    case ViewNumberType::Unorm: return FloatToUnsignedFixed(value, 0, bits, Rounding::Nearest);
    case ViewNumberType::Snorm: return FloatToSignedFixed(value, 0, bits, Rounding::Nearest);
    case ViewNumberType::Sint: return FloatToSignedFixed(value, bits, 0, Rounding::Truncate);
    case ViewNumberType::Float: return ToFloatBits(value, bits);
    default: return FloatToUnsignedFixed(value, bits, 0, Rounding::Truncate);
  }
}

}  // namespace

PackedElement PackClearColor(const ClearColor& color, ViewFormat format) {
  const ElementFormat& element = ElementFormatOf(format.formatClass);
  std::array<u32, 4> values{};
  for (u32 channel = 0; channel < color.size(); ++channel) {
    const u32 component = ComponentOf(element, channel);
    if (component >= values.size()) continue;
    const bool isEncoded = format.numberType == ViewNumberType::Srgb && channel != kAlpha;
    values[component] = Convert(isEncoded ? LinearToSrgb(color[channel]) : color[channel], format.numberType,
                                BitsInMemory(element, component));
  }
  return PackClearIntegers(values, format.formatClass);
}

// No component crosses a dword's boundary.
PackedElement PackClearIntegers(const std::array<u32, 4>& values, FormatClass formatClass) {
  PackedElement packed{};
  for (u32 component = 0, position = 0; component < values.size(); ++component) {
    const u32 bits = BitsInMemory(ElementFormatOf(formatClass), component);
    packed[position / 32] |= (values[component] & LowMask(bits)) << position % 32;
    position += bits;
  }
  return packed;
}

std::array<u32, 4> ExportedClearColor(const ClearColor& color, ViewFormat format) {
  std::array<u32, 4> words = std::bit_cast<std::array<u32, 4>>(color);
  if (!IsOneOf(format.numberType, ViewNumberType::Uint, ViewNumberType::Sint)) return words;
  const ElementFormat& element = ElementFormatOf(format.formatClass);
  for (u32 channel = 0; channel < color.size(); ++channel) {
    const u32 component = ComponentOf(element, channel);
    const u32 bits = component < words.size() ? BitsInMemory(element, component) : 32;
    words[channel] = Convert(color[channel], format.numberType, bits);
    if (format.numberType == ViewNumberType::Sint) words[channel] = u32(SignExtend(words[channel], bits));
  }
  return words;
}

}  // namespace qor
