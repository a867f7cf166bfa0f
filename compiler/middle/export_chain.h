// Trims what a geometry shader sends to its ring.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Drops the vertices beyond the declared most, and what follows the last one. Notes whether all vertices go to the same
// viewport. True if it has removed anything; the unit must be in SSA form, without use lists.
bool TrimExportChain(SCShaderUnit& unit);

}  // namespace qor::sc
