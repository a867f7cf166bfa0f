// Needed marks on the machine IR. An instruction passes its mark to the definitions of its sources, a phi to its
// predecessors, and a block to the branch of the if that decides whether it runs, to the breaks and continues of a loop
// around it, or, with no such structure in its function, to the function's call sites.
#include "compiler/backend/passes/needed_marks.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using Kind = OperandKind;

// Operands of these kinds are never followed to a definition, so MarkInputsOf passes over them.
bool IsValueOperand(const SCMachineOperand* operand) {
  return operand->kind == Kind::Immediate || operand->kind == Kind::BlockRef || operand->kind == Kind::FunctionRef ||
         operand->kind == Kind::SymbolRef;
}

// Two worklists drive the marking. Mark sets the flag before it queues, so an instruction or block
// enters through it at most once, and cycles through phis and loops still end.
class NeededMarker {
 public:
  explicit NeededMarker(SCCfg& cfg)
      : cfg_(cfg),
        target_(cfg.Compiler().Target()),
        insts_(cfg.Compiler().PassArena()),
        blocks_(cfg.Compiler().PassArena()) {}

  void Run() {
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        if (inst->IsKept()) MarkRoot(inst);
      }
    }
    // These are queued without the flag being set here: what they read gets marked whether or not
    // they carry a mark themselves.
    for (SCMachineInst* root : cfg_.neededRoots) insts_.push_back(root);
    Propagate();
  }

 private:
  bool MakesVertices() const {
    const SCStage stage = cfg_.Compiler().Stage();
    return stage == SCStage::Vertex || stage == SCStage::Domain;
  }

  void MarkRoot(SCMachineInst* inst) {
    // Mark would turn away an instruction that arrives already flagged, so it is queued directly
    // and its inputs are still followed.
    if (inst->Has(MachineInstFlag::Needed)) {
      insts_.push_back(inst);
      return;
    }
    const Kind dst = inst->GetDstKind();
    if (dst == Kind::PositionExport || dst == Kind::TessFactorToken) {
      Mark(inst);
    } else if (dst == Kind::RingToken && target_.RunsAsExportStage() && MakesVertices()) {
      Mark(inst);
    } else if (inst->IsExport() && MakesVertices() && target_.HasStreamOutput()) {
      Mark(inst);
    } else if (inst->Is(MachineOp::Fence) && target_.RunsAsLocalStage() && cfg_.Compiler().Stage() == SCStage::Vertex) {
      MarkStoredData(inst->GetSrcDef(0));
    }
  }

  // A vertex shader before a hull shader hands its outputs over in LDS: the data of the stores that the fence orders.
  void MarkStoredData(SCMachineInst* store) {
    // Walks back along a chain of stores. With two data sources, sources 1 and 2 are marked and
    // source 3 leads to the next store; the walk ends at the first definition that is not such a
    // store. The stores themselves and their source 0 are not marked here.
    while (store && store->IsDs() && store->IsStore()) {
      const u32 dataCount = store->Cast<SCMachineInstDs>().CountDataSrcs();
      for (u32 k = 1; k <= dataCount; ++k) Mark(store->GetSrcDef(k));
      store = store->GetSrcDef(1 + dataCount);
    }
  }

  void Mark(SCMachineInst* inst) {
    if (!inst || inst->Has(MachineInstFlag::Needed)) return;
    inst->flags.Set(MachineInstFlag::Needed);
    insts_.push_back(inst);
  }

  // Unlike the instruction form, this one takes no null, so callers filter first.
  void Mark(SCMachineBlock* block) {
    if (block->flags.Has(MachineBlockFlag::Needed)) return;
    block->flags.Set(MachineBlockFlag::Needed);
    blocks_.push_back(block);
  }

  void Propagate() {
    // Starts a fresh round of visited marks, which MarkControlOf relies on to handle a header
    // once.
    cfg_.NextVisitEpoch();
    while (!insts_.empty() || !blocks_.empty()) {
      while (!insts_.empty()) MarkInputsOf(insts_.pop_back());
      if (!blocks_.empty()) MarkControlOf(blocks_.pop_back());
    }
  }

  void MarkInputsOf(SCMachineInst* inst) {
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      if (slot.operand && !IsValueOperand(slot.operand)) Mark(slot.operand->def);
    }
    SCMachineBlock* const block = inst->Block();
    // Which value a phi takes depends on the predecessor that ran, so those are marked in place of
    // its own block. Null predecessors are skipped, as are WholeQuad ones that lack DominatesExit.
    if (inst->IsPhi()) {
      for (SCMachineBlock* pred : block->preds) {
        if (!pred) continue;
        const Flags<MachineBlockFlag> flags = pred->flags;
        if (!flags.Has(MachineBlockFlag::WholeQuad) || flags.Has(MachineBlockFlag::DominatesExit)) Mark(pred);
      }
    } else if (!block->flags.HasAny(MachineBlockFlag::Needed | MachineBlockFlag::DominatesExit)) {
      Mark(block);
    }
  }

  // Only the nearest header is handled here. Outer levels follow through the worklists: for an if
  // within an if, the inner branch is marked, MarkInputsOf then marks the block holding it, and
  // that block leads here again to the outer branch.
  void MarkControlOf(SCMachineBlock* block) {
    SCMachineBlock* const header = block->FindDominatingHeader();
    if (!header) {
      auto* const function = block->region ? block->region->As<SCFunctionRegion>() : nullptr;
      if (function && !function->isMain) {
        for (SCMachineBlock* site : function->callSites) Mark(site);
      }
      return;
    }
    // Blocks under one header share its branch or exits, so a second visit would add nothing.
    if (header->IsVisited()) return;
    header->MarkVisited();
    if (header->IsIfHeader()) {
      SCMachineInst* const branch = header->GetLastInst();
      if (branch && branch->IsBranch()) Mark(branch);
    } else if (auto* const loop = header->region->As<SCLoopRegion>()) {
      for (SCMachineBlock* pred : loop->exit->preds) {
        if (pred->IsBreakBlock()) Mark(pred);
      }
      for (SCMachineBlock* pred : loop->footer->preds) {
        if (pred->IsContinueBlock()) Mark(pred);
      }
    }
  }

  SCCfg& cfg_;
  const SCTarget& target_;
  SCArenaVector<SCMachineInst*> insts_;
  SCArenaVector<SCMachineBlock*> blocks_;
};

}  // namespace

void MarkNeededInstructions(SCCfg& cfg) { NeededMarker(cfg).Run(); }

}  // namespace qor::sc
