// Clamped integer arithmetic on generations whose instructions cannot clamp. Each function emits what computes the
// result of `inst`, and returns the last instruction.
#pragma once

#include "compiler/machine/ir/builder.h"

namespace qor::sc {

// A clamped 24-bit multiply or multiply-add that needs EmitSaturatingMul24, on a generation that can run that.
bool SaturatesThroughWideMad(const SCMachineInstValu& inst);
SCMachineInst* EmitSaturatingMul24(MachineBuilder& b, const SCMachineInst& inst);

// `carrying` is the form of the instruction's add or subtract that yields a carry.
SCMachineInst* EmitUnsignedSaturatingAdd(MachineBuilder& b, const SCMachineInst& inst, MachineOp carrying);

// For the signed add and subtract of 16 and 32 bits, and the signed 16-bit multiply.
SCMachineInst* EmitSignedSaturatingOp(MachineBuilder& b, const SCMachineInst& inst);

}  // namespace qor::sc
