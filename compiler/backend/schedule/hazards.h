// The hazards between a write and a later read that the scheduler prices: as the latencies of its graph's edges, and
// in its model of the wait counters.
#pragma once

#include <algorithm>

#include "common/wave_timing.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {

// The wait states that the hardware asks for between a write and a read of what it wrote, in cycles.
inline constexpr u32 kValuExecToScalarCycles = wave_timing::WaitStateCycles(4);
inline constexpr u32 kValuExecToVectorMemoryCycles = wave_timing::WaitStateCycles(5);
inline constexpr u32 kValuSgprToScalarCycles = wave_timing::WaitStateCycles(4);
inline constexpr u32 kValuSgprToVectorMemoryCycles = wave_timing::WaitStateCycles(5);
inline constexpr u32 kSaluToVectorMemoryCycles = wave_timing::WaitStateCycles(1);
inline constexpr u32 kSaluM0ToMessageCycles = wave_timing::WaitStateCycles(2);
// Where the chip's forwarding of scalar results is worked around, a scalar ALU instruction waits for the one that wrote
// its second source.
inline constexpr u32 kForwardedSgprCycles = wave_timing::WaitStateCycles(2);
// Later vector writes wait for the data of a store, an export or a global data-share access to be read.
inline constexpr u32 kStoreDataToVectorWriteCycles = wave_timing::WaitStateCycles(4);
// The entry's scalar inputs are in their registers before the first vector access reads them.
inline constexpr u32 kEntryToVectorMemoryCycles = wave_timing::WaitStateCycles(5);
// What the scheduler plans for a vector memory load to bring its data: its readers wait this long, and so does the end
// of the block that holds the last one.
inline constexpr u32 kVectorLoadLatency = wave_timing::WaitStateCycles(80);

inline bool IsGds(const SCMachineInst& inst) {
  const auto* ds = inst.As<SCMachineInstDs>();
  return ds && ds->gds;
}

inline bool ReadsM0(const SCMachineInst& inst) {
  const auto srcs = inst.Srcs();
  return std::any_of(srcs.begin(), srcs.end(), [](const auto& s) { return s.operand && s.operand->IsM0(); });
}

// A message, or a global data-share access, that reads M0 waits out the wait states after a scalar write of M0 on the
// generations that ask for them.
inline bool WaitsForScalarM0Write(const SCMachineInst& reader, const SCIsaGeneration& isa) {
  return isa.NeedsM0Wait() && (reader.Is(MachineOp::SSendmsg) || IsGds(reader)) && ReadsM0(reader);
}

}  // namespace qor::sc
