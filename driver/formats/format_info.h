// What a DXGI format is made of, and the conversion of one element to and from four floats.
#pragma once

#include <array>

#include "common/flags.h"
#include "interface/dxgi_format.h"

namespace qor {

enum class FormatFlag : u32 {
  Signed = 1u << 0,
  Integer = 1u << 1,
  Float = 1u << 2,
  Typeless = 1u << 3,
  Srgb = 1u << 4,
  Normalized = 1u << 5,
  BlockCompressed = 1u << 6,
  Depth = 1u << 7,
  Stencil = 1u << 8,
  TwoPlane = 1u << 9,
  PackedVideo = 1u << 10,
  NotSupported = 1u << 11,
  RenderTarget = 1u << 12,
  Blendable = 1u << 13,
  Multisample = 1u << 14,
  MultisampleLoad = 1u << 15,
  Filterable = 1u << 16,
  NoMultisample = 1u << 17,  // Although its family has it.
  DecoderOutput = 1u << 18,
  VideoProcessorOutput = 1u << 19,
  VideoProcessorInput = 1u << 20,
  UnorderedAccess = 1u << 21,
};
QOR_FLAGS(FormatFlag)

enum ChannelIndex : u32 { kRed, kGreen, kBlue, kAlpha };

struct FormatChannel {
  static constexpr u8 kZero = 4;  // The positions of an absent channel, named by what it reads as.
  static constexpr u8 kOne = 5;

  u8 position = kZero;  // Among the components of the element, from the lowest bits.
  u8 width = 0;         // Of an absent channel: bits that hold nothing. 0 in compressed formats.
  u8 firstBit = 0;

  constexpr bool IsPresent() const { return position < kZero; }
};

using Rgba = std::array<float, 4>;

struct FormatInfo {
  DxgiFormat format{};
  u32 bitsPerElement = 0;  // Of a block, for compressed formats.
  u32 componentCount = 0;
  DxgiFormat family{};  // The typeless format of its group, or itself.
  std::array<FormatChannel, 4> channels{};
  u32 presentMask = 0;
  Flags<FormatFlag> flags;
  u32 legacyCode = 0;  // How allocation data names the format.
  u32 sampleMask = 0;  // Bit n - 2 for n samples.
  u32 planeCount = 1;
  std::array<DxgiFormat, 2> planeFormats{};

  constexpr bool Has(FormatFlag flag) const { return flags.Has(flag); }
  // Elements smaller than a byte: a copy of whole bytes cannot move them one at a time.
  constexpr bool SharesBytes() const { return bitsPerElement != 0 && bitsPerElement < 8; }

  // Typeless, depth, compressed and video formats have no converters: Pack and Unpack then write nothing. The
  // shared-exponent format can only be unpacked.
  bool HasConverters() const;

  // Saturates, rounds normalised values to the nearest code and truncates all else; NaN becomes 0 unless the channel
  // is a float. `bitIndex` is for R1Unorm, whose elements share a byte.
  void Pack(const Rgba& color, void* element, u32 bitIndex = 0) const;
  void Unpack(const void* element, Rgba& color, u32 bitIndex = 0) const;
};

// The row before any device has added its capabilities. A number beyond the formats gets the row of Unknown.
const FormatInfo& StaticFormatInfo(DxgiFormat format);

// The flags that the hardware layer decides for a format.
Flags<FormatFlag> QueriedCapabilities(DxgiFormat format);

// A legacy code is a number of the older format numbering, a driver-internal number or four characters.
constexpr u32 FourCc(const char (&text)[5]) {
  return u32(text[0]) | u32(text[1]) << 8 | u32(text[2]) << 16 | u32(text[3]) << 24;
}

// Unknown for a code that names no format.
DxgiFormat FourCcToFormat(u32 legacyCode);

// The stand-in for a driver-internal code, for a kernel-mode driver that does not know those.
u32 MapInternalFormatCode(u32 legacyCode);

}  // namespace qor
