// SSA destruction, on the road of the earlier generations.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Turns the phis of each join into copies at the end of the edges that lead to it: on each edge, a parallel copy put
// in an order in which no copy overwrites a register that a later one still reads, a cycle broken through a fresh
// temporary. From then on a value is read from the register of its definition, and the phis stay only as the
// registers their copies write.
void LeaveSsa(SCShaderUnit& unit);

}  // namespace qor::sc
