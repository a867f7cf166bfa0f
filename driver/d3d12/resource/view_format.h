// Formats as views have them, and the hardware's codes for them.
#pragma once

#include "driver/formats/hw_format.h"
#include "driver/formats/layout/format_class.h"
#include "driver/services/descriptor_codes.h"

namespace qor {

// Unlike a resource's number type, this tells depth apart.
enum class ViewNumberType : u32 { Typeless, Unorm, Snorm, Uint, Sint, Float, Srgb, Depth, Unknown };

struct ViewFormat {
  FormatClass formatClass = FormatClass::Unclassified;
  ViewNumberType numberType = ViewNumberType::Typeless;

  bool operator==(const ViewFormat&) const = default;
};

inline constexpr ViewFormat kDwordFormat{FormatClass::R32, ViewNumberType::Uint};

ViewFormat ViewFormatOf(DxgiFormat format);

using ComponentSelects = std::array<ComponentSelect, 4>;

struct ElementFormat {
  u32 ByteSize() const { return bitsPerElement / 8; }
  // Bit i is set when component i comes from memory.
  u32 ChannelMask() const;

  u32 bitsPerElement;  // of a block, for the compressed classes
  u32 componentCount;
  ComponentSelects selects;
  std::array<u8, 4> componentBits;  // all 0 for the compressed classes
  bool isPlainColor;                // colour targets can store it
  HwDataFormat imageFormat;
  HwDataFormat bufferFormat;
};

const ElementFormat& ElementFormatOf(FormatClass formatClass);

HwNumberFormat ImageNumberFormatOf(ViewNumberType type);
HwNumberFormat BufferNumberFormatOf(ViewNumberType type);

// The order in which a colour target of the class stores its channels.
HwComponentSwap ComponentSwapOf(FormatClass formatClass);

}  // namespace qor
