// The sequence that tells each lane its place in the wave.
#pragma once

#include "compiler/machine/isa/encoder.h"

namespace qor::sc {

// Counts the bits of an all-ones mask below the lane.
inline void EmitLaneIndex(SCIsaEncoder& encoder, u32 vdst) {
  const u32 allOnes = encoder.EncodeConstant32(UINT32_MAX);
  const u32 countLow = encoder.GetHwOpcode(MachineOp::VMbcntLoU32B32);
  const u32 countHigh = encoder.GetHwOpcode(MachineOp::VMbcntHiU32B32);
  encoder.EncodeVop3a({.op = countLow, .vdst = vdst, .src0 = allOnes, .src1 = src_code::kZero});
  if (SCIsaEncoder::IsPromotedVop2(countHigh)) {
    encoder.EncodeVop2(SCIsaEncoder::Vop3ToVop2Opcode(countHigh), vdst, allOnes, vdst);
  } else {
    encoder.EncodeVop3a({.op = countHigh, .vdst = vdst, .src0 = allOnes, .src1 = src_code::kFirstVgpr + vdst});
  }
}

}  // namespace qor::sc
