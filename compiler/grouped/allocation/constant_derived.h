// Values of the earlier generations' units that are computed from constants alone. Spilling computes such a value
// again where it is read, from the same constants, rather than storing it and reading it back.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// Marks every live instruction whose value is constant-derived rematerialisable.
void MarkConstantDerived(SCShaderUnit& unit);

// Whether the value of `inst` follows from constants through at most the compiler's rematerialisation depth of
// computing instructions, `depth` of them lying above it already. A constant load that qualifies is marked on the way.
bool IsConstantDerived(u32 depth, SCInst& inst);

// A constant load whose buffer and address are constants, or whose address is computed from a constant.
bool HasConstantOperands(const SCInst& inst);

}  // namespace qor::sc
