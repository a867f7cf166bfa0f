// The tables behind the format classes.
#include "driver/formats/layout/format_class.h"

#include <array>

#include "driver/formats/format_info.h"

namespace qor {
namespace {

struct ClassifiedFormat {
  DxgiFormat format;
  FormatClass formatClass;
  NumberType numberType;
  bool hasDepth = false;
  bool hasStencil = false;
};

constexpr std::array<FormatClassification, kDxgiFormatCount> kClassifications = [] {
  using F = DxgiFormat;
  using C = FormatClass;
  using enum NumberType;
  constexpr ClassifiedFormat kRows[] = {
      {F::Unknown, C::NoFormat, None},
      {F::R32G32B32A32Typeless, C::R32G32B32A32, Uint},
      {F::R32G32B32A32Float, C::R32G32B32A32, Float},
      {F::R32G32B32A32Uint, C::R32G32B32A32, Uint},
      {F::R32G32B32A32Sint, C::R32G32B32A32, Sint},
      {F::R32G32B32Typeless, C::R32G32B32, Uint},
      {F::R32G32B32Float, C::R32G32B32, Float},
      {F::R32G32B32Uint, C::R32G32B32, Uint},
      {F::R32G32B32Sint, C::R32G32B32, Sint},
      {F::R16G16B16A16Typeless, C::R16G16B16A16, Uint},
      {F::R16G16B16A16Float, C::R16G16B16A16, Float},
      {F::R16G16B16A16Unorm, C::R16G16B16A16, Unorm},
      {F::R16G16B16A16Uint, C::R16G16B16A16, Uint},
      {F::R16G16B16A16Snorm, C::R16G16B16A16, Snorm},
      {F::R16G16B16A16Sint, C::R16G16B16A16, Sint},
      {F::R32G32Typeless, C::R32G32, Uint},
      {F::R32G32Float, C::R32G32, Float},
      {F::R32G32Uint, C::R32G32, Uint},
      {F::R32G32Sint, C::R32G32, Sint},
      {F::R32G8X24Typeless, C::D32S8X24, Float, true, true},
      {F::D32FloatS8X24Uint, C::D32S8X24, Float, true, true},
      {F::R32FloatX8X24Typeless, C::R32, Float},
      {F::X32TypelessG8X24Uint, C::R8, Uint},
      {F::R10G10B10A2Typeless, C::R10G10B10A2, Uint},
      {F::R10G10B10A2Unorm, C::R10G10B10A2, Unorm},
      {F::R10G10B10A2Uint, C::R10G10B10A2, Uint},
      {F::R11G11B10Float, C::R11G11B10, Float},
      {F::R8G8B8A8Typeless, C::R8G8B8A8, Uint},
      {F::R8G8B8A8Unorm, C::R8G8B8A8, Unorm},
      {F::R8G8B8A8UnormSrgb, C::R8G8B8A8, Srgb},
      {F::R8G8B8A8Uint, C::R8G8B8A8, Uint},
      {F::R8G8B8A8Snorm, C::R8G8B8A8, Snorm},
      {F::R8G8B8A8Sint, C::R8G8B8A8, Sint},
      {F::R16G16Typeless, C::R16G16, Uint},
      {F::R16G16Float, C::R16G16, Float},
      {F::R16G16Unorm, C::R16G16, Unorm},
      {F::R16G16Uint, C::R16G16, Uint},
      {F::R16G16Snorm, C::R16G16, Snorm},
      {F::R16G16Sint, C::R16G16, Sint},
      {F::R32Typeless, C::R32, Uint},
      {F::D32Float, C::R32, Float, true},
      {F::R32Float, C::R32, Float},
      {F::R32Uint, C::R32, Uint},
      {F::R32Sint, C::R32, Sint},
      {F::R24G8Typeless, C::D32S8, Typeless, true, true},
      {F::D24UnormS8Uint, C::D32S8, Unorm, true, true},
      {F::R24UnormX8Typeless, C::R32, Float},
      {F::X24TypelessG8Uint, C::R8, Uint},
      {F::R8G8Typeless, C::R8G8, Typeless},
      {F::R8G8Unorm, C::R8G8, Unorm},
      {F::R8G8Uint, C::R8G8, Uint},
      {F::R8G8Snorm, C::R8G8, Snorm},
      {F::R8G8Sint, C::R8G8, Sint},
      {F::R16Typeless, C::R16, Typeless},
      {F::R16Float, C::R16, Float},
      {F::D16Unorm, C::R16, Unorm, true},
      {F::R16Unorm, C::R16, Unorm},
      {F::R16Uint, C::R16, Uint},
      {F::R16Snorm, C::R16, Snorm},
      {F::R16Sint, C::R16, Sint},
      {F::R8Typeless, C::R8, Typeless},
      {F::R8Unorm, C::R8, Unorm},
      {F::R8Uint, C::R8, Uint},
      {F::R8Snorm, C::R8, Snorm},
      {F::R8Sint, C::R8, Sint},
      {F::A8Unorm, C::A8, Unorm},
      {F::R1Unorm, C::R1, Unorm},
      {F::R9G9B9E5SharedExp, C::R9G9B9E5, Float},
      {F::R8G8B8G8Unorm, C::R8G8B8G8, Unorm},
      {F::G8R8G8B8Unorm, C::G8R8G8B8, Unorm},
      {F::BC1Typeless, C::BC1, Typeless},
      {F::BC1Unorm, C::BC1, Unorm},
      {F::BC1UnormSrgb, C::BC1, Srgb},
      {F::BC2Typeless, C::BC2, Typeless},
      {F::BC2Unorm, C::BC2, Unorm},
      {F::BC2UnormSrgb, C::BC2, Srgb},
      {F::BC3Typeless, C::BC3, Typeless},
      {F::BC3Unorm, C::BC3, Unorm},
      {F::BC3UnormSrgb, C::BC3, Srgb},
      {F::BC4Typeless, C::BC4, Typeless},
      {F::BC4Unorm, C::BC4, Unorm},
      {F::BC4Snorm, C::BC4, Snorm},
      {F::BC5Typeless, C::BC5, Typeless},
      {F::BC5Unorm, C::BC5, Unorm},
      {F::BC5Snorm, C::BC5, Snorm},
      {F::B5G6R5Unorm, C::B5G6R5, Unorm},
      {F::B5G5R5A1Unorm, C::B5G5R5A1, Unorm},
      {F::B8G8R8A8Unorm, C::B8G8R8A8, Unorm},
      {F::B8G8R8X8Unorm, C::B8G8R8X8, Unorm},
      {F::R10G10B10XrBiasA2Unorm, C::R10G10B10A2, Unorm},
      {F::B8G8R8A8Typeless, C::B8G8R8A8, Typeless},
      {F::B8G8R8A8UnormSrgb, C::B8G8R8A8, Srgb},
      {F::B8G8R8X8Typeless, C::B8G8R8X8, Typeless},
      {F::B8G8R8X8UnormSrgb, C::B8G8R8X8, Srgb},
      {F::BC6HTypeless, C::BC6Unsigned, Typeless},
      {F::BC6HUf16, C::BC6Unsigned, Unorm},
      {F::BC6HSf16, C::BC6Signed, Snorm},
      {F::BC7Typeless, C::BC7, Typeless},
      {F::BC7Unorm, C::BC7, Unorm},
      {F::BC7UnormSrgb, C::BC7, Srgb},
      {F::NV12, C::R8, Uint},
      {F::B4G4R4A4Unorm, C::B4G4R4A4, Unorm},
  };
  std::array<FormatClassification, kDxgiFormatCount> table{};
  for (const ClassifiedFormat& row : kRows) {
    table[ToUnderlying(row.format)] = {row.formatClass, row.numberType, row.hasDepth, row.hasStencil};
  }
  return table;
}();

constexpr auto kSurfaceClasses = [] {
  using enum AddrFormat;
  return std::array<SurfaceClassInfo, kFormatClassCount>{{
      {8, C8, None, None},                           // Unclassified
      {8, C4_4, None, None},                         // R4G4
      {16, C4_4_4_4, None, None},                    // R4G4B4A4
      {16, C5_6_5, None, None},                      // R5G6B5
      {16, C5_6_5, None, None},                      // B5G6R5
      {16, C5_5_5_1, None, None},                    // B5G5R5A1
      {8, C8, None, None},                           // R8
      {16, C8_8, None, None},                        // R8G8
      {32, C8_8_8_8, None, None},                    // R8G8B8A8
      {32, C8_8_8_8, None, None},                    // B8G8R8A8
      {32, C10_11_11, C10_11_11Float, None},         // R10G11B11
      {32, C11_11_10, C11_11_10Float, None},         // R11G11B10
      {32, C10_10_10_2, None, None},                 // R10G10B10A2
      {16, C16, C16Float, C16},                      // R16
      {32, C16_16, C16_16Float, None},               // R16G16
      {64, C16_16_16_16, C16_16_16_16Float, None},   // R16G16B16A16
      {32, C32, C32Float, C32Float},                 // R32
      {64, C32_32, C32_32Float, None},               // R32G32
      {96, C32_32_32, C32_32_32Float, None},         // R32G32B32
      {128, C32_32_32_32, C32_32_32_32Float, None},  // R32G32B32A32
      {0, None, None, None},                         // D16S8
      {64, C32_32, None, C32Float, true},            // D32S8
      {64, None, C32_8_24Float, C32Float, true},     // D32S8X24
      {32, None, SharedExponent, None},              // R9G9B9E5
      {64, BC1, None, None},                         // BC1
      {128, BC2, None, None},                        // BC2
      {128, BC3, None, None},                        // BC3
      {64, BC4, None, None},                         // BC4
      {128, BC5, None, None},                        // BC5
      {128, BC6, None, None},                        // BC6Unsigned
      {128, BC6, None, None},                        // BC6Signed
      {128, BC7, None, None},                        // BC7
      {8, C8, None, None},                           // NoFormat
      {0, C1, None, None},                           // R1
      {16, PixelPairRgbg, None, None},               // R8G8B8G8
      {16, PixelPairGrgb, None, None},               // G8R8G8B8
      {16, C4_4_4_4, None, None},                    // B4G4R4A4
      {8, C8, None, None},                           // A8
      {32, C8_8_8_8, None, None},                    // B8G8R8X8
      {32, C24_8, C24_8Float, C24_8, true},          // D24S8
      {32, C8_24, C8_24Float, None},                 // S8D24
      {64, None, C32_8_24Float, C32Float},           // D32X32
  }};
}();

// Of the formats that share a class and a number type, the one by which the kernel-mode driver knows them.
constexpr auto kKernelFormats = [] {
  using enum DxgiFormat;
  // clang-format off
  return std::array{
      B5G6R5Unorm, B5G5R5A1Unorm, R8Typeless, R8Unorm, R8Snorm, R8Uint, R8Sint, R8G8Typeless, R8G8Unorm, R8G8Snorm,
      R8G8Uint, R8G8Sint, R8G8B8A8Unorm, R8G8B8A8Snorm, R8G8B8A8Uint, R8G8B8A8Sint, R8G8B8A8UnormSrgb, B8G8R8A8Typeless,
      B8G8R8A8Unorm, B8G8R8A8UnormSrgb, R11G11B10Float, R10G10B10A2Unorm, R10G10B10A2Uint, R16Typeless, R16Unorm,
      R16Snorm, R16Uint, R16Sint, R16Float, R16G16Unorm, R16G16Snorm, R16G16Uint, R16G16Sint, R16G16Float,
      R16G16B16A16Unorm, R16G16B16A16Snorm, R16G16B16A16Uint, R16G16B16A16Sint, R16G16B16A16Float, R32Uint, R32Sint,
      R32Float, R32G32Uint, R32G32Sint, R32G32Float, R32G32B32Uint, R32G32B32Sint, R32G32B32Float, R32G32B32A32Uint,
      R32G32B32A32Sint, R32G32B32A32Float, R24G8Typeless, D24UnormS8Uint, R32G8X24Typeless, R9G9B9E5SharedExp,
      BC1Typeless, BC1Unorm, BC1UnormSrgb, BC2Typeless, BC2Unorm, BC2UnormSrgb, BC3Typeless, BC3Unorm, BC3UnormSrgb,
      BC4Typeless, BC4Unorm, BC4Snorm, BC5Typeless, BC5Unorm, BC5Snorm, BC6HTypeless, BC6HUf16, BC6HSf16, BC7Typeless,
      BC7Unorm, BC7UnormSrgb, R1Unorm, R8G8B8G8Unorm, G8R8G8B8Unorm, B4G4R4A4Unorm, A8Unorm, B8G8R8X8Typeless,
      B8G8R8X8Unorm, B8G8R8X8UnormSrgb};
  // clang-format on
}();

}  // namespace

FormatClassification ClassifyFormat(DxgiFormat format) {
  return IsKnownFormat(format) ? kClassifications[ToUnderlying(format)] : FormatClassification{};
}

const SurfaceClassInfo& SurfaceClassOf(FormatClass formatClass) { return kSurfaceClasses[ToUnderlying(formatClass)]; }

u32 KernelFormatCode(FormatClass formatClass, NumberType numberType) {
  for (DxgiFormat format : kKernelFormats) {
    const FormatClassification classification = ClassifyFormat(format);
    if (classification.formatClass == formatClass && classification.numberType == numberType) {
      return StaticFormatInfo(format).legacyCode;
    }
  }
  return 0;
}

}  // namespace qor
