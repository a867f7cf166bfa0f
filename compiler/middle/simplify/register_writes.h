// Rewrites of single writes of the earlier generations' grouped registers, which their optimiser's passes apply: a
// doubled add folded into an output scale, two writes of one fixed register merged, and the removal of an instruction
// that releases what its sources count.
#pragma once

#include "compiler/ir/opcodes.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// The float factors of the seven output scales, 2^-3 to 2^3.
inline constexpr i32 kMinOutputScale = -3;
inline constexpr i32 kMaxOutputScale = 3;

// An instruction of this opcode may carry the result scale 2^scale.
bool IsResultScaleLegal(i32 scale, IrOp op);

// x + x = x * 2^1: the add becomes a move of x whose output scale is one higher. The instruction that results.
SCInst* FoldDoubledAdd(SCInst* inst);

// Merges into `inst` an instruction that writes other channels of the same fixed register from the same value,
// found among the value's readers, or in the second form among all roots of the unit.
void MergeFixedRegisterWrites(SCInst* inst, SCShaderUnit& unit);
void MergeFixedRegisterWritesGlobal(SCInst* inst, SCShaderUnit& unit);
// The merge of the two above, which option 110 gates. That option is valid on no generation, so a compile never
// merges; the merge itself is kept whole behind the gate.
void MergeFixedRegisterWritesUngated(SCInst* inst, bool global, SCShaderUnit& unit);

// Unlinks the instruction, whatever its uses; its sources lose the uses it made.
void RemoveReleasingSrcs(SCInst* inst);

}  // namespace qor::sc
