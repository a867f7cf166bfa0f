// Some chips merge the narrow stores of neighbouring lanes before they check the range, so the lanes that are out of
// range must be switched off for the store.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCfg;
class SCMachineInst;

bool NeedsBufferStoreRangeMask(const SCMachineInst* inst);

// Gives each such store the lanes that are in range as its last source. Exec-mask lowering applies and removes it.
void AddBufferStoreRangeMasks(SCCfg& cfg);

// That source, or -1.
i32 FindRangeMaskSrc(const SCMachineInst* inst);

}  // namespace qor::sc
