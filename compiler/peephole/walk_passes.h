// The walk passes: the peephole combiner with the removal of what it found unreachable, code motion, the removal of
// dominated duplicates and of loop header exits, and dead-code elimination. They run before the instructions are
// legalized and again after they are expanded.
#pragma once

#include "compiler/core/compiler.h"

namespace qor::sc {

enum class WalkPhase : u8 { BeforeLegalization, AfterExpansion };

void RunWalkPasses(SCCompiler& compiler, WalkPhase phase);

template <WalkPhase kPhase>
void RunWalkPasses(SCCompiler& compiler) {
  RunWalkPasses(compiler, kPhase);
}

}  // namespace qor::sc
