// Finds the part of a shader that decides where its vertices go.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Sets the Needed flag of the instructions and blocks on which the position, and what else the fixed-function stages
// wait for, depends through data or control. The pixel and compute stages have no such outputs.
void MarkNeededInsts(SCShaderUnit& unit);

}  // namespace qor::sc
