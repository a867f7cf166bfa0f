// The blit library's number for each format of the driver. The sRGB formats share their linear format's number: the
// sRGB reads and writes travel as flags of the request.
#include "driver/device/blit_client/format_map.h"

#include <algorithm>
#include <array>
#include <utility>

#include "driver/device/surface_addressing_client.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

constexpr std::pair<DxgiFormat, BlitFormat> kBlitFormats[] = {
    {DxgiFormat::R32G32B32A32Typeless, BlitFormat::R32G32B32A32Float},
    {DxgiFormat::R32G32B32A32Float, BlitFormat::R32G32B32A32Float},
    {DxgiFormat::R32G32B32A32Uint, BlitFormat::R32G32B32A32Uint},
    {DxgiFormat::R32G32B32A32Sint, BlitFormat::R32G32B32A32Sint},
    {DxgiFormat::R32G32B32Typeless, BlitFormat::R32G32B32Float},
    {DxgiFormat::R32G32B32Float, BlitFormat::R32G32B32Float},
    {DxgiFormat::R32G32B32Uint, BlitFormat::R32G32B32Uint},
    {DxgiFormat::R32G32B32Sint, BlitFormat::R32G32B32Sint},
    {DxgiFormat::R16G16B16A16Float, BlitFormat::R16G16B16A16Float},
    {DxgiFormat::R16G16B16A16Typeless, BlitFormat::R16G16B16A16Unorm},
    {DxgiFormat::R16G16B16A16Unorm, BlitFormat::R16G16B16A16Unorm},
    {DxgiFormat::R16G16B16A16Uint, BlitFormat::R16G16B16A16Uint},
    {DxgiFormat::R16G16B16A16Snorm, BlitFormat::R16G16B16A16Snorm},
    {DxgiFormat::R16G16B16A16Sint, BlitFormat::R16G16B16A16Sint},
    {DxgiFormat::R32G32Typeless, BlitFormat::R32G32Float},
    {DxgiFormat::R32G32Float, BlitFormat::R32G32Float},
    {DxgiFormat::R32G32Uint, BlitFormat::R32G32Uint},
    {DxgiFormat::R32G32Sint, BlitFormat::R32G32Sint},
    {DxgiFormat::R32G8X24Typeless, BlitFormat::D32FloatS8X24},
    {DxgiFormat::D32FloatS8X24Uint, BlitFormat::D32FloatS8X24},
    {DxgiFormat::R32FloatX8X24Typeless, BlitFormat::X32G8X24Uint},
    {DxgiFormat::X32TypelessG8X24Uint, BlitFormat::X32G8X24Uint},
    {DxgiFormat::R10G10B10A2Typeless, BlitFormat::R10G10B10A2Unorm},
    {DxgiFormat::R10G10B10A2Unorm, BlitFormat::R10G10B10A2Unorm},
    {DxgiFormat::R10G10B10XrBiasA2Unorm, BlitFormat::R10G10B10A2Unorm},
    {DxgiFormat::R10G10B10A2Uint, BlitFormat::R10G10B10A2Uint},
    {DxgiFormat::R11G11B10Float, BlitFormat::R11G11B10Float},
    {DxgiFormat::R8G8B8A8Typeless, BlitFormat::R8G8B8A8Unorm},
    {DxgiFormat::R8G8B8A8Unorm, BlitFormat::R8G8B8A8Unorm},
    {DxgiFormat::R8G8B8A8UnormSrgb, BlitFormat::R8G8B8A8Unorm},
    {DxgiFormat::R8G8B8A8Uint, BlitFormat::R8G8B8A8Uint},
    {DxgiFormat::R8G8B8A8Snorm, BlitFormat::R8G8B8A8Snorm},
    {DxgiFormat::R8G8B8A8Sint, BlitFormat::R8G8B8A8Sint},
    {DxgiFormat::R16G16Float, BlitFormat::R16G16Float},
    {DxgiFormat::R16G16Typeless, BlitFormat::R16G16Unorm},
    {DxgiFormat::R16G16Unorm, BlitFormat::R16G16Unorm},
    {DxgiFormat::R16G16Uint, BlitFormat::R16G16Uint},
    {DxgiFormat::R16G16Snorm, BlitFormat::R16G16Snorm},
    {DxgiFormat::R16G16Sint, BlitFormat::R16G16Sint},
    {DxgiFormat::D32Float, BlitFormat::D32Float},
    {DxgiFormat::R32Typeless, BlitFormat::R32Float},
    {DxgiFormat::R32Float, BlitFormat::R32Float},
    {DxgiFormat::R32Uint, BlitFormat::R32Uint},
    {DxgiFormat::R32Sint, BlitFormat::R32Sint},
    {DxgiFormat::R24G8Typeless, BlitFormat::D24UnormS8},
    {DxgiFormat::D24UnormS8Uint, BlitFormat::D24UnormS8},
    {DxgiFormat::R24UnormX8Typeless, BlitFormat::X24G8Uint},
    {DxgiFormat::X24TypelessG8Uint, BlitFormat::X24G8Uint},
    {DxgiFormat::R8G8Typeless, BlitFormat::R8G8Unorm},
    {DxgiFormat::R8G8Unorm, BlitFormat::R8G8Unorm},
    {DxgiFormat::R8G8Uint, BlitFormat::R8G8Uint},
    {DxgiFormat::R8G8Snorm, BlitFormat::R8G8Snorm},
    {DxgiFormat::R8G8Sint, BlitFormat::R8G8Sint},
    {DxgiFormat::R16Float, BlitFormat::R16Float},
    {DxgiFormat::D16Unorm, BlitFormat::D16Unorm},
    {DxgiFormat::R16Typeless, BlitFormat::R16Unorm},
    {DxgiFormat::R16Unorm, BlitFormat::R16Unorm},
    {DxgiFormat::R16Uint, BlitFormat::R16Uint},
    {DxgiFormat::R16Snorm, BlitFormat::R16Snorm},
    {DxgiFormat::R16Sint, BlitFormat::R16Sint},
    {DxgiFormat::R8Typeless, BlitFormat::R8Unorm},
    {DxgiFormat::R8Unorm, BlitFormat::R8Unorm},
    {DxgiFormat::Unknown, BlitFormat::R8Uint},
    {DxgiFormat::R8Uint, BlitFormat::R8Uint},
    {DxgiFormat::R8Snorm, BlitFormat::R8Snorm},
    {DxgiFormat::R8Sint, BlitFormat::R8Sint},
    {DxgiFormat::A8Unorm, BlitFormat::A8Unorm},
    {DxgiFormat::R1Unorm, BlitFormat::R1Unorm},
    {DxgiFormat::R9G9B9E5SharedExp, BlitFormat::R9G9B9E5},
    {DxgiFormat::R8G8B8G8Unorm, BlitFormat::R8G8B8G8Unorm},
    {DxgiFormat::G8R8G8B8Unorm, BlitFormat::G8R8G8B8Unorm},
    {DxgiFormat::BC1Typeless, BlitFormat::Bc1Unorm},
    {DxgiFormat::BC1Unorm, BlitFormat::Bc1Unorm},
    {DxgiFormat::BC1UnormSrgb, BlitFormat::Bc1Unorm},
    {DxgiFormat::BC2Typeless, BlitFormat::Bc2Unorm},
    {DxgiFormat::BC2Unorm, BlitFormat::Bc2Unorm},
    {DxgiFormat::BC2UnormSrgb, BlitFormat::Bc2Unorm},
    {DxgiFormat::BC3Typeless, BlitFormat::Bc3Unorm},
    {DxgiFormat::BC3Unorm, BlitFormat::Bc3Unorm},
    {DxgiFormat::BC3UnormSrgb, BlitFormat::Bc3Unorm},
    {DxgiFormat::BC4Typeless, BlitFormat::Bc4Unorm},
    {DxgiFormat::BC4Unorm, BlitFormat::Bc4Unorm},
    {DxgiFormat::BC4Snorm, BlitFormat::Bc4Snorm},
    {DxgiFormat::BC5Typeless, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC5Unorm, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC6HTypeless, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC6HUf16, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC6HSf16, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC7Typeless, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC7Unorm, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC7UnormSrgb, BlitFormat::Bc5Unorm},
    {DxgiFormat::BC5Snorm, BlitFormat::Bc5Snorm},
    {DxgiFormat::B5G6R5Unorm, BlitFormat::B5G6R5Unorm},
    {DxgiFormat::B5G5R5A1Unorm, BlitFormat::B5G5R5A1Unorm},
    {DxgiFormat::B8G8R8A8Unorm, BlitFormat::B8G8R8A8Unorm},
    {DxgiFormat::B8G8R8A8Typeless, BlitFormat::B8G8R8A8Unorm},
    {DxgiFormat::B8G8R8A8UnormSrgb, BlitFormat::B8G8R8A8Unorm},
    {DxgiFormat::B8G8R8X8Unorm, BlitFormat::B8G8R8X8Unorm},
    {DxgiFormat::B8G8R8X8Typeless, BlitFormat::B8G8R8X8Unorm},
    {DxgiFormat::B8G8R8X8UnormSrgb, BlitFormat::B8G8R8X8Unorm},
    {DxgiFormat::B4G4R4A4Unorm, BlitFormat::B4G4R4A4Unorm},
    {DxgiFormat::YUY2, BlitFormat::PackedYuyv},
    {DxgiFormat::NV12, BlitFormat::Nv12},
    {DxgiFormat::Opaque420, BlitFormat::Nv12},
    {DxgiFormat::AYUV, BlitFormat::PackedVuya},
};

}  // namespace

BlitFormat ToBlitFormat(DxgiFormat format) {
  const auto* entry = std::ranges::find(kBlitFormats, format, &std::pair<DxgiFormat, BlitFormat>::first);
  return entry != std::end(kBlitFormats) ? entry->second : BlitFormat::None;
}

BlitFormat GetCopyFormat(const FormatInfo& format) {
  if (format.Has(FormatFlag::TwoPlane)) return ToBlitFormat(format.format);
  switch (format.bitsPerElement) {
    case 1: return BlitFormat::R1Unorm;
    case 8: return BlitFormat::R8Uint;
    case 16: return BlitFormat::R16Uint;
    case 32: return BlitFormat::R8G8B8A8Unorm;
    case 64: return BlitFormat::R32G32Uint;
    case 96: return BlitFormat::R32G32B32Uint;
    case 128: return BlitFormat::R32G32B32A32Uint;
    default: return BlitFormat::None;
  }
}

// Modes 1 to 17 share their numbers; the driver's paged mode is the library's first paged one.
BlitTileMode ToBlitTileMode(u32 driverMode) {
  constexpr u32 kLastSharedMode = 17;
  constexpr u32 kFirstCarriedMode = 18;
  constexpr u32 kLastCarriedMode = 20;
  if (driverMode >= 1 && driverMode <= kLastSharedMode) return BlitTileMode(driverMode);
  if (driverMode >= kFirstCarriedMode && driverMode <= kLastCarriedMode) {
    return BlitTileMode(ToUnderlying(BlitTileMode::Carried18) + driverMode - kFirstCarriedMode);
  }
  if (driverMode == ToUnderlying(DriverTileMode::PagedThin)) return BlitTileMode::PagedThin;
  return BlitTileMode::LinearGeneral;
}

BlitResolveMode ToBlitResolveMode(DriverResolveMode mode) {
  switch (mode) {
    case DriverResolveMode::Hardware: return BlitResolveMode::Hardware;
    case DriverResolveMode::Shader:
    case DriverResolveMode::Shader5: return BlitResolveMode::Shader;
    case DriverResolveMode::TwoStep: return BlitResolveMode::TwoStep;
    case DriverResolveMode::FragmentMask: return BlitResolveMode::FragmentMask;
    case DriverResolveMode::DepthStencil: return BlitResolveMode::DepthStencil;
    default: return BlitResolveMode::None;
  }
}

BlitColor QuantizeClearColor(const FormatInfo& format, const BlitColor& color, bool integers) {
  if (!format.flags.HasAny(FormatFlag::TwoPlane | FormatFlag::PackedVideo)) return color;
  BlitColor quantized = color;
  for (u32 channel = kRed; channel <= kAlpha; ++channel) {
    const FormatChannel& layout = format.channels[channel];
    if (channel == kAlpha && !layout.IsPresent()) continue;
    const u32 width = layout.width;
    if (width == 0 || width >= 32) continue;
    const u32 code = integers ? u32(color[channel]) : FloatToUnsignedFixed(color[channel], 0, width, Rounding::Nearest);
    quantized[channel] = float(code) / float((1u << width) - 1);
  }
  return quantized;
}

}  // namespace qor
