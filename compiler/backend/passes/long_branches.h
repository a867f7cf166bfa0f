// Branches whose targets may be out of the reach of a 16-bit offset.
#pragma once

namespace qor::sc {

class SCCfg;

// Gives each such branch an SGPR pair as destination 0, in which the encoder can build the target's address. True if
// there was one.
bool MarkLongBranches(SCCfg& cfg);

}  // namespace qor::sc
