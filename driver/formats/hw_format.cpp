// The hardware's codes for each family of formats.
#include "driver/formats/hw_format.h"

#include <algorithm>

#include "driver/formats/format_info.h"

namespace qor {
namespace {

// Every code serves images.
struct Uses {
  bool colorBuffer = false;
  bool buffer = false;
};
constexpr Uses kEverywhere{true, true};
constexpr Uses kNoBuffer{true, false};
constexpr Uses kNoColorBuffer{false, true};
constexpr Uses kImageOnly{};

struct FamilyCodes {
  DxgiFormat family{};
  HwDataFormat data = HwDataFormat::Invalid;
  Uses uses;
  HwDepthFormat depth = HwDepthFormat::Invalid;
  HwStencilFormat stencil = HwStencilFormat::Invalid;
};

constexpr FamilyCodes kFamilies[] = {
    {DxgiFormat::Unknown, HwDataFormat::C8, kEverywhere},
    {DxgiFormat::R32G32B32A32Typeless, HwDataFormat::C32_32_32_32, kEverywhere},
    {DxgiFormat::R32G32B32Typeless, HwDataFormat::C32_32_32, kNoColorBuffer},
    {DxgiFormat::R16G16B16A16Typeless, HwDataFormat::C16_16_16_16, kEverywhere},
    {DxgiFormat::R32G32Typeless, HwDataFormat::C32_32, kEverywhere},
    {DxgiFormat::R32G8X24Typeless, HwDataFormat::C32_8_24, kImageOnly, HwDepthFormat::Float32, HwStencilFormat::Uint8},
    {DxgiFormat::R32FloatX8X24Typeless, HwDataFormat::C32_8_24, kImageOnly, HwDepthFormat::Float32},
    {DxgiFormat::X32TypelessG8X24Uint, HwDataFormat::C32_8_24, kImageOnly},
    {DxgiFormat::R10G10B10A2Typeless, HwDataFormat::C10_10_10_2, kEverywhere},
    {DxgiFormat::R11G11B10Float, HwDataFormat::C11_11_10, kEverywhere},
    {DxgiFormat::R8G8B8A8Typeless, HwDataFormat::C8_8_8_8, kEverywhere},
    {DxgiFormat::R16G16Typeless, HwDataFormat::C16_16, kEverywhere},
    {DxgiFormat::R32Typeless, HwDataFormat::C32, kEverywhere, HwDepthFormat::Float32},
    {DxgiFormat::R24G8Typeless, HwDataFormat::C24_8, kImageOnly, HwDepthFormat::Unorm24, HwStencilFormat::Uint8},
    {DxgiFormat::R24UnormX8Typeless, HwDataFormat::C24_8, kImageOnly, HwDepthFormat::Unorm24},
    {DxgiFormat::X24TypelessG8Uint, HwDataFormat::C24_8, kImageOnly},
    {DxgiFormat::R8G8Typeless, HwDataFormat::C8_8, kEverywhere},
    {DxgiFormat::R16Typeless, HwDataFormat::C16, kEverywhere, HwDepthFormat::Unorm16},
    {DxgiFormat::R8Typeless, HwDataFormat::C8, kEverywhere},
    {DxgiFormat::A8Unorm, HwDataFormat::C8, kNoBuffer},
    {DxgiFormat::R1Unorm, HwDataFormat::C1, kImageOnly},
    {DxgiFormat::R9G9B9E5SharedExp, HwDataFormat::SharedExponent, kImageOnly},
    {DxgiFormat::R8G8B8G8Unorm, HwDataFormat::PixelPairRgbg, kImageOnly},
    {DxgiFormat::G8R8G8B8Unorm, HwDataFormat::PixelPairGrgb, kImageOnly},
    {DxgiFormat::BC1Typeless, HwDataFormat::BC1, kImageOnly},
    {DxgiFormat::BC2Typeless, HwDataFormat::BC2, kImageOnly},
    {DxgiFormat::BC3Typeless, HwDataFormat::BC3, kImageOnly},
    {DxgiFormat::BC4Typeless, HwDataFormat::BC4, kImageOnly},
    {DxgiFormat::BC5Typeless, HwDataFormat::BC5, kImageOnly},
    {DxgiFormat::B5G6R5Unorm, HwDataFormat::C5_6_5, kNoBuffer},
    {DxgiFormat::B5G5R5A1Unorm, HwDataFormat::C5_5_5_1, kNoBuffer},
    {DxgiFormat::B8G8R8A8Typeless, HwDataFormat::C8_8_8_8, kEverywhere},
    {DxgiFormat::B8G8R8X8Typeless, HwDataFormat::C8_8_8_8, kEverywhere},
    {DxgiFormat::BC6HTypeless, HwDataFormat::BC6, kImageOnly},
    {DxgiFormat::BC7Typeless, HwDataFormat::BC7, kImageOnly},
    {DxgiFormat::AYUV, HwDataFormat::C8_8_8_8, kNoBuffer},
    {DxgiFormat::YUY2, HwDataFormat::C8_8, kImageOnly},
    {DxgiFormat::B4G4R4A4Unorm, HwDataFormat::C4_4_4_4, kNoBuffer},
};

constexpr auto kCodesByFamily = [] {
  std::array<FamilyCodes, kDxgiFormatCount> table{};
  for (const FamilyCodes& codes : kFamilies) table[ToUnderlying(codes.family)] = codes;
  return table;
}();

FamilyCodes CodesOf(DxgiFormat format) {
  return IsKnownFormat(format) ? kCodesByFamily[ToUnderlying(StaticFormatInfo(format).family)] : FamilyCodes{};
}

}  // namespace

HwDataFormat ToHwColorBufferFormat(DxgiFormat format) {
  const FamilyCodes codes = CodesOf(format);
  return codes.uses.colorBuffer ? codes.data : HwDataFormat::Invalid;
}

HwDataFormat ToHwBufferDataFormat(DxgiFormat format) {
  const FamilyCodes codes = CodesOf(format);
  return codes.uses.buffer ? codes.data : HwDataFormat::Invalid;
}

HwDataFormat ToHwImageDataFormat(DxgiFormat format) { return CodesOf(format).data; }
HwDepthFormat ToHwDepthFormat(DxgiFormat format) { return CodesOf(format).depth; }
HwStencilFormat ToHwStencilFormat(DxgiFormat format) { return CodesOf(format).stencil; }

HwComponentSwap ToHwComponentSwap(DxgiFormat format) { return ToHwComponentSwap(StaticFormatInfo(format)); }

HwComponentSwap ToHwComponentSwap(const FormatInfo& info) {
  using enum HwComponentSwap;
  const auto at = [&](ChannelIndex channel) { return info.channels[channel].position; };
  if (info.componentCount == 1) {
    if (at(kRed) == 0 || at(kGreen) == 1) return Standard;
    if (at(kGreen) == 0) return Alternate;
    if (at(kBlue) != 0) return at(kAlpha) == 0 ? AlternateReversed : Standard;
    return StandardReversed;
  }
  // The first rule of its count that the positions meet decides; a channel given as kAnywhere is not looked at.
  constexpr u8 kAnywhere = 0xFF;
  constexpr u8 kOne = FormatChannel::kOne;
  struct SwapRule {
    u32 count;
    std::array<u8, 4> positions;  // red, green, blue, alpha
    HwComponentSwap swap;
  };
  constexpr SwapRule kRules[] = {
      {2, {0, 1, kAnywhere, kAnywhere}, Standard},
      {2, {0, kAnywhere, kAnywhere, 1}, Alternate},
      {2, {1, 0, kAnywhere, kAnywhere}, StandardReversed},
      {2, {1, kAnywhere, kAnywhere, 0}, AlternateReversed},
      {3, {0, 1, 2, kAnywhere}, Standard},
      {3, {0, 1, kAnywhere, 2}, Alternate},
      {3, {2, 1, 0, kAnywhere}, StandardReversed},
      {3, {2, 1, kAnywhere, 0}, AlternateReversed},
      {4, {0, 1, 2, 3}, Standard},
      {4, {2, 1, 0, 3}, Alternate},
      {4, {2, 1, 0, kOne}, Alternate},
      {4, {3, 2, 1, 0}, StandardReversed},
      {4, {1, 2, 3, 0}, AlternateReversed},
  };
  const auto meets = [&](const SwapRule& rule) {
    for (const ChannelIndex channel : {kRed, kGreen, kBlue, kAlpha}) {
      if (rule.positions[channel] != kAnywhere && rule.positions[channel] != at(channel)) return false;
    }
    return rule.count == info.componentCount;
  };
  const SwapRule* rule = std::ranges::find_if(kRules, meets);
  return rule != std::end(kRules) ? rule->swap : Standard;
}

}  // namespace qor
