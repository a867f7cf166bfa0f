// Puts phis where the definitions of a symbol meet.
#pragma once

#include "compiler/middle/ssa/subroutine_values.h"

namespace qor::sc {

// Needs the dominance frontiers. The phis' sources are left for the renaming to link.
void PlacePhis(SCShaderUnit& unit, const SCSymbolLiveness& liveness, const SCSharedSymbols& shared);

// A phi of the symbol at the head of the block.
void CreatePhi(SCBlock* block, SCIlSymbol* symbol, u32 numSrcs);

}  // namespace qor::sc
