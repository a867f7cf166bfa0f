#include "driver/d3d12/pipeline/graphics/color_export.h"

#include <algorithm>

namespace qor {
namespace {

using sc::SCExportFormat;

bool ReadsSourceAlpha(const ddi::TargetBlendDesc& target) {
  const auto reads = [](ddi::Blend factor) {
    return factor == ddi::Blend::SrcAlpha || factor == ddi::Blend::InvSrcAlpha ||
           factor == ddi::Blend::SrcAlphaSaturate;
  };
  return target.blendEnable && (reads(target.color.src) || reads(target.color.dst));
}

// None when the format needs 32 bits a channel. The blender takes no normalised 16-bit exports.
SCExportFormat PackedExportFormat(ViewNumberType type, u32 bits, bool blends) {
  switch (type) {
    using enum SCExportFormat;
    case ViewNumberType::Unorm: return bits < 11 ? Float16 : bits == 16 && !blends ? Unorm16 : None;
    case ViewNumberType::Snorm: return bits < 11 ? Float16 : bits == 16 && !blends ? Snorm16 : None;
    case ViewNumberType::Float: return bits <= 16 ? Float16 : None;
    case ViewNumberType::Srgb: return bits == 8 ? Float16 : None;
    case ViewNumberType::Uint: return bits == 16 ? Uint16 : None;
    case ViewNumberType::Sint: return bits == 16 ? Sint16 : None;
    default: return None;
  }
}

}  // namespace

SCExportFormat GetColorExportFormat(ViewFormat format, bool blends, bool needsAlpha) {
  const ElementFormat& element = ElementFormatOf(format.formatClass);
  const bool isSingleChannel = element.componentCount == 1;
  const bool isRedOnly = isSingleChannel && ComponentSwapOf(format.formatClass) == HwComponentSwap::Standard;
  if (isRedOnly && !needsAlpha && format.numberType != ViewNumberType::Srgb) return SCExportFormat::R32;

  const SCExportFormat packed = PackedExportFormat(format.numberType, std::ranges::max(element.componentBits), blends);
  if (packed != SCExportFormat::None) return packed;

  const bool isDepthStencil = format.formatClass >= FormatClass::D16S8 && format.formatClass <= FormatClass::D32S8X24;
  const bool isNumber = format.numberType >= ViewNumberType::Unorm && format.numberType <= ViewNumberType::Float;
  if (!isNumber) return isDepthStencil ? SCExportFormat::RGBA32 : SCExportFormat::None;
  return isSingleChannel ? SCExportFormat::RA32 : SCExportFormat::RGBA32;
}

ColorExportFormats ChooseColorExportFormats(std::span<const ViewFormat, ddi::kMaxRenderTargets> targets,
                                            const DdiBlendState& blend) {
  ColorExportFormats formats;
  for (u32 i = 0; i < formats.size(); ++i) {
    const ddi::TargetBlendDesc& target = blend.targets[i];
    const bool isBound =
        targets[i].formatClass != FormatClass::Unclassified && targets[i].formatClass != FormatClass::NoFormat;
    const bool needsAlpha = ReadsSourceAlpha(target) || (i == 0 && (blend.alphaToCoverage || blend.dualSource));
    formats[i] = isBound ? GetColorExportFormat(targets[i], target.blendEnable, needsAlpha) : SCExportFormat::Float16;
  }
  if (blend.dualSource) formats[1] = formats[0];
  return formats;
}

}  // namespace qor
