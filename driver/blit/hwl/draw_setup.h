// The render state and constants of a draw pass.
#pragma once

#include "driver/blit/hwl/engine_context.h"

namespace qor {

// Fills the state image and the constants for the vertex-shader kind, and writes the image. NotSupported for an
// operation that is never drawn.
BlitResult SetupDrawState(BlitOperation& op, u32 vertexKind);
// The constants by which a level is made from the one before it.
void SetMipConstants(const BlitOperation& op);

}  // namespace qor
