// The forms that no generation has. Only the generation with every opcode lets rewrites create them; the late lowering
// takes them apart into what generation 16 runs, and fails the compile on any other generation.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// v_mul_i32_i16 and v_mul_u32_u16 become v_mad_i32_i16 and v_mad_u32_u16 with a zero addend, and those a 24-bit
// multiply-add of the halves.
void ExpandMultiply16(SCMachineInstValu& inst);

// v_min3, v_max3 and v_med3 of u16, i16 and f16: two-operand minima and maxima of the type.
void ExpandThreeOperand16(SCMachineInstValu& inst);

// v_xad_u32, v_add3_u32, v_or3_b32, v_and_or_b32, v_lshl_or_b32, v_lshl_add_u32 and v_add_lshl_u32: two operations,
// the second of the first's result and source 2.
void ExpandFusedPair(SCMachineInstValu& inst);

// s_lshl1_add_u32 to s_lshl4_add_u32: (a << n) + b.
void ExpandScalarShiftAdd(SCMachineInst& inst);

// s_pack_ll_b32_b16: the low halves of sources 0 and 1.
void ExpandScalarPack(SCMachineInst& inst);

// s_mul_hi_i32 and s_mul_hi_u32, through the vector unit.
void ExpandScalarMultiplyHigh(SCMachineInst& inst);

// v_pack_b32_f16: the halves of sources 0 and 1, each with its modifiers, as the low and the high half.
void ExpandPackHalves(SCMachineInstValu& inst);

// v_mad_mix_f32 and v_mad_mix_f16: a single-precision multiply-add of sources that are single-precision values or
// halves (a slot of two bytes), which it widens exactly; the sum flushes denormals as v_mad_f32 does, and v_mad_mix_f16
// narrows it to a half by its rounding mode.
void ExpandMixedMultiplyAdd(SCMachineInstValu& inst);

}  // namespace qor::sc
