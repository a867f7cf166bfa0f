// The raster operation of source and destination that a logic operation stands for, as the colour block takes it.
#pragma once

#include "common/types.h"
#include "interface/d3d12/pipeline.h"

namespace qor {

u8 LogicOpToRop3(ddi::LogicOp op);

}  // namespace qor
