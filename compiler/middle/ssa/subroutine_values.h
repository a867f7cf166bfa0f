// Values that enter and leave the subroutines that were not inlined.
#pragma once

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

class SCSymbolLiveness;

// The symbols whose values cross calls, each with the blocks that have got a definition of it on that account.
using SCSharedSymbols = SCHashMultimap<const SCIlSymbol*, SCBlock*>;

// Gives a subroutine's entry a phi, with one source for each call, for every such symbol that the subroutine or those
// below it touch; and the block behind each call a ScopeCopy for every one that they write. The sources are left for
// the renaming to link. Fails the compile if calls recurse or nest too deep.
SCSharedSymbols PassValuesThroughCalls(SCShaderUnit& unit, const SCSymbolLiveness& liveness);

}  // namespace qor::sc
