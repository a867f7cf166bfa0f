#include "driver/d3d12/passes/clear/clear_value.h"

#include <algorithm>

#include "common/bits.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

constexpr u32 kAlpha = 3;

// By format class, the components that a clear stores, lowest first. A compressed class is cleared as the raw words of
// its block; a pixel pair as its four bytes.
struct ClearComponents {
  u32 count;
  std::array<u8, 4> bits;
};

constexpr ClearComponents kClearComponents[] = {
    {0, {}},                // Unclassified
    {2, {4, 4}},            // R4G4
    {4, {4, 4, 4, 4}},      // R4G4B4A4
    {3, {5, 6, 5}},         // R5G6B5
    {3, {5, 6, 5}},         // B5G6R5
    {4, {5, 5, 5, 1}},      // B5G5R5A1
    {1, {8}},               // R8
    {2, {8, 8}},            // R8G8
    {4, {8, 8, 8, 8}},      // R8G8B8A8
    {4, {8, 8, 8, 8}},      // B8G8R8A8
    {3, {10, 11, 11}},      // R10G11B11
    {3, {11, 11, 10}},      // R11G11B10
    {4, {10, 10, 10, 2}},   // R10G10B10A2
    {1, {16}},              // R16
    {2, {16, 16}},          // R16G16
    {4, {16, 16, 16, 16}},  // R16G16B16A16
    {1, {32}},              // R32
    {2, {32, 32}},          // R32G32
    {3, {32, 32, 32}},      // R32G32B32
    {4, {32, 32, 32, 32}},  // R32G32B32A32
    {1, {16}},              // D16S8
    {1, {32}},              // D32S8
    {3, {32, 8, 24}},       // D32S8X24
    {4, {9, 9, 9, 5}},      // R9G9B9E5
    {4, {16, 16, 16, 16}},  // BC1
    {4, {32, 32, 32, 32}},  // BC2
    {4, {32, 32, 32, 32}},  // BC3
    {4, {16, 16, 16, 16}},  // BC4
    {4, {32, 32, 32, 32}},  // BC5
    {4, {32, 32, 32, 32}},  // BC6Unsigned
    {4, {32, 32, 32, 32}},  // BC6Signed
    {4, {32, 32, 32, 32}},  // BC7
    {1, {8}},               // NoFormat
    {1, {8}},               // R1
    {4, {8, 8, 8, 8}},      // R8G8B8G8
    {4, {8, 8, 8, 8}},      // G8R8G8B8
    {4, {4, 4, 4, 4}},      // B4G4R4A4
    {1, {8}},               // A8
    {4, {8, 8, 8, 8}},      // B8G8R8X8
};

// Classes past the table store what their view format says.
ClearComponents ClearComponentsOf(FormatClass formatClass) {
  if (ToUnderlying(formatClass) < std::size(kClearComponents)) return kClearComponents[ToUnderlying(formatClass)];
  const ElementFormat& element = ElementFormatOf(formatClass);
  if (element.componentCount == 1) return {1, {u8(element.bitsPerElement)}};
  return {element.componentCount, element.componentBits};
}

// The channel that a component in memory takes its value from: the one that the format reads from it, or else the
// channel of its own place. So a format that stores blue first takes blue first, and A8 takes alpha.
u32 ChannelOf(const ElementFormat& element, u32 component) {
  for (u32 channel = 0; channel < 4; ++channel) {
    const ComponentSelect select = element.selects[channel];
    if (select >= ComponentSelect::X && ToUnderlying(select) - ToUnderlying(ComponentSelect::X) == component) {
      return channel;
    }
  }
  return component;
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
  const ClearComponents components = ClearComponentsOf(format.formatClass);
  std::array<u32, 4> values{};
  for (u32 component = 0; component < components.count; ++component) {
    const u32 channel = ChannelOf(element, component);
    const bool isEncoded = format.numberType == ViewNumberType::Srgb && channel != kAlpha;
    values[component] = Convert(isEncoded ? LinearToSrgb(color[channel]) : color[channel], format.numberType,
                                components.bits[component]);
  }
  return PackClearIntegers(values, format.formatClass);
}

// No component crosses a dword's boundary.
PackedElement PackClearIntegers(const std::array<u32, 4>& values, FormatClass formatClass) {
  const ClearComponents components = ClearComponentsOf(formatClass);
  PackedElement packed{};
  for (u32 component = 0, position = 0; component < components.count; ++component) {
    const u32 bits = components.bits[component];
    packed[position / 32] |= (values[component] & LowMask(bits)) << position % 32;
    position += bits;
  }
  return packed;
}

std::array<u32, 4> ExportedClearColor(const ClearColor& color, ViewFormat format) {
  std::array<u32, 4> words = std::bit_cast<std::array<u32, 4>>(color);
  if (!IsOneOf(format.numberType, ViewNumberType::Uint, ViewNumberType::Sint)) return words;
  const ElementFormat& element = ElementFormatOf(format.formatClass);
  const ClearComponents components = ClearComponentsOf(format.formatClass);
  std::array<u32, 4> channelBits{32, 32, 32, 32};
  for (u32 component = components.count; component-- > 0;) {
    channelBits[ChannelOf(element, component)] = components.bits[component];
  }
  for (u32 channel = 0; channel < color.size(); ++channel) {
    const u32 bits = channelBits[channel];
    words[channel] = Convert(color[channel], format.numberType, bits);
    if (format.numberType == ViewNumberType::Sint) words[channel] = u32(SignExtend(words[channel], bits));
  }
  return words;
}

}  // namespace qor
