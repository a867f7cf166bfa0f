// Shorter chains of memory states inside a block.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// A load from a constant address reads the state from before the stores in front of it that write other constant
// addresses, or none of the channels it reads; the stores that nothing reads any more go. Then a chain of single-use
// stores to one address in a block becomes its last store, whose data moves gather; a store that later ones
// overwrite entirely goes.
void ShortenMemoryChains(SCShaderUnit& unit);

}  // namespace qor::sc
