// The passes that leave the control flow of a translated unit structured and small, in the order in which they run.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCompiler;
class SCLoopHeaderBlock;
class SCShaderUnit;

// Replaces each Return and SwitchBreak by a flag, and guards the code that it skips.
void StructureEarlyReturns(SCShaderUnit& unit);

// Orders the subroutines, callers first, drops those that nothing reaches, and inlines the others where it may.
void InlineSubroutines(SCShaderUnit& unit);
// Makes each call that is left in the main program depend on a counter of the call depth.
void GuardCallBlocks(SCShaderUnit& unit);

// These use flags too: for every continue, and for the breaks of a loop that has many or ends in one.
void StructureLoopContinues(SCShaderUnit& unit);
void StructureLoopBreaks(SCShaderUnit& unit);

void RemoveSingleIterationLoops(SCShaderUnit& unit);
// Copies the bodies of loops whose counts are known, as a whole or a few times inside the loop. In SSA form too, where
// the options and limits differ. True if any loop changed.
bool UnrollLoops(SCShaderUnit& unit);

// Whether copying a loop's body costs too much: `unrolledCost` for all the copies, `totalCost` for the unit with them,
// `bodyCost` for one body. A unit in SSA form has fewer instructions for the same program than one being structured,
// so its limits are the tighter ones.
enum class UnitForm : u8 { Structuring, Ssa };
bool IsUnrollTooLarge(SCCompiler& compiler, const SCLoopHeaderBlock& loop, i64 unrolledCost, i64 totalCost,
                      i64 bodyCost, UnitForm form);

}  // namespace qor::sc
