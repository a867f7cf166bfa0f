// A draw of patches: the local, hull and domain stages around the tessellator.
#pragma once

#include "host/gpu/graphics/geometry_stage.h"

namespace qor::gpu {

// Whether the stage enables ask for tessellation. Stops on a combination of stages that cannot run.
bool IsTessellated(const Registers& registers, PrimitiveType type);

// The domain shader runs in the vertex stage, or in the export stage before a geometry shader, whose stream output the
// draw's moves on.
void RunTessellatedDraw(Machine& machine, const Registers& registers, const Draw& draw, PipelineStatistics& statistics,
                        StreamOut& streamOut, const GeometryStage::Sink& sink);

}  // namespace qor::gpu
