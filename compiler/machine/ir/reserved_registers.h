// Registers that are spoken for before allocation starts.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCompiler;
struct SCFunctionInterface;

// What is known about a function once its spills are.
struct SgprDemands {
  bool usesLiveMask = false;
};

// The SGPRs of the scratch inputs (where spilling, a call stack or debug information may set scratch up), the live
// mask and the stack pointer, rounded up to a multiple of 4. Without `demands`, a pixel shader is assumed to use its
// live mask.
u32 GetReservedSgprCount(const SCCompiler& compiler, const SgprDemands* demands);

// Fixes the registers that a call of the function may overwrite: those of its arguments, results and return address,
// and some more to work in. It preserves all others.
void ComputeCallRegisterSets(SCFunctionInterface& function);

}  // namespace qor::sc
