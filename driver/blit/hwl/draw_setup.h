// The render state and constants of a draw pass.
#pragma once

#include "driver/blit/hwl/engine_context.h"

namespace qor {

// Fills the state image and the constants for the vertex-shader kind, and writes the image. NotSupported for an
// operation that is never drawn.
BlitResult SetupDrawState(BlitOperation& op, u32 vertexKind);
// The channels of colour target `target` that the operation writes (4 bits).
u32 TargetWriteMask(const BlitOperation& op, u32 target);
// The first raster-configuration word of a draw that overrides it.
u32 MaskedRasterConfig(u32 word);
// The constants by which a level is made from the one before it.
void SetMipConstants(const BlitOperation& op);

}  // namespace qor
