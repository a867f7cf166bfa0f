// Generation 13 has no buffer access of three dwords: it takes one of two, and one of one behind it.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

void SplitBufferLoadX3(SCMachineInstBuffer& inst);
void SplitBufferStoreX3(SCMachineInstBuffer& inst);

}  // namespace qor::sc
