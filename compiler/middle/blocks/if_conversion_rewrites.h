// The two rewrites that turn an if whose arms only compute values into straight-line code, for the grouped registers
// of the earlier generations.
#pragma once

#include "compiler/core/channels.h"

namespace qor::sc {

class SCInst;

// Re-makes a compare, or the condition of an if, as a compare that writes channel x of its own value. The instruction
// is taken out of its block, and out of the header that tested it; the caller places it.
void RebuildConditionAsCompare(SCInst* inst);

// Turns a two-way phi into select(condition.swizzle, second arm, first arm), or into a move of the arm that a literal
// condition chooses. The phi is taken out of its block; the caller places the result.
void PhiToSelect(SCInst* phi, SCInst* condition, Swizzle swizzle, bool integer);

}  // namespace qor::sc
