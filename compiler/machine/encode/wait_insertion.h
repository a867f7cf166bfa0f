// Puts before each instruction the s_waitcnt that makes its operands safe, with the largest counts that will do.
#pragma once

#include "compiler/core/hash_table.h"

namespace qor::sc {

class SCCfg;
class SCMachineInst;

using SCMachineInstSet = SCHashSet<const SCMachineInst*>;

// The instructions of `drainsVm` also wait for every earlier vector memory access. Existing waits are dropped.
void InsertWaits(SCCfg& cfg, const SCMachineInstSet& drainsVm);

// A load that is skipped when its descriptor is null. The counter cannot tell whether it was, so a full wait follows.
bool NeedsVskip(const SCMachineInst& inst);

}  // namespace qor::sc
