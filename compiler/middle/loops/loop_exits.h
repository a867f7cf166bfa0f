// The exits of the earlier generations' loops.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Removes the block that skips a loop which is always entered, and turns the phis behind it that are left with one
// value into moves.
void CollapseLoopExitBlocks(SCShaderUnit& unit);

}  // namespace qor::sc
