// The local data share of a group, and the global one of the chip.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

void SelectDataShareInst(SCSelector& s, SCInst* inst);
// Appends the M0 that limits the addresses of an LDS instruction to its sources.
void AppendLdsLimit(SCSelector& s, SCMachineInst* mi);

}  // namespace qor::sc
