// Moves of a constant that a recent move of the same kind in the block has already loaded.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCfg;

// Operand legalization leaves a removable copy before each instruction that cannot read a value where it is. A
// removable move whose value an earlier move of its block already holds goes, and its readers read the earlier move;
// a buffer access whose address is a removable move of a constant reads a recent move of a nearby constant instead,
// with the difference in its offset field. Runs on virtual registers before exec-mask lowering. Gives the number of
// sources rewritten.
u32 ReuseMoves(SCCfg& cfg);

}  // namespace qor::sc
