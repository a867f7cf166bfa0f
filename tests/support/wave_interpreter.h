// Runs machine IR whose control flow has been lowered, before it has hardware registers, on one wave.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "compiler/cfg/machine/cfg.h"

namespace qor::test {

// Knows the few integer, mask and branch opcodes that tests of control flow use. Phis are copies at the end of each
// predecessor, as the allocator makes them. A buffer store logs its data for each active lane.
class WaveInterpreter {
 public:
  static constexpr u32 kLanes = 64;
  using Lanes = std::array<u64, kLanes>;

  void Set(const sc::SCMachineInst* input, const Lanes& values) { values_[input->GetDst()] = values; }

  // What went wrong, or nothing.
  std::string Run(const sc::SCCfg& cfg);

  u64 exec = ~u64{0};
  u64 liveMask = 0;
  std::array<std::vector<u32>, kLanes> stored;

 private:
  u64 Read(const sc::SCMachineInst* inst, u32 index, u32 lane = 0);
  void WriteScalar(const sc::SCMachineOperand* dst, u64 value);
  void CopyPhis(const sc::SCMachineBlock* block);
  bool Execute(const sc::SCMachineInst* inst);
  bool ExecuteVector(const sc::SCMachineInst* inst);
  bool IsTaken(const sc::SCMachineInst* branch);

  std::map<const sc::SCMachineOperand*, Lanes> values_;
  u64 vcc_ = 0;
  bool scc_ = false;
};

}  // namespace qor::test
