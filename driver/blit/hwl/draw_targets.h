// The targets and descriptors of the draw and compute paths.
#pragma once

#include "driver/blit/hwl/engine_context.h"

namespace qor {

class BlitShader;

// How a source is seen: which plane, and whether its texels are decoded from sRGB.
struct BlitView {
  u32 plane = 0;
  bool srgb = false;
};

BlitDescriptor BuildImageDescriptor(const BlitDevice& device, const BlitSurface& surface, const BlitView& view,
                                    const BlitMetadata* metadata);
BlitDescriptor BuildBufferDescriptor(const BlitDevice& device, const BlitSurface& surface);
// The metadata whose compressed state a sampler reads with the surface; none on chips before the newest.
const BlitMetadata* FindCompressionMetadata(const BlitDevice& device, const BlitSurface& surface);

// The colour targets with their export formats, the depth target, then the pixel shader's sources. The pixel shader
// tells which targets have alpha written.
void BindSources(BlitOperation& op, const BlitShader& pixelShader);
void ProgramColorTargets(BlitOperation& op, const BlitShader& pixelShader);
void ProgramDepthTarget(BlitOperation& op);

void BindComputeSource(BlitDescriptorTable& table, const BlitDevice& device, const BlitSurface& surface,
                       const BlitView& view, u32 slot);
void BindComputeDestination(BlitEngineContext& engine, const BlitSurface& surface, u32 slot);

bool CanResolveInHardware(const BlitDevice& device, const BlitSurface& source, const BlitSurface& destination);
bool UsesMicroTileMode2(const BlitDevice& device, const BlitSurface& surface);

}  // namespace qor
