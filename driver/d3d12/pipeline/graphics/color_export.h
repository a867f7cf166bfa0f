// The form in which a pixel shader must export each colour target.
#pragma once

#include "compiler/api/chip_info.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_state.h"
#include "driver/d3d12/resource/view_format.h"

namespace qor {

using ColorExportFormats = std::array<sc::SCExportFormat, ddi::kMaxRenderTargets>;

// How the blender sees a colour target's channels: which of red, alpha or both it holds.
enum class BlendClass : u32 { Other, Red, Alpha, RedAlpha, RedGreen };

BlendClass BlendClassOf(HwDataFormat colorFormat, HwComponentSwap swap);

// What of a target the export must keep beyond its own channels.
struct ColorExportOptions {
  bool blends = false;      // the blender takes no normalised 16-bit exports
  bool needsAlpha = false;  // alpha is read even if the format has none
  // Two further reasons to keep alpha. The second also refuses 16-bit integer exports. Nothing here sets them yet.
  bool option3 = false;
  bool option4 = false;
};

// The traits of a target format that the export rules read.
struct ColorExportTraits {
  ViewNumberType numberType = ViewNumberType::Typeless;
  u32 widestBits = 0;
  BlendClass blendClass = BlendClass::Other;
  HwDataFormat colorFormat = HwDataFormat::Invalid;
};

ColorExportTraits ColorExportTraitsOf(ViewFormat format);

// The narrowest form that loses nothing of the format.
sc::SCExportFormat ChooseColorExport(const ColorExportTraits& traits, const ColorExportOptions& options);
sc::SCExportFormat GetColorExportFormat(ViewFormat format, const ColorExportOptions& options);

ColorExportFormats ChooseColorExportFormats(std::span<const ViewFormat, ddi::kMaxRenderTargets> targets,
                                            const DdiBlendState& blend);

}  // namespace qor
