// The pass that puts every operand into a form that the generation can encode.
#pragma once

namespace qor::sc {

class SCCfg;

// Afterwards a vector-ALU instruction reads at most one scalar value, literals stand only where the encoding has room
// for them, parts of registers are read only by forms that can select them, memory accesses and exports have their
// sources in the right register file, and no phi joins lane masks. Every later pass must keep it so.
//
// Needs SSA form. Fails the compile on an operand that no copy can make legal.
void LegalizeOperands(SCCfg& cfg);

}  // namespace qor::sc
