// Simplifies, numbers and, where it can, removes one instruction.
#pragma once

namespace qor::sc {

class SCInst;
class SCValueNumbering;

// The sources must be linked to numbered definitions. The result is what readers are to read: the instruction itself,
// or a dominating one that has taken its place.
SCInst* SimplifyInstruction(SCValueNumbering& numbering, SCInst* inst);

}  // namespace qor::sc
