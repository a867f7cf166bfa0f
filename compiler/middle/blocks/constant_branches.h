// Ifs that test a literal, on the earlier generations' road.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Lets the footer's phis of every if that tests a literal take the value of the side that runs, and takes the other
// side out of the graph once it holds nothing.
void FoldConstantBranches(SCShaderUnit& unit);

}  // namespace qor::sc
