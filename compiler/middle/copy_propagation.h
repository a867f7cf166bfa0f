// Copy propagation of the earlier generations' optimiser: every instruction that a root needs is visited after its
// sources, and offered to the rewrites that may act on it at the use through which it was reached.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCOptimizerHooks;
class SCShaderUnit;

void RunCopyPropagation(SCShaderUnit& unit, SCOptimizerHooks& hooks);

// Turns a compare of a 0.0-or-1.0 select or set, and the literal 0.0, into the compare that the select or set makes,
// and a compare of a - b with 0.0 into one of a with b. True when it did.
bool FoldCompareSelect(SCInst* inst, SCShaderUnit& unit);

}  // namespace qor::sc
