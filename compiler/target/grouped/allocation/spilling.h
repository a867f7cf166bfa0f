// Spilling of the earlier generations, after a colouring that found no register for some values: no value of a
// spilled register is read from that register any more. Each read is served by computing the value again right
// before the reading group, or by a reload from the value's scratch slot into a new temporary; every value that is
// reloaded somewhere is stored to its slot after the group that computes it. The next allocation iteration then
// colours the new temporaries.
#pragma once

#include "compiler/target/grouped/allocation/spill_builders.h"

namespace qor::sc {

class SCBitVector;
class SCShaderUnit;

// The spill set of the failed colouring names the registers to spill, by register number.
void InsertSpillCode(SCShaderUnit& unit, const SCBitVector& spillSet, const SCSpillTarget& target);

}  // namespace qor::sc
