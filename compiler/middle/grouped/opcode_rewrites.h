// The at-use rewrites of each opcode family; at_use.cpp has the table that gives each opcode its own.
#pragma once

#include "compiler/middle/grouped/rewrite_support.h"

namespace qor::sc {

// The compares that yield all ones or zero, and those that yield 1.0 or 0.0 or a lane mask.
bool IsCompareGroupA(IrOp op);
bool IsCompareGroupB(IrOp op);

// The literal fold that an opcode runs before its at-use rewrites, or null.
ReplaceFn LiteralFoldOf(IrOp op);

Flags<AtUseResult> IntAddSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> IntSubSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> PlainReassocSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> OrSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> NotSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> AndSimplifyAtUse(const AtUseSite& site);

Flags<AtUseResult> ShiftRightSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> ShiftLeftSimplifyAtUse(const AtUseSite& site);
bool ShareShiftedBase(SCCompiler& compiler, SCInst* inst);

Flags<AtUseResult> IntMulSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> FloatMinMaxSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> FloatToIntSimplifyAtUse(const AtUseSite& site);

bool TruncLiteralToMove(SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> DropZeroLastCoordinate(const AtUseSite& site);
Flags<AtUseResult> ExpandQuadDifference(const AtUseSite& site);

}  // namespace qor::sc
