// What each instruction costs, and one wave's own clock. An instruction issues once the wave's last one has had its
// issue period, the registers that it reads hold their results and, for s_waitcnt, what it waits for has arrived; it
// keeps a path busy (the SIMD's vector ALU, the compute unit's vector or shared memory) for its busy cycles, and its
// results come after its latency. The timeline (timeline.h) decides when a ready wave gets its SIMD. The figures are
// those of common/wave_timing.h, which the compiler plans with.
#pragma once

#include <array>
#include <vector>

#include "host/gpu/isa/instruction.h"
#include "host/gpu/statistics.h"

namespace qor::gpu {

// What an instruction keeps busy, apart from the wave that issues it.
enum class Path : u8 { None, VectorAlu, VectorMemory, SharedMemory };

struct InstructionCost {
  IssueClass kind;
  Path path;
  u32 busyCycles;  // Of the path, or of the data's transfer where the path is none.
  u32 latency;     // From the end of the busy cycles to the results.
};

IssueClass ClassOf(const Instruction& inst);
InstructionCost CostOf(const Instruction& inst);

// The per-wave state of the timing model: when each register's result is there, and what each counter of s_waitcnt
// still waits for.
class WaveClock {
 public:
  explicit WaveClock(Generation generation) : generation_(generation) {}

  // The earliest cycle at which the wave itself lets `inst` issue.
  u64 ReadyAt(const Instruction& inst) const;
  // `inst` issued at `now`, and its results are there at `done`; `taken` when it sent the wave elsewhere than to the
  // next instruction.
  void Issue(const Instruction& inst, bool taken, u64 now, u64 done);
  // When everything that the wave has sent has arrived.
  u64 Drained() const;

 private:
  // The counters that s_waitcnt reads.
  enum Counter : u8 { VectorMemoryCount, SharedOrScalarCount, ExportCount, kCounterCount };

  u64 OperandsReady(const Instruction& inst) const;
  u64 CountersReady(u32 waitCounts) const;
  u64 RoomReady(const Instruction& inst) const;
  void MarkResults(const Instruction& inst, u64 ready);
  void Retire(u64 now);
  // A bit for each counter that `inst` counts on.
  u32 CountersOf(const Instruction& inst) const;

  Generation generation_;
  u64 nextIssue_ = 0;
  std::array<u64, kScalarFileSize> sgprReady_ = {};
  std::array<u64, 256> vgprReady_ = {};
  // The arrival cycles of what each counter counts.
  std::array<std::vector<u64>, kCounterCount> pending_;
};

}  // namespace qor::gpu
