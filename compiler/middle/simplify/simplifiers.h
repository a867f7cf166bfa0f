// The steps that simplify one instruction, in the order in which they run. None looks at the instruction's readers.
#pragma once

#include <optional>

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;
class SCSimplifyContext;
class SCValueNumbering;

// A register that is reached through a constant index is named directly.
void ResolveIndexedSrcs(SCSimplifyContext& context);

// Equal values are read through equal selectors.
void CanonicalizeSrcSwizzles(SCSimplifyContext& context);

// A load from an array or from LDS takes what an earlier store put there.
void ForwardStoresToLoad(SCSimplifyContext& context);

// An address becomes base * scale + offset, so that neighbouring accesses share all but the constant.
void SimplifyMemoryAddress(SCSimplifyContext& context);
// The same for the unit-wide pass, which takes a view's read as well.
void NormalizeMemoryAddress(SCSimplifyContext& context);
// Whether NormalizeMemoryAddress may rebuild the instruction's address.
bool HasNormalizableAddress(const SCInst* inst);

// Folds constants and applies the identities of the opcode. Whether the instruction changed.
bool SimplifyByOpcode(SCSimplifyContext& context);

void SimplifyMoveSwizzleAndSaturate(SCSimplifyContext& context);

// Sources that are constant become literals, and the others lose the modifiers that change nothing.
void SimplifySrcModifiers(SCSimplifyContext& context);

// ---- These run apart from the others

// A move into an output register that a constant chooses names it; a fixed write that repeats the one it reads goes,
// and sources look past fixed writes that are gone. Whether the instruction changed, or is such a move.
bool SimplifyFixedRegisterWrites(SCSimplifyContext& context);
// The output that a write through an index register reaches, when its index is known.
std::optional<u32> KnownOutputIndex(SCValueNumbering& numbering, const SCInst* write);
// Source k of `inst`, which reads the removed fixed write `def`, reads what that write carried over.
void RelinkSrcPastFixedWrites(SCShaderUnit& unit, SCInst* inst, u32 k, SCInst* def);
// Every source of `inst` that reads a removed fixed write that carried a previous value over. Whether one changed.
bool RelinkSrcsPastRemovedFixedWrites(SCShaderUnit& unit, SCInst* inst);

// Before the dot product is expanded.
void SimplifyDotProduct(SCSimplifyContext& context);

// Settles the outcome of an if, even where values are not simplified otherwise.
void DecideBranch(SCSimplifyContext& context);

}  // namespace qor::sc
