// Fingerprints the code of a range of blocks, and tells whether two ranges hold the same code: the same instructions
// on the same registers, where the unnumbered temporaries of one correspond to those of the other one for one.
#pragma once

#include "compiler/cfg/structure/block_editing.h"

namespace qor::sc {

// A range is empty when its first block follows its last. Empty ranges fingerprint to 0.
u32 HashBlockRangeCode(BlockRange range);
// Ranges that hold the same code have the same fingerprint.
bool SameBlockRangeCode(BlockRange a, BlockRange b);

}  // namespace qor::sc
