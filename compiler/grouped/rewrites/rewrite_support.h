// What the at-use rewrites share: reading literal operands, relinking sources, and the tests that every rewrite makes
// of the instructions it looks through.
#pragma once

#include <optional>

#include "compiler/core/compiler.h"
#include "compiler/grouped/rewrites/at_use.h"
#include "compiler/ir/condition.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/register_writes.h"

namespace qor::sc {

using AtUseFn = Flags<AtUseResult> (*)(const AtUseSite& site);
using ReplaceFn = bool (*)(SCCompiler& compiler, SCInst* inst);

inline constexpr Flags<AtUseResult> kNoChange{};
inline constexpr Flags<AtUseResult> kRunAgain = AtUseResult::Again;
inline constexpr Flags<AtUseResult> kChanged = AtUseResult::Changed;
inline constexpr Flags<AtUseResult> kChangedRunAgain = AtUseResult::Again | AtUseResult::Changed;
inline constexpr Flags<AtUseResult> kGeneric = AtUseResult::Generic;

// Instructions that feed the position are left as they are.
inline bool IsExempt(const SCInst* inst) { return inst->Has(InstFlag::Needed); }
inline bool HasSingleUse(const SCInst* inst) { return inst->GetUseCount() == 1; }
// Reads one channel of each source, at the position that ScalarSrcPosition gives.
inline bool IsScalarUnitOp(const SCInst* inst) { return inst->HasScalarLayout(); }
inline bool IsScalarUnitOp(IrOp op) { return TargetInfoOf(op).Has(TargetOpFlag::ScalarLayout); }
// The result is neither scaled, clamped nor narrowed.
inline bool HasNoExtraState(const SCInst* inst) { return !inst->HasExtraState(); }
// Float rules that change rounding or NaN behaviour may apply.
inline bool AllowsFloatRefactoring(const SCCompiler& compiler, const SCInst* inst) {
  return !inst->Has(InstFlag::Precise) && !compiler.RequiresExactFloat();
}
// The regrouping of float chains and the rules that drop the multiply's zero rule: open under non-IEEE math even for
// a precise instruction, else where floats may be refactored.
inline bool ZeroRuleGateOpen(const SCCompiler& compiler, const SCInst* inst) {
  return compiler.IsOptionEnabled(Option::NonIeeeMath) || AllowsFloatRefactoring(compiler, inst);
}

// An indexed register past the start of its range: the access carries a base that a value of its own does not.
bool WritesIndexedPastItsBase(const SCInst* inst);

// The positions that the rewrites read literals at: the written channels, or x for a scalar-unit opcode.
ChannelSet LiteralPositions(const SCInst* inst);

// Source k's value on every written channel, when a literal holds each channel selected there. Modifiers applied.
std::optional<ConstantVector> CoveringLiteral(const SCInst* inst, u32 k);

// The same bits in all four channels.
ConstantVector Splatted(u32 value);

// The compare that yields 1.0 or 0.0 where `compare` yields all ones or zero; None where there is none. A NaN makes the
// mask of != all ones and its 1.0-or-0.0 compare 0.0: that one only where floats need not be exact.
IrOp SetCompareOf(const SCCompiler& compiler, const SCInst* compare);

// Source k reads this one value on every written channel.
bool ReadsLiteral(const SCInst* inst, u32 k, u32 value);
bool ReadsLiteralOfKind(const SCInst* inst, u32 k, LiteralKind kind, u32 value);

// Every channel that source k selects is written by its definition.
bool IsCoveredByDef(const SCInst* inst, u32 k);

// The definition of source k when it has this opcode and source k reads only what it writes.
SCInst* CoveringDefOf(const SCInst* inst, u32 k, IrOp op);

// Source k reads `def` through `swizzle`, without modifiers; the register fields follow the definition.
void LinkSrc(SCInst* inst, u32 k, SCInst* def, Swizzle swizzle);
// Source k takes over source j of `from` whole, its swizzle read through `outer` (see ComposeSwizzle).
void TakeSrc(SCInst* inst, u32 k, const SCInst* from, u32 j, Swizzle outer);
// Source k reads the same value as source j of `from`, the swizzles composed, its own modifiers kept.
void ReadThrough(SCInst* inst, u32 k, const SCInst* from, u32 j);

// Source k reads a new integer literal of these values, at the written positions (others take the first value).
void SetIntLiteral(SCInst* inst, u32 k, const ConstantVector& values);
void SetFloatLiteral(SCInst* inst, u32 k, const ConstantVector& values);

// An instruction that lost a reader is deleted if that was its last.
inline void Forget(SCInst* def) {
  if (def) def->DeleteIfUnused();
}

// The opcode's fixed sources, or all sources for an opcode whose count varies.
u32 NumOperationSrcs(const SCInst* inst);

// The rewrites of one family, each true when it rewrote.
using Rewrite = bool (*)(SCCompiler& compiler, SCInst* inst);

}  // namespace qor::sc
