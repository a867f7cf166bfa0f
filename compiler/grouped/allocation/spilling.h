// Spilling of the earlier generations, after a colouring that found no register for some values: no value of a
// spilled register is read from that register any more. Each read is served by computing the value again right
// before the reading group, or by a reload from the value's scratch slot into a new temporary; every value that is
// reloaded somewhere is stored to its slot after the group that computes it. The next allocation iteration then
// colours the new temporaries.
#pragma once

#include "compiler/grouped/allocation/spill_builders.h"

namespace qor::sc {

class SCArena;
class SCBitVector;
class SCRangeList;
class SCShaderUnit;
template <typename T>
class SCArenaVector;

// The registers whose spilling would take some read to memory: those with a value read outside the two groups after
// the one that computes it. Spilling any other register, or a reload that spilling made, rewrites nothing.
SCBitVector FindSpillCandidates(SCShaderUnit& unit, SCArena& arena);

// The spill set of the failed colouring names the registers to spill, by register number.
void InsertSpillCode(SCShaderUnit& unit, const SCBitVector& spillSet, const SCSpillTarget& target);

// The same rewriting for an allocator that describes values by a live-range record per channel (register × 4 +
// component; `channelIndex` names the record of a channel that is not at its own place): a channel whose record is
// spilled is read from memory from its spill position on, and every instruction added gets the next register after
// those the records describe, with records of its own.
void InsertSpillCodeByRanges(SCShaderUnit& unit, SCArenaVector<SCRangeList*>& records, SCArenaVector<u32>& channelIndex,
                             const SCSpillTarget& target);

}  // namespace qor::sc
