// The cost of what a wave issues. Every instruction issues in order, taking the issue cycles of its class; an ALU
// result can be read once its latency has passed; a memory result arrives after the latency of its class, and
// s_waitcnt stalls until what it waits for has arrived; a taken branch costs a refill. It shares nothing with the
// compiler's machine model, which it is there to judge.
#pragma once

#include <array>
#include <vector>

#include "host/gpu/isa/instruction.h"
#include "host/gpu/statistics.h"

namespace qor::gpu {

struct IssueCost {
  IssueClass kind;
  u32 issueCycles;
  u32 resultLatency;
};

// What a taken branch costs beyond its issue: the instructions fetched behind it are thrown away.
inline constexpr u32 kBranchRefillCycles = 8;

IssueClass ClassOf(const Instruction& inst);
const IssueCost& CostOf(IssueClass kind);

// One wave's clock. Adds what it counts to `totals` as it goes.
class WaveCost {
 public:
  WaveCost(Generation generation, ShaderStatistics& totals) : generation_(generation), totals_(totals) {}

  // After `inst` has run; `taken` when it sent the wave elsewhere than to the next instruction.
  void Account(const Instruction& inst, bool taken);

 private:
  // The counters that s_waitcnt reads.
  enum Counter : u8 { VectorMemoryCount, SharedOrScalarCount, ExportCount, kCounterCount };

  u64 OperandsReady(const Instruction& inst) const;
  u64 CountersReady(u32 waitCounts) const;
  u64 RoomReady(const Instruction& inst) const;
  void MarkResults(const Instruction& inst, u64 ready);
  void Count(const Instruction& inst, u64 arrival);
  void Retire(u64 now);
  // A bit for each counter that `inst` counts on.
  u32 CountersOf(const Instruction& inst) const;

  Generation generation_;
  ShaderStatistics& totals_;
  u64 clock_ = 0;
  std::array<u64, kScalarFileSize> sgprReady_ = {};
  std::array<u64, 256> vgprReady_ = {};
  // The arrival cycles of what each counter counts.
  std::array<std::vector<u64>, kCounterCount> pending_;
};

}  // namespace qor::gpu
