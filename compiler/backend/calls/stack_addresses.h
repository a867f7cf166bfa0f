// How each function finds its part of scratch memory.
#pragma once

namespace qor::sc {

class SCCfg;

// With a call stack, turns each addr_of into a descriptor, a wave offset and a lane offset, and gives each function its
// stack base and frame top. Without one, gives each called function the scratch inputs that spill code needs. False if
// the options ask for neither.
bool LowerAddrOf(SCCfg& cfg);

}  // namespace qor::sc
