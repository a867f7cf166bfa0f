// Unsigned 32-bit division, which neither ALU has. A zero divisor gives all ones, as quotient and as remainder.
#pragma once

#include "compiler/machine/ir/builder.h"

namespace qor::sc {

enum class DivisionResult { Quotient, Remainder };

// For the scalar and the vector instructions. Source 0 is the dividend, source 1 the divisor.
void ExpandDivisionU32(SCMachineInst& inst, DivisionResult result);

// Truncates toward zero; the remainder has the sign of the dividend. A zero divisor gives the extreme of the
// dividend's sign, INT_MIN / -1 gives INT_MAX and INT_MIN % -1 gives 0.
void ExpandDivisionI32(SCMachineInst& inst, DivisionResult result);

// The 64-bit divisions and remainders of both ALUs, unsigned and signed, with the results of the 32-bit ones. The
// arithmetic is on the vector ALU in branches of its own: `inst` moves into a new block.
void ExpandDivision64(SCMachineInst& inst, DivisionResult result);

// A signed opcode on the absolute values, as the signed division makes it, is divided unsigned. The scalar one gives
// INT_MAX for a zero divisor, the vector one leaves it undecided.
inline bool IsSignedCore(const SCMachineInst& inst) { return inst.Info().dstType == DataType::Int; }

// The three ways. Each puts its code before `inst` and returns the instruction that has the result.
SCMachineInst* EmitVectorDivision(SCMachineInst& inst, DivisionResult result);
SCMachineInst* EmitDivisionByConstant(SCMachineInst& inst, u32 divisor, DivisionResult result);
SCMachineInst* EmitScalarDivision(SCMachineInst& inst, DivisionResult result);  // Moves `inst` into a new block.

}  // namespace qor::sc
