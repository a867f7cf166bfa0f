// What a wave's work takes on a GPU of this family: the figures that the software GPU's timing model charges, and
// that the compiler's scheduler and occupancy choice plan with. docs/gpu-model.md gives the source of each.
#pragma once

#include <algorithm>

#include "common/types.h"

namespace qor::wave_timing {

// A compute unit has four SIMDs of 16 lanes; the issue arbiter serves each SIMD once every four cycles, and a vector
// instruction takes those four cycles over the 64 lanes of a wave.
inline constexpr u32 kSimdsPerComputeUnit = 4;
inline constexpr u32 kIssuePeriod = 4;
inline constexpr u32 kVectorAluCycles = kIssuePeriod;
// A wait state that the hardware asks for between two instructions is an issue that the wave lets go by.
constexpr u32 WaitStateCycles(u32 waitStates) { return waitStates * kIssuePeriod; }
// Transcendentals, 32-bit integer multiplies and double-precision operations run at a quarter of the rate.
inline constexpr u32 kQuarterRateCycles = 4 * kVectorAluCycles;
// A taken branch throws away what was fetched behind it.
inline constexpr u32 kBranchRefillCycles = 8;
// s_sleep waits this many cycles for each unit of its immediate.
inline constexpr u32 kSleepCyclesPerUnit = 64;

// Memory: a fixed latency, then the data of the wave's 64 lanes at the width of the path that carries it.
inline constexpr u32 kVectorMemoryLatency = 128;       // an access that hits the vector cache
inline constexpr u32 kVectorMemoryCyclesPerDword = 4;  // 64 bytes a cycle
inline constexpr u32 kSharedMemoryLatency = 64;
inline constexpr u32 kSharedMemoryCyclesPerDword = 2;  // 32 banks of 4 bytes
inline constexpr u32 kScalarMemoryLatency = 32;
inline constexpr u32 kScalarMemoryDwordsPerCycle = 4;  // 16 bytes a cycle, for the whole wave
inline constexpr u32 kExportLatency = 32;
inline constexpr u32 kExportCyclesPerDword = 4;

// What a SIMD shares among its resident waves.
inline constexpr u32 kWaveSlotsPerSimd = 10;
inline constexpr u32 kVgprsPerSimd = 256;  // of each lane
inline constexpr u32 kVgprGranule = 4;
inline constexpr u32 kSgprGranule = 8;
constexpr u32 SgprsPerSimd(u32 generation) { return generation >= 15 ? 800 : 512; }
constexpr u32 SharedMemoryBytesPerComputeUnit(u32 generation) { return generation == 13 ? 32768 : 65536; }

// The cycles that the path of each memory is busy with a wave's `dwords` of each lane.
constexpr u32 VectorMemoryTransfer(u32 dwords) { return kVectorMemoryCyclesPerDword * std::max(dwords, 1u); }
constexpr u32 SharedMemoryTransfer(u32 dwords) { return kSharedMemoryCyclesPerDword * std::max(dwords, 1u); }
constexpr u32 ScalarMemoryTransfer(u32 dwords) {
  return (std::max(dwords, 1u) + kScalarMemoryDwordsPerCycle - 1) / kScalarMemoryDwordsPerCycle;
}
constexpr u32 ExportTransfer(u32 dwords) { return kExportCyclesPerDword * std::max(dwords, 1u); }

// From issue to the last data, when nothing else uses the path.
constexpr u32 VectorMemoryLatency(u32 dwords) { return VectorMemoryTransfer(dwords) + kVectorMemoryLatency; }
constexpr u32 SharedMemoryLatency(u32 dwords) { return SharedMemoryTransfer(dwords) + kSharedMemoryLatency; }
constexpr u32 ScalarMemoryLatency(u32 dwords) { return ScalarMemoryTransfer(dwords) + kScalarMemoryLatency; }
constexpr u32 ExportLatency(u32 dwords) { return ExportTransfer(dwords) + kExportLatency; }

}  // namespace qor::wave_timing
