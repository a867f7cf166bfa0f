#include "driver/d3d12/resource/sampler.h"

#include "driver/d3d12/device/hwl_device.h"
#include "driver/formats/number_conversion.h"
#include "driver/front/descriptor_codes.h"
#include "driver/pm4/descriptor_fields.h"

namespace qor {
namespace {

enum class HwAddressMode : u32 { Wrap = 0, Mirror = 1, Clamp = 2, MirrorOnce = 3, Border = 6 };
enum class HwTexelFilter : u32 { Point = 0, Linear = 1, Anisotropic = 3 };
enum class HwMipFilter : u32 { Point = 1, Linear = 2 };
enum class HwReduction : u32 { Blend, Minimum, Maximum };
enum class HwBorderType : u32 { TransparentBlack, OpaqueBlack, OpaqueWhite, Custom };

HwAddressMode ToHwAddressMode(ddi::AddressMode mode) {
  switch (mode) {
    case ddi::AddressMode::Mirror: return HwAddressMode::Mirror;
    case ddi::AddressMode::Clamp: return HwAddressMode::Clamp;
    case ddi::AddressMode::Border: return HwAddressMode::Border;
    case ddi::AddressMode::MirrorOnce: return HwAddressMode::MirrorOnce;
    default: return HwAddressMode::Wrap;
  }
}

HwReduction ToHwReduction(ddi::filter::Reduction reduction) {
  if (reduction == ddi::filter::Reduction::Minimum) return HwReduction::Minimum;
  return reduction == ddi::filter::Reduction::Maximum ? HwReduction::Maximum : HwReduction::Blend;
}

bool UsesBorder(const ddi::SamplerState& state) {
  constexpr ddi::AddressMode kBorder = ddi::AddressMode::Border;
  return state.addressU == kBorder || state.addressV == kBorder || state.addressW == kBorder;
}

HwBorderType ClassifyBorder(const std::array<float, 4>& color) {
  using Color = std::array<float, 4>;
  if (color == Color{1, 1, 1, 1}) return HwBorderType::OpaqueWhite;
  if (color == Color{0, 0, 0, 0}) return HwBorderType::TransparentBlack;
  return color == Color{0, 0, 0, 1} ? HwBorderType::OpaqueBlack : HwBorderType::Custom;
}

u32 LodCode(float lod) { return FloatToUnsignedFixed(lod, 4, 8, Rounding::Truncate); }

// All but the border colour.
SamplerDescriptor BuildFilterWords(const ChipConfig& chip, const ddi::SamplerState& state, float minLod, float maxLod) {
  namespace filter = ddi::filter;
  const auto isLinear = [&](BitField field) { return filter::Type(field.Get(state.filter)) == filter::Type::Linear; };
  const bool anisotropic = filter::kAnisotropic.Get(state.filter) && isLinear(filter::kMinify) &&
                           isLinear(filter::kMagnify) && isLinear(filter::kMip);
  const auto texelFilter = [&](BitField field) {
    return anisotropic ? HwTexelFilter::Anisotropic : isLinear(field) ? HwTexelFilter::Linear : HwTexelFilter::Point;
  };
  const bool compatibilityMode = chip.Has(ChipTrait::WriteBackCache);

  SamplerDescriptor words{};
  words[0] = sampler_word0::kAddressU(ToHwAddressMode(state.addressU)) |
             sampler_word0::kAddressV(ToHwAddressMode(state.addressV)) |
             sampler_word0::kAddressW(ToHwAddressMode(state.addressW)) |
             sampler_word0::kLog2Anisotropy(anisotropic ? Log2UpTo16(state.maxAnisotropy) : 0) |
             sampler_word0::kCompareFunc(ToUnderlying(state.compareFunc) - 1) |
             sampler_word0::kReduction(ToHwReduction(filter::Reduction(filter::kReduction.Get(state.filter)))) |
             sampler_word0::kCompatibilityMode(compatibilityMode);
  words[1] = sampler_word1::kMinLod(LodCode(minLod)) | sampler_word1::kMaxLod(LodCode(maxLod));
  words[2] = sampler_word2::kLodBias(FloatToSignedFixed(state.mipLodBias, 6, 8, Rounding::Truncate)) |
             sampler_word2::kMagnifyFilter(texelFilter(filter::kMagnify)) |
             sampler_word2::kMinifyFilter(texelFilter(filter::kMinify)) |
             sampler_word2::kMipFilter(isLinear(filter::kMip) ? HwMipFilter::Linear : HwMipFilter::Point) |
             sampler_word2::kPrecisionBits.Mask() | sampler_word2::kCompatibilityMode(compatibilityMode);
  return words;
}

}  // namespace

SamplerDescriptor BuildSamplerDescriptor(HwlZuDevice& device, const ddi::SamplerDesc& desc) {
  SamplerDescriptor words = BuildFilterWords(device.Chip(), desc.state, desc.minLod, desc.maxLod);
  if (!UsesBorder(desc.state)) return words;

  const std::array<float, 4> color = std::to_array(desc.borderColor);
  const HwBorderType type = ClassifyBorder(color);
  words[3] = sampler_word3::kBorderType(type);
  if (type == HwBorderType::Custom) {
    words[3] |=
        sampler_word3::kPaletteIndex(device.Palette().FindOrAdd(std::bit_cast<BorderColorPalette::Color>(color)));
  }
  return words;
}

SamplerDescriptor BuildStaticSampler(const ChipConfig& chip, const ddi::StaticSampler& desc) {
  SamplerDescriptor words = BuildFilterWords(chip, desc.state, desc.minLod, desc.maxLod);
  if (UsesBorder(desc.state) && desc.borderColor <= ddi::StaticBorderColor::OpaqueWhite) {
    words[3] = sampler_word3::kBorderType(desc.borderColor);
  }
  return words;
}

}  // namespace qor
