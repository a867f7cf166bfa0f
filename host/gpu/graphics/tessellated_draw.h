// A draw of patches: the local, hull and domain stages around the tessellator.
#pragma once

#include <functional>

#include "host/gpu/graphics/draw.h"
#include "host/gpu/graphics/rasterizer.h"

namespace qor::gpu {

// Whether the stage enables ask for tessellation. Stops on a combination of stages that cannot run.
bool IsTessellated(const Registers& registers, PrimitiveType type);

// Takes each primitive that the domain stage leaves: one, two or three vertices.
using PrimitiveSink = std::function<void(const Primitive& primitive, u32 vertices)>;

void RunTessellatedDraw(Machine& machine, const Registers& registers, const Draw& draw, PipelineStatistics& statistics,
                        const PrimitiveSink& sink);

}  // namespace qor::gpu
