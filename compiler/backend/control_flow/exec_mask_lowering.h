// Turns structured control flow into branches and work on the execution mask.
#pragma once

namespace qor::sc {

class SCCfg;

// Afterwards the ordinary edges are the ways that a lane can take, and with the secondary edges those of the wave. No
// ordinary instruction runs while EXEC is empty, and every function ends in s_endpgm or ret.
void LowerExecMask(SCCfg& cfg);

}  // namespace qor::sc
