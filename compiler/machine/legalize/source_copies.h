// Makes one source of an instruction read a copy of its value in another register file. The copies go right before the
// instruction.
#pragma once

#include "compiler/machine/ir/builder.h"

namespace qor::sc {

// The sign modifiers that the copy applies in the instruction's stead.
enum class MovedModifiers { None, Abs, Neg, AbsAndNeg };

// A part of a dword stays the same part of the copy.
void MoveSrcToVgpr(SCMachineInst& inst, u32 index, MovedModifiers moved = MovedModifiers::None);

// Leaves a VGPR and an empty slot alone.
void RequireVgpr(SCMachineInst& inst, u32 index);

void MoveSrcToSgpr(SCMachineInst& inst, u32 index);
void MoveSrc1ToM0(SCMachineInst& inst);

// For a 64-bit immediate: two scalar moves and their merge.
void SplitLiteral64(SCMachineInst& inst, u32 index);

// The lanes of a constant mask. A 32-bit immediate is a truth value for all of them.
u64 ConstantLaneMask(const SCMachineOperand& immediate);

// For a constant lane mask.
void MoveLiteral64ToSgprPair(SCMachineInst& inst, u32 index);

// The instruction writes new SGPRs, and copies behind it define its former destination.
void CopyScalarResultToVgpr(SCMachineInst& inst);

// Gives the instruction an empty slot for each source that its opcode has and it lacks.
void EnsureFixedSrcSlots(SCMachineInst& inst);

// A move that later passes may merge with an equal one.
SCMachineInst* MarkAsLegalizationCopy(SCMachineInst* move);

}  // namespace qor::sc
