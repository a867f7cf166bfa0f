// Rewrites of single values that the earlier generations' code generator applies while the registers are grouped:
// splitting a definition from its readers, merging partial writes, regrouping sums and products so that two trees
// share a partial result, and merging and hoisting equal computations. The if conversion and the writes of fixed
// registers that their optimiser applies are in compiler/middle. Each checks what it needs before its first change; a
// refusal leaves the IR as it was unless its comment says otherwise.
#pragma once

#include "compiler/core/channels.h"

namespace qor::sc {

class SCCompiler;
class SCInst;
class SCShaderUnit;

// ---- Writes of one register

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
