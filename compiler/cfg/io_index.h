// The index under which an input or output is linked between stages.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;

// Of a PixelInput or an output write, by its first written channel and the way the program declares its parameters.
u32 GetFirstEnabledComponentValue(const SCInst* inst);

}  // namespace qor::sc
