// Finds the part of a shader that decides where its vertices go.
#include "compiler/middle/needed_insts.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/nesting.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

bool IsNeededOutput(const SCInst* root, const SCShaderUnit& unit) {
  using enum RegType;
  const RegType type = root->DstType();
  if (type == Position || type == PointSize || type == ClipDistance || type == CullDistance || type == EdgeFlag) {
    return true;
  }
  if (root->Is(IrOp::TessFactorWrite) || (root->Is(IrOp::RingWrite) && unit.StageTarget().RunsAsExportStage()))
    return true;
  const bool makesVertices = unit.Stage() == SCStage::Vertex || unit.Stage() == SCStage::Domain;
  return root->IsOutputWrite() && makesVertices && unit.StageTarget().HasStreamOutput();
}

// The access before this one in the chain of a memory's states.
template <typename Predicate>
const SCInst* FindEarlierAccess(const SCInst* access, Predicate isWanted) {
  for (const u32 k : OperandIndices{access->GetNumFixedSrcs() + 1, access->numSrcs}) {
    if (const SCInst* const def = access->GetSrcDef(k); def && isWanted(def)) return def;
  }
  return nullptr;
}

// Marks what the instructions on its list read, through data and through control, with one instruction mark, and
// the blocks that hold them with one block mark.
class NeededMarker {
 public:
  NeededMarker(SCShaderUnit& unit, InstFlag mark, BlockFlag blockMark)
      : unit_(unit),
        nesting_(unit),
        mark_(mark),
        blockMark_(blockMark),
        insts_(unit.Compiler().PassArena()),
        blocks_(unit.Compiler().PassArena()) {}

  void Run() {
    for (SCInst* const root : unit_.Roots()) {
      if (!root->IsLive()) continue;
      if (IsNeededOutput(root, unit_)) Need(root);
      if (root->Has(OpTrait::FenceOrTimer) && root->Fence().ordersLds && unit_.StageTarget().RunsAsLocalStage()) {
        NeedStoredData(root->GetSrcDef(1));
      }
      if (root->DstType() == RegType::Memory) NeedRingPositions(root);
    }
    Propagate();
  }

  // From instructions that already carry the mark.
  void Run(std::span<SCInst* const> marked) {
    for (SCInst* const inst : marked) insts_.push_back(inst);
    Propagate();
  }

 private:
  void Propagate() {
    while (!insts_.empty() || !blocks_.empty()) {
      if (!blocks_.empty()) NeedControlOf(blocks_.pop_back());
      if (!insts_.empty()) NeedInputsOf(insts_.pop_back());
    }
  }

  void Need(SCInst* inst) {
    if (!inst || inst->Has(mark_)) return;
    inst->Set(mark_);
    insts_.push_back(inst);
  }

  void Need(SCBlock* block) {
    if (block->IsAny() || block->flags.HasAny(BlockFlag::AlwaysExecuted | blockMark_)) return;
    block->flags.Set(blockMark_);
    blocks_.push_back(block);
  }

  // A vertex shader before a hull shader hands its outputs over in LDS.
  void NeedStoredData(const SCInst* store) {
    const auto isStore = [](const SCInst* inst) { return inst->Has(OpTrait::LdsWrite); };
    for (; store && isStore(store); store = FindEarlierAccess(store, isStore)) {
      for (const u32 k : OperandIndices{2, store->GetNumFixedSrcs()}) Need(store->GetSrcDef(k));
    }
  }

  // The chains of several roots may run together.
  void NeedRingPositions(const SCInst* access) {
    const auto writesRing = [](const SCInst* inst) { return inst->DstType() == RegType::Memory; };
    for (; access && ringAccesses_.Insert(access); access = FindEarlierAccess(access, writesRing)) {
      if (access->Is(IrOp::RingWrite) && access->Io().channels[kX].usage == ChannelUsage::Position) {
        Need(access->GetSrcDef(1));
      }
    }
  }

  void NeedInputsOf(const SCInst* inst) {
    if (inst->numSrcs == 0) return;
    for (const u32 k : inst->Srcs()) Need(inst->GetSrcDef(k));
    if (!inst->IsPhi()) return Need(inst->Block());
    for (SCBlock* const pred : inst->Block()->preds) Need(pred);
  }

  void NeedControlOf(const SCBlock* block) {
    SCBlock* const header = nesting_.HeaderOf(block);
    if (!header) return;
    if (const auto* const branch = header->As<SCIfHeaderBlock>()) Need(branch->condition);
    if (const auto* const loop = header->As<SCLoopHeaderBlock>()) NeedLoop(loop);
    if (const auto* const subroutine = header->As<SCSubrEntryBlock>()) {
      for (SCBlock* const call : subroutine->callers) Need(call);
    }
  }

  // The control may carry the mark already as the definition of the loop's index, so the loops met are kept apart.
  void NeedLoop(const SCLoopHeaderBlock* loop) {
    if (!loopsMet_.Insert(loop)) return;
    Need(loop->control);
    for (const SCBlock* const target : {loop->footer, loop->postLoopFooter}) {
      for (SCBlock* const pred : target->preds) {
        if (pred->IsBreakOrContinue()) Need(pred);
      }
    }
  }

  SCShaderUnit& unit_;
  SCBlockNesting nesting_;
  const InstFlag mark_;
  const BlockFlag blockMark_;
  SCArenaVector<SCInst*> insts_;
  SCArenaVector<SCBlock*> blocks_;
  SCHashSet<const SCInst*> ringAccesses_{insts_.Arena()};
  SCHashSet<const SCLoopHeaderBlock*> loopsMet_{insts_.Arena()};
};

}  // namespace

void MarkNeededInsts(SCShaderUnit& unit) {
  if (unit.Stage() != SCStage::Pixel && unit.Stage() != SCStage::Compute) {
    NeededMarker(unit, InstFlag::Needed, BlockFlag::Needed).Run();
  }
  unit.flags.Set(UnitFlag::NeededMarked);
}

void PropagateNeededMarks(SCShaderUnit& unit, std::span<SCInst* const> marked, InstFlag mark, BlockFlag blockMark) {
  NeededMarker(unit, mark, blockMark).Run(marked);
}

}  // namespace qor::sc
