// The registers of one file that are live into each block of a function, from which the occupancy choice starts its
// trial schedules.
#pragma once

#include "compiler/backend/structure/live_registers.h"

namespace qor::sc {

class SCSchedLiveness {
 public:
  using Mode = SCLiveRegisters::Mode;

  SCSchedLiveness(const SCCfg& cfg, const SCFunctionRegion& function, Mode mode);

  // Backward over the blocks of the function, until nothing changes. The scalar file follows the secondary edges too,
  // which the wave takes with no lane active.
  void Solve();

  // Depth-first post-order over the ordinary and the secondary edges.
  const SCMachineBlock::BlockVector& BlockOrder() const { return live_.PostOrder(); }
  u32 LiveInCount(const SCMachineBlock& block) const { return live_.RecordOf(&block).liveIn.Count(); }
  const SCBlockLiveRecord& RecordOf(const SCMachineBlock& block) const { return live_.RecordOf(&block); }
  // The least register count of the function: one past the highest hardware register that it names.
  u32 LeastRegisterCount() const { return live_.HighestFixedRegister() + 1; }

 private:
  void ComputeLocalSets(SCMachineBlock* block, bool extended);
  void SolveFixedPoint();
  void ExtendToJoins(const SCMachineBlock* block);
  template <typename Visit>
  void ForEachNumber(const SCMachineOperand* operand, u32 offset, u32 dwords, Visit visit) const;

  SCLiveRegisters live_;
  Mode mode_;
};

}  // namespace qor::sc
