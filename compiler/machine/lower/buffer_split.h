// Buffer accesses of forms that a generation lacks.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// Generation 13 has no buffer access of three dwords: it takes one of two, and one of one behind it.
void SplitBufferLoadX3(SCMachineInstBuffer& inst);
void SplitBufferStoreX3(SCMachineInstBuffer& inst);

// Generations without 64-bit buffer addresses take a flat access of the whole address: the descriptor's base, the
// offsets and the pointer. A typed access whose formats convert, or an opcode without a flat counterpart, stays.
bool ConvertBufferToFlat(SCMachineInstBuffer& inst);

}  // namespace qor::sc
