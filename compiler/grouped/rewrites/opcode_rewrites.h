// The at-use rewrites of each opcode family; at_use.cpp has the table that gives each opcode its own.
#pragma once

#include "compiler/grouped/rewrites/rewrite_support.h"

namespace qor::sc {

// The compares that yield all ones or zero, and those that yield 1.0 or 0.0 or a lane mask.
bool IsCompareGroupA(IrOp op);
bool IsCompareGroupB(IrOp op);

// SimplifyUse, whatever the generation; the rewrites of the options that the generation has.
UseSimplification RunAtUseRewrites(SCCompiler& compiler, SCInst* def, SCInst* user, u32 srcIndex);

// The literal fold that an opcode runs before its at-use rewrites, or null.
ReplaceFn LiteralFoldOf(IrOp op);

// An instruction whose sources are all literals becomes a move of the folded literal.
bool FoldAllLiteralSources(SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> FloatAddSimplifyAtUse(const AtUseSite& site);
// (x . u) . c -> x . (u . c) for uniform values u and c, so that u . c is computed once.
bool RegroupUniformOperands(SCCompiler& compiler, SCInst* inst, u32 k, bool allowAbs, bool pushNeg);

Flags<AtUseResult> FloatMulSimplifyAtUse(const AtUseSite& site);
// s * dot(v, 1) -> dot(v, s) for a single-channel s; the instruction becomes the dot product.
bool FoldScalarIntoUnitDot(SCInst* inst);
// (a + b) + c, three channels of one value, as dot3(y.abc, (1, 1, 1)), the instruction becoming the dot product.
bool ChannelSumAsDot3(SCCompiler& compiler, SCInst* inst);
// a + dot3(b, c), both read through one channel: the instruction becomes the dot product plus an addend.
bool FuseDot3Add(SCCompiler& compiler, SCInst* inst);

// exp2(a) * exp2(b) -> exp2(a + b).
bool MulOfExp2ToExp2OfAdd(SCInst* inst);
Flags<AtUseResult> FloatMadSimplifyAtUse(const AtUseSite& site);
// (p + q) * 0.5 +- p -> 0.5 * (+-p +- q), the multiply-add becoming the halved addition.
bool MadOfHalfSumToAdd(SCInst* inst);
// a*b + c*d in one channel, the two pairs of values the same, directly or crosswise: dp2add of the pairs and 0.0. And
// a*b + dp2add(c, d, 0) likewise: dp3 of the three pairs. The multiply-add becomes the dot product.
bool MadOfMulToDp2Add(SCInst* inst);
bool MadOfDp2AddToDp3(SCInst* inst);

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
// max(x, -x) -> |x| and min(x, -x) -> -|x|: the instruction becomes the move of x with its modifiers.
bool MinMaxOfNegatedPairToAbs(SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> FloatToIntSimplifyAtUse(const AtUseSite& site);

Flags<AtUseResult> Dot3SimplifyAtUse(const AtUseSite& site);
// dot(v * s, w) -> s * dot(v, w) for a single-channel s; the instruction becomes the multiply. False where floats
// must stay exact.
bool HoistScalarFactorFromDot(const SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> Dot4SimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> SelectSimplifyAtUse(const AtUseSite& site);
// The rewrites of the float selects, each true when it rewrote. A select on a == 0 or on a > 0 becomes one on
// -|a| >= 0 or -a >= 0 (the latter only where floats need not be exact); a select on a literal a move of the value
// chosen; x >= 0 ? x : -x a move of |x| (only where the sign of a zero may change); a select on a - 0.5 one on
// a > 0.5; a select on a select of two literals a move, or a select on the inner condition. The last two stop once
// the compiler's budget of select folds is spent.
bool SelectToGreaterOrEqual(const SCCompiler& compiler, SCInst* inst);
bool FoldSelectOnLiteralCondition(SCInst* inst);
bool SelectToAbs(const SCCompiler& compiler, SCInst* inst);
bool SelectOfHalfOffsetToCnd(SCInst* inst);
bool FoldNestedSelect(SCInst* inst);
Flags<AtUseResult> PredicateSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> MaskEqualSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> SetCompareSimplifyAtUse(const AtUseSite& site);
// A float compare of two sources as a select on their difference; false where floats must stay exact.
bool ExpandSetCompareToSelect(const SCCompiler& compiler, SCInst* inst);

Flags<AtUseResult> Exp2SimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> IfTestSimplifyAtUse(const AtUseSite& site);
Flags<AtUseResult> IfCompareSimplifyAtUse(const AtUseSite& site);
// A compare of a select of two literals with a literal: a compare of a literal, or of the select's condition.
bool FoldCompareOfSelect(const SCCompiler& compiler, SCInst* inst);
// A compare of a value with zero: the value's producer in the block before, or a move made there, sets the predicate
// by the compare's condition. True only where a move was made.
bool CompareWithZeroToPredicate(SCInst* inst);
// A compare of two values: their difference, made in the block before, sets the predicate; false where floats must
// stay exact.
bool CompareToPredicateViaSub(const SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> BitfieldExtractSimplifyAtUse(const AtUseSite& site);

// Lets an array access read its address from channel x of the instruction that computes it.
bool MoveAddressToChannelX(SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> MemoryAddressSimplifyAtUse(const AtUseSite& site);

bool TruncLiteralToMove(SCCompiler& compiler, SCInst* inst);
Flags<AtUseResult> DropZeroLastCoordinate(const AtUseSite& site);
Flags<AtUseResult> ExpandQuadDifference(const AtUseSite& site);

}  // namespace qor::sc
