// The hardware layer's numbering of shader stages.
#pragma once

#include "common/types.h"

namespace qor {

enum class StageCode : u32 { Compute, Vertex, Geometry, Pixel, Hull, Domain };
inline constexpr u32 kStageCodeCount = 6;

inline constexpr StageCode kStagesInPipelineOrder[] = {StageCode::Vertex,   StageCode::Hull,  StageCode::Domain,
                                                       StageCode::Geometry, StageCode::Pixel, StageCode::Compute};

}  // namespace qor
