/*
 * Chooses the format in which a pixel shader exports its colour to each render target. A view
 * format is first reduced to traits: number type, widest component, hardware layout and the
 * channels that the layout holds. ChooseColorExport then matches these traits with the blend
 * options in a fixed order of rules, where the first match wins. ChooseColorExportFormats does
 * this for every target slot and finally adjusts slot 1 for dual-source blending.
 */
#include "driver/d3d12/pipeline/graphics/color_export.h"

#include <algorithm>
#include <optional>

namespace qor {
namespace {

using sc::SCExportFormat;

// Looks at the factors of the colour equation alone, and a target with blending off reads nothing.
bool ReadsSourceAlpha(const ddi::TargetBlendDesc& target) {
  const auto reads = [](ddi::Blend factor) {
    return factor == ddi::Blend::SrcAlpha || factor == ddi::Blend::InvSrcAlpha ||
           factor == ddi::Blend::SrcAlphaSaturate;
  };
  return target.blendEnable && (reads(target.color.src) || reads(target.color.dst));
}

// Srgb is neither normalised nor an integer here, so the rules that ask these two functions pass
// it by.
bool IsNormalised(ViewNumberType type) { return type == ViewNumberType::Unorm || type == ViewNumberType::Snorm; }
bool IsInteger(ViewNumberType type) { return type == ViewNumberType::Uint || type == ViewNumberType::Sint; }

// The depth-and-stencil layouts, which export whole dwords.
bool IsDepthStencilLayout(HwDataFormat format) {
  return format == HwDataFormat::C24_8 || format == HwDataFormat::C8_24 || format == HwDataFormat::C32_8_24;
}

// The last resort for formats that no other rule takes; None means that there is no export format
// for them.
SCExportFormat WholeDwordsOrNone(HwDataFormat format) {
  return IsDepthStencilLayout(format) ? SCExportFormat::RGBA32 : SCExportFormat::None;
}

// No value means that a 16-bit export will not do and the caller goes on to the 32-bit formats.
// Normalised types need blending off for it, integer types need option4 off.
std::optional<SCExportFormat> SixteenBitExport(ViewNumberType type, const ColorExportOptions& options) {
  switch (type) {
    case ViewNumberType::Sint:
      if (!options.option4) return SCExportFormat::Sint16;
      break;
    case ViewNumberType::Snorm:
      if (!options.blends) return SCExportFormat::Snorm16;
      break;
    case ViewNumberType::Uint:
      if (!options.option4) return SCExportFormat::Uint16;
      break;
    case ViewNumberType::Unorm:
      if (!options.blends) return SCExportFormat::Unorm16;
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// The swap tells which channels the components are: C8 with the standard swap is Red and with
// AlternateReversed Alpha, while C8_8 is RedGreen with either standard swap and RedAlpha
// otherwise.
BlendClass BlendClassOf(HwDataFormat colorFormat, HwComponentSwap swap) {
  using enum HwDataFormat;
  switch (colorFormat) {
    case C8:
    case C16:
    case C32:
      if (swap == HwComponentSwap::Standard) return BlendClass::Red;
      return swap == HwComponentSwap::AlternateReversed ? BlendClass::Alpha : BlendClass::Other;
    case C8_8:
    case C16_16:
    case C32_32:
      return swap == HwComponentSwap::Standard || swap == HwComponentSwap::StandardReversed ? BlendClass::RedGreen
                                                                                            : BlendClass::RedAlpha;
    default: return BlendClass::Other;
  }
}

// Views of a packed depth-and-stencil resource read it as one plane, but its colour layout is the 8-24 one.
HwDataFormat ColorLayoutOf(FormatClass formatClass) {
  return formatClass == FormatClass::D32S8 ? HwDataFormat::C8_24 : ElementFormatOf(formatClass).imageFormat;
}

ColorExportTraits ColorExportTraitsOf(ViewFormat format) {
  const HwDataFormat layout = ColorLayoutOf(format.formatClass);
  return {.numberType = format.numberType,
          .widestBits = std::ranges::max(ElementFormatOf(format.formatClass).componentBits),
          .blendClass = BlendClassOf(layout, ComponentSwapOf(format.formatClass)),
          .colorFormat = layout};
}

// The order matters, as later rules rely on what earlier ones have taken. An 8-bit Unorm target
// with four channels gets Float16; a 16-bit one gets Unorm16, or RGBA32 once it blends.
SCExportFormat ChooseColorExport(const ColorExportTraits& traits, const ColorExportOptions& options) {
  const ViewNumberType type = traits.numberType;
  const u32 bits = traits.widestBits;
  const bool isWideFloat = type == ViewNumberType::Float && bits >= 17;
  const bool keepsAlpha = options.needsAlpha || options.option3 || options.option4;
  // A red target can drop the other channels unless something still needs alpha.
  if (traits.blendClass == BlendClass::Red && type != ViewNumberType::Srgb && !keepsAlpha) return SCExportFormat::R32;
  // A half float has 11 significant bits, enough for components of up to 10 bits.
  if (IsNormalised(type) && bits < 11) return SCExportFormat::Float16;
  if ((type == ViewNumberType::Float && bits < 17) || (type == ViewNumberType::Srgb && bits == 8))
    return SCExportFormat::Float16;
  if (bits == 16) {
    // Float with 16 bits has returned already, so mostly normalised and integer types arrive here.
    if (const std::optional<SCExportFormat> narrow = SixteenBitExport(type, options)) return *narrow;
  }
  if (!IsNormalised(type) && !IsInteger(type) && !isWideFloat) return WholeDwordsOrNone(traits.colorFormat);
  // RedGreen is left out, since RA32 has no place for green; such a target goes on to RGBA32.
  const bool holdsRedOrAlpha = traits.blendClass == BlendClass::Red || traits.blendClass == BlendClass::Alpha ||
                               traits.blendClass == BlendClass::RedAlpha;
  // A Red target gets this far only when alpha is kept: a 32-bit float one that blends with source
  // alpha exports RA32 instead of R32.
  if ((IsInteger(type) || isWideFloat || bits == 16) && holdsRedOrAlpha) return SCExportFormat::RA32;
  if ((IsNormalised(type) && bits == 16) || IsInteger(type) || isWideFloat) return SCExportFormat::RGBA32;
  // What remains is normalised with more than 10 bits but not 16. A 24-bit Unorm view in the C8_24
  // layout ends here and gets RGBA32.
  return WholeDwordsOrNone(traits.colorFormat);
}

SCExportFormat GetColorExportFormat(ViewFormat format, const ColorExportOptions& options) {
  return ChooseColorExport(ColorExportTraitsOf(format), options);
}

ColorExportFormats ChooseColorExportFormats(std::span<const ViewFormat, ddi::kMaxRenderTargets> targets,
                                            const DdiBlendState& blend) {
  ColorExportFormats formats;
  for (u32 i = 0; i < formats.size(); ++i) {
    const ddi::TargetBlendDesc& target = blend.targets[i];
    const bool isBound =
        targets[i].formatClass != FormatClass::Unclassified && targets[i].formatClass != FormatClass::NoFormat;
    const ColorExportOptions options{
        .blends = target.blendEnable != 0,
        .needsAlpha = ReadsSourceAlpha(target) || (i == 0 && (blend.alphaToCoverage || blend.dualSource))};
    // An unbound slot gets Float16 and not None.
    formats[i] = isBound ? GetColorExportFormat(targets[i], options) : SCExportFormat::Float16;
  }
  // The second source colour leaves through slot 1 but is blended into target 0, so it takes that
  // format. This must follow the loop, which has set slot 1 from its own target.
  if (blend.dualSource) formats[1] = formats[0];
  return formats;
}

}  // namespace qor
