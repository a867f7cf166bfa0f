// The rewrite passes of the back end besides the pattern matcher.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCompiler;

// Disables the components of image loads and samples that nothing reads, and moves the readers of the rest down.
void TrimImageResults(SCCompiler& compiler);

// Merges narrow loads and stores of adjacent bytes of one buffer into wider ones. The number of merged groups.
u32 ClusterMemoryOps(SCCompiler& compiler);

// Declares no scratch memory once no instruction refers to scratch any more.
void TrimScratchSegments(SCCompiler& compiler);

}  // namespace qor::sc
