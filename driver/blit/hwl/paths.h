// The stages of BlitDevice::Execute.
#pragma once

#include "driver/blit/core/blit_operation.h"

namespace qor {

class BlitDevice;

// These two move bytes without a shader, and leave in `remaining` what they did not get to.
BlitResult ExecuteMemoryMoverOperation(BlitOperation& op);
BlitResult ExecuteCopyEngineOperation(BlitOperation& op);

// These draw and dispatch with the built-in shaders.
BlitResult ExecuteDrawOperation(BlitOperation& op);
BlitResult ExecuteComputeOperation(BlitOperation& op);
// The clear value of a depth surface as its hierarchical depth keeps it.
u32 EncodeDepthClearValue(float depth, bool depthStencilFormat);

// Brings an operation of the draw path into the form that the shaders take. It may move it to the compute path.
BlitResult PrepareOperation(BlitOperation& op);

}  // namespace qor
