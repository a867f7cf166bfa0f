// Which built-in shaders an operation runs. The answers are registry slots; kNo...Shader when the stage has none.
#pragma once

#include "driver/blit/core/blit_operation.h"

namespace qor {

u32 GetVertexShaderKind(const BlitOperation& op);
// With the number of inputs that the operation's pixel shader reads, which may let one rectangle do without a buffer.
u32 GetVertexShaderKind(const BlitOperation& op, u32 pixelInputs);
u32 GetPixelShaderIndex(const BlitOperation& op);
u32 GetComputeShaderIndex(const BlitOperation& op);
u32 ResolveShaderIndex(u32 mode, u32 samples, u32 fragments);
u32 CopyShaderIndex(const BlitOperation& op);

// The vertex-shader kinds.
inline constexpr u32 kRectanglesOnly = 0, kRectanglesWithSources = 1, kOneRectangle = 2, kExplicitVertices = 3,
                     kMultiPlaneRectangles = 4;

}  // namespace qor
