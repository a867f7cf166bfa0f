// Rewrites of single values that the earlier generations' optimiser and code generator apply while the registers are
// grouped: turning an if's condition and phis into straight-line compares and selects, folding and merging writes of
// one register, regrouping sums and products so that two trees share a partial result, and merging and hoisting equal
// computations. Each checks what it needs before its first change; a refusal leaves the IR as it was unless its
// comment says otherwise.
#pragma once

#include "compiler/ir/channels.h"

namespace qor::sc {

class SCCompiler;
class SCInst;
class SCShaderUnit;

// ---- If conversion

// Re-makes a compare, or the condition of an if, as a compare that writes channel x of its own value. The instruction
// is taken out of its block, and out of the header that tested it; the caller places it.
void RebuildConditionAsCompare(SCInst* inst);

// Turns a two-way phi into select(condition.swizzle, second arm, first arm), or into a move of the arm that a literal
// condition chooses. The phi is taken out of its block; the caller places the result.
void PhiToSelect(SCInst* phi, SCInst* condition, Swizzle swizzle, bool integer);

// ---- Writes of one register

// x + x = x * 2^1: the add becomes a move of x whose output scale is one higher. The instruction that results.
SCInst* FoldDoubledAdd(SCInst* inst);

// Merges into `inst` an instruction that writes other channels of the same fixed register from the same value,
// found among the value's readers, or in the second form among all roots of the unit.
void MergeFixedRegisterWrites(SCInst* inst, SCShaderUnit& unit);
void MergeFixedRegisterWritesGlobal(SCInst* inst, SCShaderUnit& unit);
// The merge of the two above, which option 110 gates. That option is valid on no generation, so a compile never
// merges; the merge itself is kept whole behind the gate.
void MergeFixedRegisterWritesUngated(SCInst* inst, bool global, SCShaderUnit& unit);

// Operand k of `user` reads a move of `def`, which is re-made as that move: the computation goes into a copy right
// before it, and every other reader of `def` reads the move too.
void SplitDefWithMove(SCInst* user, u32 k, SCInst* def, SCShaderUnit& unit);

// The definition of operand k of `inst`; `fallback` when there is no instruction.
SCInst* GetSrcDefOr(const SCInst* inst, u32 k, SCInst* fallback);

// A partial write whose previous value computes the same operation on the same values, in other channels, computes
// those channels itself. True when it did; the previous value is deleted once nothing reads it.
bool MergePartialWrites(SCInst* inst, SCShaderUnit& unit);

// ---- Sharing partial results

// Regroups the add or multiply tree of `inst` and another tree with two leaves in common, so that both read one node
// that computes the common pair. True when a node became shared.
bool ReassociateForSharing(SCInst* inst, SCShaderUnit& unit);

// Merges into `inst`, an add or multiply, every other one that reads its two source values.
void MergeDuplicatePairs(SCInst* inst, SCShaderUnit& unit);
// When `other` computes what `kept` computes, its readers read `kept` and it is removed. Both have one opcode, an add
// or a multiply.
void MergeSameComputation(SCInst* kept, SCInst* other, SCShaderUnit& unit);
// Moves `inst` up to the earliest place where all its sources are defined.
void HoistToEarliestPoint(SCInst* inst, SCShaderUnit& unit);

// `a` comes before `b`: earlier in the same block, or in a block that strictly dominates b's.
bool InstPrecedes(const SCInst* a, const SCInst* b, SCShaderUnit& unit);

}  // namespace qor::sc
