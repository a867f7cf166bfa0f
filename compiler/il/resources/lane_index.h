// Indices that tell apart the threads that run at the same time, for memory of which each has a part of its own.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCIlSymbol;
class SCIlTranslationContext;
class SCInst;

// A value that depends on a number that is known only at the end of the compile, when it goes into `literal`.
struct SCPatchedValue {
  SCIlSymbol* value;
  SCInst* literal;
};

// In the entry block: all ones in x, the group's number masked by the literal in y, and the lane in z.
SCPatchedValue SetupThreadIdValues(SCIlTranslationContext& context);

// In the current block: the lane's number on the whole chip in x, and in y that number in the given bank of lanes.
SCIlSymbol* MakeLaneIndex(SCIlTranslationContext& context, u32 bank);

// In the entry block: the lane's number on the whole chip in x, and its product with the literal in y.
SCPatchedValue MakeResourceLaneIndex(SCIlTranslationContext& context);

}  // namespace qor::sc
