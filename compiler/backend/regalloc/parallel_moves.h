// Orders moves between hardware registers so that each reads its source as it was before any of them.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {

class SCParallelMoves {
 public:
  // A cycle is broken with the first register of the file that the pass has not used, if it may take one.
  explicit SCParallelMoves(SCLatePass& pass);

  // The move is in no block until Place. A source is one dword, or a constant for a pair of VGPRs.
  SCMachineInst* Add(MachineReg dst, MachineSrc src);

  // Emits all that has been added.
  void Place(MachineBuilder at);

 private:
  u16& Readers(RegFile file, i32 reg) { return readers_[file][u32(reg)]; }
  void StopReading(const SCMachineInst* move);
  bool IsNeeded(const SCMachineInst* move);
  void PlaceReadyMoves(MachineBuilder& at);
  bool RouteThroughSpare(MachineBuilder& at);
  bool ReloadConstants();
  void Exchange(MachineBuilder& at);

  SCLatePass& pass_;
  SCArenaVector<SCMachineInst*> pending_;
  PerFile<std::array<u16, SCIsaGeneration::kMaxVgprs>> readers_{};  // The pending moves that read each register.
  PerFile<std::optional<u32>> spare_;
};

}  // namespace qor::sc
