// The two passes that replace what the generation cannot run by sequences that it can. Both need and keep SSA form, and
// leave the operands of their sequences to LegalizeOperands.
#pragma once

namespace qor::sc {

class SCCfg;

// The early one, whose sequences the optimisers still see: float division of 16 and 32 bits, signed forms that equal
// the unsigned ones, packed instructions on constants, and the conversions of exports. True if it changed the program;
// the conversions of exports alone do not count.
bool LegalizeInsts(SCCfg& cfg);

// The late one: integer and double division, 64-bit arithmetic, opcodes of other generations, packed instructions and
// descriptors. It may add loops and ifs. True if it changed the program; a lane receive always does.
bool ExpandInsts(SCCfg& cfg);

}  // namespace qor::sc
