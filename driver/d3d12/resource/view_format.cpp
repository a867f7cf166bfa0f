/*
 * Translates DXGI formats into the class and number type that views use, and these into hardware
 * codes. ViewFormatOf makes the first step. The class then selects a row of a constant table, from
 * which element size, component order and data formats are read, while the number type is mapped
 * separately for images and for buffers. The table is indexed by the value of FormatClass, so its
 * rows must stay in the order of that enumeration.
 */
#include "driver/d3d12/resource/view_format.h"

namespace qor {
namespace {

using enum ComponentSelect;
using enum HwDataFormat;

// By format class.
constexpr ElementFormat kElementFormats[] = {
    {8, 1, {X, Zero, Zero, One}, {8}, false, Invalid, C8},                       // Unclassified
    {8, 2, {X, Y, Zero, One}, {4, 4}, false, C4_4, Invalid},                     // R4G4
    {16, 4, {X, Y, Z, W}, {4, 4, 4, 4}, true, C4_4_4_4, Invalid},                // R4G4B4A4
    {16, 3, {X, Y, Z, One}, {5, 6, 5}, false, C5_6_5, Invalid},                  // R5G6B5
    {16, 3, {Z, Y, X, One}, {5, 6, 5}, true, C5_6_5, Invalid},                   // B5G6R5
    {16, 4, {Z, Y, X, W}, {5, 5, 5, 1}, true, C5_5_5_1, Invalid},                // B5G5R5A1
    {8, 1, {X, Zero, Zero, One}, {8}, true, C8, C8},                             // R8
    {16, 2, {X, Y, Zero, One}, {8, 8}, true, C8_8, C8_8},                        // R8G8
    {32, 4, {X, Y, Z, W}, {8, 8, 8, 8}, true, C8_8_8_8, C8_8_8_8},               // R8G8B8A8
    {32, 4, {Z, Y, X, W}, {8, 8, 8, 8}, true, C8_8_8_8, C8_8_8_8},               // B8G8R8A8
    {32, 3, {X, Y, Z, One}, {10, 11, 11}, false, C10_11_11, C10_11_11},          // R10G11B11
    {32, 3, {X, Y, Z, One}, {11, 11, 10}, true, C11_11_10, C11_11_10},           // R11G11B10
    {32, 4, {X, Y, Z, W}, {10, 10, 10, 2}, true, C10_10_10_2, C10_10_10_2},      // R10G10B10A2
    {16, 1, {X, Zero, Zero, One}, {16}, true, C16, C16},                         // R16
    {32, 2, {X, Y, Zero, One}, {16, 16}, true, C16_16, C16_16},                  // R16G16
    {64, 4, {X, Y, Z, W}, {16, 16, 16, 16}, true, C16_16_16_16, C16_16_16_16},   // R16G16B16A16
    {32, 1, {X, Zero, Zero, One}, {32}, true, C32, C32},                         // R32
    {64, 2, {X, Y, Zero, One}, {32, 32}, true, C32_32, C32_32},                  // R32G32
    {96, 3, {X, Y, Z, One}, {32, 32, 32}, false, C32_32_32, C32_32_32},          // R32G32B32
    {128, 4, {X, Y, Z, W}, {32, 32, 32, 32}, true, C32_32_32_32, C32_32_32_32},  // R32G32B32A32
    {24, 2, {X, Y, Zero, One}, {16, 8}, false, Invalid, Invalid},                // D16S8
    {40, 2, {X, Y, Zero, One}, {32, 8}, false, Invalid, Invalid},                // D32S8
    {64, 2, {X, Y, Zero, One}, {32, 8, 24}, false, C32_8_24, Invalid},           // D32S8X24
    {32, 3, {X, Y, Z, One}, {9, 9, 9}, false, SharedExponent, Invalid},          // R9G9B9E5
    {64, 4, {X, Y, Z, W}, {0}, false, BC1, Invalid},                             // BC1
    {128, 4, {X, Y, Z, W}, {0}, false, BC2, Invalid},                            // BC2
    {128, 4, {X, Y, Z, W}, {0}, false, BC3, Invalid},                            // BC3
    {64, 1, {X, Zero, Zero, One}, {0}, false, BC4, Invalid},                     // BC4
    {128, 2, {X, Y, Zero, One}, {0}, false, BC5, Invalid},                       // BC5
    {128, 3, {X, Y, Z, One}, {0}, false, BC6, Invalid},                          // BC6Unsigned
    {128, 3, {X, Y, Z, One}, {0}, false, BC6, Invalid},                          // BC6Signed
    {128, 4, {X, Y, Z, W}, {0}, false, BC7, Invalid},                            // BC7
    {8, 1, {X, Zero, Zero, One}, {8}, false, Invalid, C8},                       // NoFormat
    {1, 1, {X, Zero, Zero, One}, {1}, false, C1, Invalid},                       // R1
    {16, 3, {X, Y, Z, One}, {8, 8, 8}, false, PixelPairRgbg, Invalid},           // R8G8B8G8
    {16, 3, {X, Y, Z, One}, {8, 8, 8}, false, PixelPairGrgb, Invalid},           // G8R8G8B8
    {16, 4, {Z, Y, X, W}, {4, 4, 4, 4}, true, C4_4_4_4, Invalid},                // B4G4R4A4
    {8, 1, {Zero, Zero, Zero, X}, {0, 0, 0, 8}, true, C8, C8},                   // A8
    {32, 4, {Z, Y, X, One}, {8, 8, 8, 8}, true, C8_8_8_8, C8_8_8_8},             // B8G8R8X8
};

}  // namespace

// The class always comes from ClassifyFormat; only the number type is overridden, for formats
// where the classification does not say enough for a view.
ViewFormat ViewFormatOf(DxgiFormat format) {
  const FormatClassification classification = ClassifyFormat(format);
  switch (format) {
    // Unknown is kept apart from Typeless because the two part ways later: for an image, Unknown
    // ends as Float and Typeless as Uint.
    case DxgiFormat::Unknown: return {classification.formatClass, ViewNumberType::Unknown};
    case DxgiFormat::D32FloatS8X24Uint:
    case DxgiFormat::D32Float:
    case DxgiFormat::D24UnormS8Uint:
    case DxgiFormat::D16Unorm: return {classification.formatClass, ViewNumberType::Depth};
    // The cast carries the number over unchanged, so the types that both enumerations share must
    // have the same values in each.
    default: return {classification.formatClass, ViewNumberType(classification.numberType)};
  }
}

// Counts a component as stored when its select is X or higher, which relies on Zero and One coming
// before X in ComponentSelect. R8 selects {X, Zero, Zero, One} and gives 1, A8 gives 8 because
// only its last component is stored, and B8G8R8X8 gives 7 because its fourth is the constant One.
u32 ElementFormat::ChannelMask() const {
  u32 mask = 0;
  for (u32 i = 0; i < selects.size(); ++i) mask |= u32{selects[i] >= X} << i;
  return mask;
}

// A class beyond the end of the table gets row 0, the one for Unclassified, so the result can be
// used without a check. It refers to constant data and stays valid for the whole run.
const ElementFormat& ElementFormatOf(FormatClass formatClass) {
  const u32 index = ToUnderlying(formatClass);
  return kElementFormats[index < std::size(kElementFormats) ? index : 0];
}

// Typeless is read as plain unsigned integers. Float, Depth and Unknown all end in the default, so
// a depth view is read as Float even where the format stores it as Unorm, as D16Unorm does.
HwNumberFormat ImageNumberFormatOf(ViewNumberType type) {
  switch (type) {
    case ViewNumberType::Unorm: return HwNumberFormat::Unorm;
    case ViewNumberType::Snorm: return HwNumberFormat::Snorm;
    case ViewNumberType::Typeless:
    case ViewNumberType::Uint: return HwNumberFormat::Uint;
    case ViewNumberType::Sint: return HwNumberFormat::Sint;
    case ViewNumberType::Srgb: return HwNumberFormat::Srgb;
    default: return HwNumberFormat::Float;
  }
}

// Buffers differ from images in two types only: Srgb is read as Unorm, without the conversion to
// linear values, and Unknown becomes Uint instead of Float. The rest, Typeless and Depth included,
// follow the image mapping.
HwNumberFormat BufferNumberFormatOf(ViewNumberType type) {
  if (type == ViewNumberType::Srgb) return HwNumberFormat::Unorm;
  return type == ViewNumberType::Unknown ? HwNumberFormat::Uint : ImageNumberFormatOf(type);
}

// Derives the order from the selects in the table instead of listing classes, so a new row gets
// its swap from its first select and its component count.
HwComponentSwap ComponentSwapOf(FormatClass formatClass) {
  const ElementFormat& format = ElementFormatOf(formatClass);
  // Holds for A8, whose single channel belongs in alpha and not in red.
  if (format.selects[0] == Zero) return HwComponentSwap::AlternateReversed;
  if (format.selects[0] != Z) return HwComponentSwap::Standard;
  // The first select is Z here, so blue is stored lowest. B5G6R5 has three components and gets
  // StandardReversed; B8G8R8A8 gets Alternate. So does B8G8R8X8, whose row counts four components
  // although the last is not read from memory.
  return format.componentCount == 3 ? HwComponentSwap::StandardReversed : HwComponentSwap::Alternate;
}

}  // namespace qor
