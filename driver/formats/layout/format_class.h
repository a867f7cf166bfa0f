// The second description of a format, used by Direct3D 12 resources: a class, which fixes the bits of an element, and
// a number type, which says what they mean.
#pragma once

#include "driver/formats/addressing/addr_format.h"
#include "interface/dxgi_format.h"

namespace qor {

enum class FormatClass : u32 {
  Unclassified = 0,
  R4G4 = 1,
  R4G4B4A4 = 2,
  R5G6B5 = 3,
  B5G6R5 = 4,
  B5G5R5A1 = 5,
  R8 = 6,
  R8G8 = 7,
  R8G8B8A8 = 8,
  B8G8R8A8 = 9,
  R10G11B11 = 10,
  R11G11B10 = 11,
  R10G10B10A2 = 12,
  R16 = 13,
  R16G16 = 14,
  R16G16B16A16 = 15,
  R32 = 16,
  R32G32 = 17,
  R32G32B32 = 18,
  R32G32B32A32 = 19,
  D16S8 = 20,
  D32S8 = 21,
  D32S8X24 = 22,
  R9G9B9E5 = 23,
  BC1 = 24,
  BC2 = 25,
  BC3 = 26,
  BC4 = 27,
  BC5 = 28,
  BC6Unsigned = 29,
  BC6Signed = 30,
  BC7 = 31,
  NoFormat = 32,
  R1 = 33,
  R8G8B8G8 = 34,
  G8R8G8B8 = 35,
  B4G4R4A4 = 36,
  A8 = 37,
  B8G8R8X8 = 38,
  D24S8 = 39,
  S8D24 = 40,
  D32X32 = 41,
};

inline constexpr u32 kFormatClassCount = 42;

constexpr bool IsBlockCompressed(FormatClass c) { return c >= FormatClass::BC1 && c <= FormatClass::BC7; }
constexpr bool IsPixelPairClass(FormatClass c) { return c == FormatClass::R8G8B8G8 || c == FormatClass::G8R8G8B8; }

// The number type of a resource. Views have a numbering of their own, which tells depth apart.
enum class NumberType : u32 { Typeless, Unorm, Snorm, Uint, Sint, Float, Srgb, None };

struct FormatClassification {
  FormatClass formatClass = FormatClass::Unclassified;
  NumberType numberType = NumberType::Typeless;
  bool hasDepth = false;
  bool hasStencil = false;
};

// The video and palette formats, but for NV12, are unclassified.
FormatClassification ClassifyFormat(DxgiFormat format);

struct SurfaceClassInfo {
  u32 bitsPerElement;  // Of a block, for the compressed classes.
  AddrFormat format;
  AddrFormat floatFormat;
  AddrFormat depthFormat;
  bool hasStencil = false;
};

const SurfaceClassInfo& SurfaceClassOf(FormatClass formatClass);

// The legacy code that the kernel-mode driver is told, or 0.
u32 KernelFormatCode(FormatClass formatClass, NumberType numberType);

}  // namespace qor
