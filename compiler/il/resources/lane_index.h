// Indices that tell apart the threads that run at the same time, for memory of which each has a part of its own.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCIlSymbol;
class SCIlTranslationContext;
class SCInst;
class SCShaderUnit;

// Operand `k` of `inst` reads the unit's shared late number, in every channel.
void SetSrcPatchedLiteral(SCInst* inst, u32 k, SCShaderUnit& unit);

// In the entry block, into the context's `threadIds`: all ones in x, the group's number masked by the shared late
// number in y, and the lane in z.
void SetupThreadIdValues(SCIlTranslationContext& context);

// In the current block: the lane's number on the whole chip in x, and in y that number in the given bank of lanes.
SCIlSymbol* MakeLaneIndex(SCIlTranslationContext& context, u32 bank);

// In the entry block, into the view's record: the lane's number on the whole chip in x, and its product with the
// view's own late number, its stride, in y.
void MakeResourceLaneIndex(SCIlTranslationContext& context, u32 view);

}  // namespace qor::sc
