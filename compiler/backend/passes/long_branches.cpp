// Estimates where the blocks will lie. The limits are a fraction of the real reach, for the code that register
// allocation and encoding still add.
#include "compiler/backend/passes/long_branches.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/encode/final_code.h"

namespace qor::sc {
namespace {

constexpr i32 kWordsPerInst = 2;
constexpr i32 kReach = 8192;
constexpr i32 kReachWithManySpills = 4096;
constexpr u32 kMaxBlocksWithoutBranches = 3;

struct Extent {
  i32 start = -1;
  i32 end = -1;
};

// The long form of a branch that has a result of its own also needs VCC.
void Mark(SCMachineInst& branch) {
  if (branch.GetDstKind() != OperandKind::None) {
    branch.SetDstOperand(1, branch.GetDst());
    branch.SetDst(2, OperandKind::Vcc, 0, 8);
  }
  branch.SetNewDst(0, OperandKind::VirtualSgpr, 8);
}

// By block id.
SCArenaVector<Extent> EstimateOffsets(const SCCfg& cfg) {
  SCArenaVector<Extent> extents(cfg.Compiler().PassArena(), cfg.BlockCount());
  i32 offset = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    extents[block->Id()].start = offset;
    for (const SCMachineInst* inst : block->Insts()) {
      offset += inst->Is(MachineOp::Call) ? i32(inst->GetNumSrcSlots()) : kWordsPerInst;
    }
    extents[block->Id()].end = offset;
  }
  return extents;
}

}  // namespace

bool MarkLongBranches(SCCfg& cfg) {
  if (cfg.BlockCount() <= kMaxBlocksWithoutBranches) return false;
  const SCCompiler& compiler = cfg.Compiler();
  const i32 reach = compiler.IsOptionEnabled(Option::AllocateForOccupancy) ? kReachWithManySpills : kReach;
  const SCArenaVector<Extent> extents = EstimateOffsets(cfg);
  const bool isLarge = extents[cfg.Blocks().Last()->Id()].end >= reach;

  bool marked = false;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    SCMachineInst* const branch = block->GetBranch();
    const SCMachineBlock* const target = branch && !branch->Is(MachineOp::Call) ? NamedBlock(*branch) : nullptr;
    if (!target) continue;
    const i32 distance = extents[target->Id()].start - extents[block->Id()].end;
    const bool isFar = distance >= reach || distance < -reach;
    const bool leavesCase = isLarge && block->region->IsSwitch() && branch->Is(MachineOp::SBranch);
    const bool forksBack =
        distance < 0 && branch->Is(MachineOp::SCbranchFork) && compiler.IsOptionEnabled(Option::ForkBackJumpWorkaround);
    if (!isFar && !leavesCase && !forksBack) continue;
    Mark(*branch);
    marked = true;
  }
  return marked;
}

}  // namespace qor::sc
