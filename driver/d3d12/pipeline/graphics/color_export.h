// The form in which a pixel shader must export each colour target.
#pragma once

#include "compiler/api/chip_info.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_state.h"
#include "driver/d3d12/resource/view_format.h"

namespace qor {

using ColorExportFormats = std::array<sc::SCExportFormat, ddi::kMaxRenderTargets>;

// The narrowest form that loses nothing of the format. `needsAlpha` keeps alpha even if the format has none.
sc::SCExportFormat GetColorExportFormat(ViewFormat format, bool blends, bool needsAlpha);

ColorExportFormats ChooseColorExportFormats(std::span<const ViewFormat, ddi::kMaxRenderTargets> targets,
                                            const DdiBlendState& blend);

}  // namespace qor
