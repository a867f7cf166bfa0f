// Finds the part of a shader that decides where its vertices go.
#pragma once

#include <span>

#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"

namespace qor::sc {

class SCShaderUnit;

// Sets the Needed flag of the instructions and blocks on which the position, and what else the fixed-function stages
// wait for, depends through data or control. The pixel and compute stages have no such outputs.
void MarkNeededInsts(SCShaderUnit& unit);

// Spreads `mark` from the instructions `marked`, which carry it already, to everything they read, through data and
// through control, and `blockMark` to the blocks that hold what it reaches, as the needed marking does.
void PropagateNeededMarks(SCShaderUnit& unit, std::span<SCInst* const> marked, InstFlag mark, BlockFlag blockMark);

}  // namespace qor::sc
