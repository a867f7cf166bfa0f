/*
 * Packs Direct3D sampler states into the four words of a hardware sampler descriptor.
 * BuildFilterWords fills the first three for both kinds of sampler, and each public function then
 * adds the border colour in the fourth. That word stays 0 for a sampler that does not use its
 * border.
 */
#include "driver/d3d12/resource/sampler.h"

#include "common/descriptor_fields.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/formats/number_conversion.h"
#include "driver/pm4/state_codes.h"
#include "driver/services/descriptor_codes.h"

namespace qor {
namespace {

// A Direct3D filter names no filter across the slices of a volume: they are minified as the other axes are, and the
// hardware has no anisotropy across them.
HwTexelFilter VolumeFilter(const ddi::SamplerState& state) {
  namespace filter = ddi::filter;
  return filter::Type(filter::kMinify.Get(state.filter)) == filter::Type::Linear ? HwTexelFilter::Linear
                                                                                 : HwTexelFilter::Point;
}

// All but the border colour.
SamplerDescriptor BuildFilterWords(const ChipConfig& chip, const ddi::SamplerState& state, float minLod, float maxLod) {
  namespace filter = ddi::filter;
  const auto isLinear = [&](BitField field) { return filter::Type(field.Get(state.filter)) == filter::Type::Linear; };
  // The anisotropic bit alone is not enough: minify, magnify and mip must all be linear too. If
  // one of them is point, each falls back to its own linear or point filter, and the anisotropy
  // field is 0.
  const bool anisotropic = filter::kAnisotropic.Get(state.filter) && isLinear(filter::kMinify) &&
                           isLinear(filter::kMagnify) && isLinear(filter::kMip);
  const auto texelFilter = [&](BitField field) {
    return anisotropic ? HwTexelFilter::Anisotropic : isLinear(field) ? HwTexelFilter::Linear : HwTexelFilter::Point;
  };
  // Goes into both word 0 and word 2, which have to agree.
  const bool compatibilityMode = chip.Has(ChipTrait::WriteBackCache);

  SamplerDescriptor words{};
  // Direct3D numbers its comparison functions from 1 and the hardware field from 0, hence the
  // subtraction: LessEqual, which is 4, becomes 3.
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
             sampler_word2::kVolumeFilter(VolumeFilter(state)) |
             sampler_word2::kMipFilter(isLinear(filter::kMip) ? HwMipFilter::Linear : HwMipFilter::Point) |
             sampler_word2::kPrecisionBits.Mask() | sampler_word2::kCompatibilityMode(compatibilityMode);
  return words;
}

}  // namespace

// Needs the device and not just its chip, because a custom border colour takes an entry in the
// device's palette. Samplers that never reach the border return early and use up no entry.
SamplerDescriptor BuildSamplerDescriptor(HwlZuDevice& device, const ddi::SamplerDesc& desc) {
  SamplerDescriptor words = BuildFilterWords(device.Chip(), desc.state, desc.minLod, desc.maxLod);
  if (!UsesBorder(desc.state)) return words;

  const std::array<float, 4> color = std::to_array(desc.borderColor);
  const HwBorderType type = ClassifyBorder(color);
  words[3] = sampler_word3::kBorderType(type);
  // The other types are told by their code alone. A custom colour is looked up by the bits of its
  // four floats, and the descriptor holds only its index, so the palette has to keep that entry as
  // long as the sampler is in use.
  if (type == HwBorderType::Custom) {
    words[3] |=
        sampler_word3::kPaletteIndex(device.Palette().FindOrAdd(std::bit_cast<BorderColorPalette::Color>(color)));
  }
  return words;
}

// A static sampler can only name a predefined border colour, so no palette is involved and the
// chip's configuration is enough. The colour's value is written unconverted, so the numbering up
// to OpaqueWhite must agree with the hardware's border types.
SamplerDescriptor BuildStaticSampler(const ChipConfig& chip, const ddi::StaticSampler& desc) {
  SamplerDescriptor words = BuildFilterWords(chip, desc.state, desc.minLod, desc.maxLod);
  if (UsesBorder(desc.state) && desc.borderColor <= ddi::StaticBorderColor::OpaqueWhite) {
    words[3] = sampler_word3::kBorderType(desc.borderColor);
  }
  return words;
}

}  // namespace qor
