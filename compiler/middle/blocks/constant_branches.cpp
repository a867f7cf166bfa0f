#include "compiler/middle/blocks/constant_branches.h"

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/channels/trivial_phis.h"
#include "compiler/middle/dead_insts.h"

namespace qor::sc {
namespace {

// The tests of equality with zero; any other ends the pass.
bool IsZeroTest(Condition condition) {
  using enum Condition;
  return condition == FEq || condition == FNe || condition == Zero || condition == NonZero || condition == IEq ||
         condition == INe;
}

// Which arm a test of a literal takes. The test compares as it would at run time, so a negative zero equals zero in a
// float test and differs from it in an integer one.
BranchOutcome DecideTest(const SCInst* test) {
  const std::optional<LiteralComponent> value = test->GetSrcLiteral(1, kChannelsX);
  if (!value || (value->kind != LiteralKind::Float && value->kind != LiteralKind::Integer &&
                 value->kind != LiteralKind::Boolean)) {
    return BranchOutcome::Unknown;
  }
  return test->EvaluateCompare(value->value, 0) ? BranchOutcome::FirstSuccessor : BranchOutcome::SecondSuccessor;
}

SCBlock* DeadHead(const SCIfHeaderBlock* header) {
  return header->knownOutcome == BranchOutcome::FirstSuccessor ? header->elseBlock : header->thenBlock;
}

// The blocks of the side that never runs, from its head to the footer, which is not one of them. A break or continue
// ends a path.
struct DeadSide {
  explicit DeadSide(const SCIfHeaderBlock* header)
      : blocks(header->Unit().Compiler().PassArena()), mark(header->Unit().NewVisitMark()) {
    SCArenaVector<SCBlock*> pending(header->Unit().Compiler().PassArena());
    const auto enter = [&](SCBlock* block) {
      if (block == header->footer || block->visitMark == mark) return;
      block->visitMark = mark;
      pending.push_back(block);
    };
    enter(DeadHead(header));
    while (!pending.empty()) {
      SCBlock* const block = pending.back();
      pending.pop_back();
      blocks.push_back(block);
      if (block->IsBreakOrContinue()) continue;
      for (SCBlock* const succ : block->succs) enter(succ);
    }
  }

  bool Holds(const SCBlock* block) const { return block->visitMark == mark; }

  SCArenaVector<SCBlock*> blocks;
  u32 mark;
};

// The footer's phi operand that comes from the side that runs, or 0 if it does not reach the footer.
u32 LiveOperand(const SCIfHeaderBlock* header, const DeadSide& dead) {
  const auto& preds = header->footer->preds;
  for (u32 k = 0; k < preds.size(); ++k) {
    if (!dead.Holds(preds[k])) return k + 1;
  }
  return 0;
}

// The dead side can go when it holds no construct of its own and nothing that stays whatever its uses. What it
// computes then only feeds the footer's phis, or a loop's through a break or continue.
bool IsRemovable(const DeadSide& dead) {
  return std::all_of(dead.blocks.begin(), dead.blocks.end(), [](const SCBlock* block) {
    if (!block->IsSimple() && !block->IsBreakOrContinue()) return false;
    const auto insts = block->Insts();
    return std::none_of(insts.begin(), insts.end(), [](const SCInst* inst) { return inst->Has(InstFlag::Root); });
  });
}

// Where the side that runs ends in a break or continue, the if stays: what follows the footer would go with it.
bool CanRemove(const SCIfHeaderBlock* header, const DeadSide& dead) {
  if (!IsRemovable(dead) || !header->FindSimpleOrEntryPred() || LiveOperand(header, dead) == 0) return false;
  for (const SCInst* const inst : header->footer->Insts()) {
    if (!inst->IsLive() || !inst->IsPhi()) continue;
    if (!inst->IsFlaggedTypeDst()) return false;
    for (const u32 k : inst->Srcs()) {
      if (!inst->GetSrcDef(k) || !inst->GetSrcDef(k)->IsFlaggedTypeDst()) return false;
    }
  }
  return true;
}

// A footer phi that takes a value computed on the dead side only ever takes the other one. Only where the dead side
// goes: while both edges stand, the value of one side alone does not reach the footer.
void CutPhisFromDeadSide(SCIfHeaderBlock* header, const DeadSide& dead) {
  for (SCBlock* const block : dead.blocks) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->IsFlaggedTypeDst()) continue;
      for (SCInst* const phi : header->footer->InstsEarly()) {
        if (!phi->IsLive() || !phi->IsPhi() || phi->numSrcs != 2) continue;
        if (phi->GetSrcDef(1) == inst) ReducePhiToMove(phi, 2);
        if (phi->GetSrcDef(2) == inst) ReducePhiToMove(phi, 1);
      }
    }
  }
}

// The ifs whose dead side goes, or none when a test of another kind ends the pass. Their phis are cut only once all
// are decided: a phi cut in an if that then stays would read a value that does not reach it.
SCArenaVector<SCIfHeaderBlock*> DecideIfs(SCShaderUnit& unit) {
  SCArenaVector<SCIfHeaderBlock*> decided(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    auto* const header = block->As<SCIfHeaderBlock>();
    if (!header || !header->condition || !header->condition->Is(IrOp::IfTest)) continue;
    if (!IsZeroTest(header->condition->GetCompareCondition())) {
      for (SCIfHeaderBlock* const each : decided) each->knownOutcome = BranchOutcome::Unknown;
      decided.clear();
      return decided;
    }
    const BranchOutcome outcome = DecideTest(header->condition);
    if (outcome == BranchOutcome::Unknown) continue;
    header->knownOutcome = outcome;
    if (CanRemove(header, DeadSide(header))) decided.push_back(header);
  }
  for (SCIfHeaderBlock* const header : decided) CutPhisFromDeadSide(header, DeadSide(header));
  return decided;
}

// Whether the if holds another if, apart from `except`.
bool HoldsIf(const SCIfHeaderBlock* header, const SCIfHeaderBlock* except) {
  for (const SCBlock* block = header->Next(); block && block != header->footer; block = block->Next()) {
    if (block->IsIfHeader() && block != except && !block->IsRemoved()) return true;
  }
  return false;
}

// The ifs inside the side that runs now lie in the one around the removed if.
void HandOverNesting(SCIfHeaderBlock* header) {
  for (SCBlock* block = header->Next(); block && block != header->footer; block = block->Next()) {
    auto* const inner = block->As<SCIfHeaderBlock>();
    if (!inner || inner->enclosingIf != header) continue;
    inner->enclosingIf = header->enclosingIf;
    inner->isOutermost = header->isOutermost;
  }
  if (SCIfHeaderBlock* const outer = header->enclosingIf; outer && header->isLeaf)
    outer->isLeaf = !HoldsIf(outer, header);
}

// Joins the side that runs to the blocks around the if; what the dead side held goes with it, since it never runs.
void RemoveDeadIfSide(SCIfHeaderBlock* header) {
  const DeadSide dead(header);
  SCIfFooterBlock* const footer = header->footer;
  const u32 live = LiveOperand(header, dead);
  for (SCInst* const phi : footer->InstsEarly()) {
    if (phi->IsLive() && phi->IsPhi()) ReducePhiToMove(phi, live);
  }

  SCArenaVector<SCLoopHeaderBlock*> leftLoops(header->Unit().Compiler().PassArena());
  for (SCBlock* const block : dead.blocks) {
    if (auto* const jump = block->As<SCLoopJumpBlock>()) {
      leftLoops.push_back(jump->header);
      if (jump->IsContinue()) --jump->header->continueCount;
    }
    RemoveDeadBlock(block);
  }
  for (SCLoopHeaderBlock* const loop : leftLoops) RecountBreaks(loop);

  SCShaderUnit& unit = header->Unit();
  unit.EraseInstFromSet(header->condition);
  header->condition->Remove();
  header->condition = nullptr;
  HandOverNesting(header);
  DemoteToSimpleBlock(header);
  DemoteToSimpleBlock(footer);
}

}  // namespace

void FoldConstantBranches(SCShaderUnit& unit) {
  const SCArenaVector<SCIfHeaderBlock*> decided = DecideIfs(unit);
  if (decided.empty()) return;
  unit.InvalidateAnalyses();
  EliminateDeadInsts(unit);
  for (SCIfHeaderBlock* const header : decided) RemoveDeadIfSide(header);
  unit.InvalidateAnalyses();
  BuildDominatorTree(unit);
}

}  // namespace qor::sc
