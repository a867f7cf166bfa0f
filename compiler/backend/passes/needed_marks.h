// Marks of the machine instructions that decide where a shader's vertices go.
#pragma once

namespace qor::sc {

class SCCfg;

// Marks (MachineInstFlag::Needed, MachineBlockFlag::Needed) the kept instructions that write positions, tessellation
// factors, rings to a geometry shader, stream-out exports and the LDS data that a hull shader reads, everything they
// read, and the branches that decide whether they run: the ifs and loops around them and, in a called function, its
// call sites.
void MarkNeededInstructions(SCCfg& cfg);

}  // namespace qor::sc
