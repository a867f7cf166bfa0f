// A lane mask is one register for the whole wave, so each iteration of a loop overwrites the bits of the lanes that
// have left. A VGPR is written only in the active lanes: a mask that is read after the loop crosses the exit in one.
#include "compiler/backend/control_flow/lowering_steps.h"
#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool CrossesUnevenExit(const SCMachineBlock* from, const SCMachineBlock* to, const LoopSet& unevenLoops) {
  for (SCLoopRegion* loop = from->InnermostLoop(); loop && !loop->Contains(to); loop = loop->exit->InnermostLoop()) {
    if (unevenLoops.Contains(loop)) return true;
  }
  return false;
}

SCMachineInst* CopyToVgpr(SCMachineOperand* mask) {
  SCMachineInst* last = mask->def;
  if (last->IsPhi()) {
    while (last->Next() && (last->Next()->IsPhi() || last->Next()->GetDstKind() == OperandKind::Exec))
      last = last->Next();
  }
  return MachineBuilder::After(last).Emit(VCndmaskB32, mask, 0, 1);
}

}  // namespace

void RepairMasksAfterLoops(SCCfg& cfg, const LoopSet& unevenLoops) {
  if (unevenLoops.empty()) return;
  SCHashMap<const SCMachineOperand*, SCMachineInst*> copies(cfg.Compiler().PassArena());
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        SCMachineOperand* const mask = inst->GetSrc(i);
        if (inst->GetSrcKind(i) != OperandKind::LaneMask || !mask->def) continue;
        SCMachineBlock* const reading = inst->IsPhi() ? block->preds[i] : block;
        if (!CrossesUnevenExit(mask->def->Block(), reading, unevenLoops)) continue;

        if (!copies.Contains(mask)) copies.Insert(mask, CopyToVgpr(mask));
        MachineBuilder b = inst->IsPhi() ? MachineBuilder::BeforeBranch(reading) : MachineBuilder::Before(inst);
        inst->ReplaceSrcOperand(i, b.Compare(VCmpU32, SCCompareCond::Ne, 0, copies.Get(mask))->GetDst());
      }
    }
  }
}

}  // namespace qor::sc
