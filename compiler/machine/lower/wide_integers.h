// 64-bit arithmetic on pairs of 32-bit registers.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

void ExpandAddSubU64(SCMachineInst& inst);
void ExpandMulU64(SCMachineInst& inst);

// s_mul_u64, from 32-bit products. The scalar ALU has no high half of a product.
void ExpandScalarMulU64(SCMachineInst& inst);

// A clamped 24-bit multiply or multiply-add on a generation that cannot clamp it: the exact 64-bit result, saturated.
bool EmulateClampedMul24(SCMachineInstValu& inst);

// v_ffbl_b64, v_ffbh_u64 and v_ffbh_i64 from the scans of the halves. No bit to find gives all ones.
void ExpandBitScan64(SCMachineInst& inst);

}  // namespace qor::sc
