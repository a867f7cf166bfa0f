// The barrier that a program's end waits at before the work of its group may leave the data share.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Puts the unit's pending barrier into a block of its own on the way to the exit, behind the last construct that
// touches the data share, unless that way passes a barrier already. The pending barrier itself goes.
void PlaceBarrierBeforeExit(SCShaderUnit& unit);

}  // namespace qor::sc
