// Phis that merge nothing. All of this needs the def-use lists.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// The one instruction, apart from the phi itself, that its sources read, also through plain copies. Null if there are
// several.
SCInst* FindUniqueSrcDef(const SCInst* phi);

void ReplaceAllUsesWith(SCInst* old, SCInst* replacement);

// Makes a phi a move of its source k, for when only that source's edge is left or the others carry the same value. The
// other sources lose their uses, and a definition that this leaves unused goes. The move goes behind the block's phis.
void ReducePhiToMove(SCInst* phi, u32 k);

// Lets the readers of each such phi read its source, and removes it. Mostly these are channels that a loop or an if
// leaves alone while it writes others of the same register.
void BypassTrivialPhis(SCShaderUnit& unit);

}  // namespace qor::sc
