// Simplifies, numbers and, where it can, removes one instruction.
#pragma once

namespace qor::sc {

class SCInst;
class SCValueNumbering;

// The sources must be linked to numbered definitions. The result is what readers are to read: the instruction itself,
// or a dominating one that has taken its place.
SCInst* SimplifyInstruction(SCValueNumbering& numbering, SCInst* inst);

// Simplifies the instruction where it stands and numbers it, but looks for no earlier instruction with its values: for
// a walk that does not follow the dominator tree. Like the above, it keeps no uses of the instruction's sources. The
// walk also names, removes and looks past writes of fixed registers, which the above leaves to it; an instruction
// removed so is not numbered.
void SimplifyInPlace(SCValueNumbering& numbering, SCInst* inst);

}  // namespace qor::sc
