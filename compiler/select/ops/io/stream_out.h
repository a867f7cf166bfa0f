// Stores the outputs of a vertex or domain shader into the stream-out buffers.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

using OutputValues = std::array<MachineSrc, kNumChannels>;

// For an output write, whose channels have these values.
void EmitStreamOutStores(SCSelector& s, const SCInst* inst, const OutputValues& values);

}  // namespace qor::sc
