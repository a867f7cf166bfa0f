// The steps of exec-mask lowering, and the small sequences that they share.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {

// Writes the instructions that read and change EXEC. All of them name one operand for its value.
class ExecWriter {
 public:
  explicit ExecWriter(SCMachineOperand* exec) : exec_(exec) {}

  SCMachineOperand* Value() const { return exec_; }
  SCMachineInst* Save(MachineBuilder where) const;
  SCMachineInst* Restore(MachineBuilder where, MachineSrc saved) const;
  SCMachineInst* EnterWholeQuadMode(MachineBuilder where) const;

  // The instructions from `first` to `last` run only in the active lanes of `mask`.
  void Restrict(SCMachineInst* first, SCMachineInst* last, MachineSrc mask) const;

 private:
  SCMachineOperand* exec_;
};

// A source that holds a lane mask. A constant of one dword is a truth value, and so stands for all lanes or none.
MachineSrc LaneMaskSrc(const SCMachineInst* inst, u32 index);

inline bool IsPerLaneBranch(const SCMachineInst* inst) {
  return inst && inst->Is(MachineOp::IfThBit0, MachineOp::IfThBit1);
}

// Removes the code that nothing reaches, gives each arm of an if a block of its own, and turns a per-lane test in a
// loop's header into a break.
void NormalizeRegions(SCCfg& cfg);

// What the lanes of a pixel shader that are not live mean for its loops.
struct PixelLanes {
  SCMachineOperand* liveMask = nullptr;  // Null if every lane that runs is live.
  bool needsHelpers = false;
};

// Enters whole-quad mode, keeps the lanes that are not live away from memory and from the exports, and readies the
// kills for encoding.
PixelLanes LowerPixelMasks(SCCfg& cfg, const ExecWriter& exec);

// The if at the top of a loop that compares an induction variable with a bound and is the only way out; or null.
SCIfRegion* FindCountedExit(const SCLoopRegion& loop);

bool IsUniformBranch(const SCMachineInst* inst);

// Replaces a wave-wide if by a compare, and a branch to `target` that is taken when the condition fails.
void LowerUniformBranch(SCMachineInst* branch, SCMachineBlock* target);

// Replaces the jump table by a chain of tests. Its index must be the same in all lanes.
void LowerSwitch(SCSwitchRegion& region);

using LoopSet = SCHashSet<const SCRegion*>;

// Lowers every if, switch and loop. Answers the loops that lanes may leave in different iterations.
LoopSet LowerRegions(SCCfg& cfg, const ExecWriter& exec, const PixelLanes& pixels);

// Gives the readers of a lane mask after such a loop each lane's bit from the iteration in which that lane left.
void RepairMasksAfterLoops(SCCfg& cfg, const LoopSet& unevenLoops);

}  // namespace qor::sc
