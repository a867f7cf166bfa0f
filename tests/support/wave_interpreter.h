// Runs machine IR whose control flow has been lowered on one wave, before or after register allocation.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "compiler/machine/cfg/cfg.h"

namespace qor::test {

// Knows the few integer, mask and branch opcodes that tests of control flow use. Virtual phis are copies at the
// end of each predecessor, as the allocator makes them. A buffer store, unless it goes to scratch memory, logs its data
// for each active lane, and all atomic additions go to one counter. The wave may fall through blocks that hold nothing
// on the way to a successor.
class WaveInterpreter {
 public:
  static constexpr u32 kLanes = 64;
  using Lanes = std::array<u64, kLanes>;

  void Set(const sc::SCMachineInst* input, const Lanes& values) { Register(input->GetDst(), 0) = values; }

  // What went wrong, or nothing.
  std::string Run(const sc::SCCfg& cfg);

  u64 exec = ~u64{0};
  // Vector instructions may run with no lanes, as the clean-ups of branches let short arms of ifs do.
  bool mayRunWithoutLanes = false;
  u64 liveMask = 0;
  std::array<std::vector<u32>, kLanes> stored;

 private:
  Lanes& Register(const sc::SCMachineOperand* operand, u32 dword);
  void Write(const sc::SCMachineOperand* dst, u32 lane, u64 value);
  u64& Scratch(const sc::SCMachineInst* inst, u32 lane);
  void ExecuteMerge(const sc::SCMachineInst* merge);
  u64 Read(const sc::SCMachineInst* inst, u32 index, u32 lane = 0);
  void WriteScalar(const sc::SCMachineOperand* dst, u64 value);
  void CopyPhis(const sc::SCMachineBlock* block);
  bool Execute(const sc::SCMachineInst* inst);
  bool ExecuteVector(const sc::SCMachineInst* inst);
  bool IsTaken(const sc::SCMachineInst* branch);

  // A scalar is in lane 0.
  std::map<std::pair<const sc::SCMachineOperand*, u32>, Lanes> virtualDwords_;
  std::map<std::pair<sc::OperandKind, u32>, Lanes> hardwareRegisters_;
  std::map<u32, Lanes> scratch_;  // By offset.
  std::map<u32, u32> scalarScratch_;
  u32 counter_ = 0;
  u64 vcc_ = 0;
  bool scc_ = false;
};

}  // namespace qor::test
