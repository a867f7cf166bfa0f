// Selection of one block: the block's kind picks the control-flow operation, which selects the block's instructions
// into the open clause; around it the per-block bookkeeping of predication, jump tables, ANY blocks and the exit.
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"

namespace qor::sc {

void SCCodeGeneratorClassic::SelectBlock(SCBlock& block) {
  if (PredicationTop() != SCPredication::None) MarkPredication(block, PredicationTop());
  ResolveJumpTableEntry(block);
  if (block.IsAny()) {
    CloseClause();
    anyBlockFlag_ = true;
  }
  MarkWriteOrderedAfterViews(block);
  SelectByKind(block);
  if (block.IsAny()) {
    CloseClause();
    anyBlockFlag_ = false;
  }
  if (block.IsExit()) {
    EndProgram(false);
    savedLocalStackDepth = std::exchange(maxLocalStackDepth, 0);
  }
  const SCBlock* const next = block.GetSucc(0);
  if (next && next->IsJumpTableFooter()) LeaveJumpTableCase();
}

// Under the second view-ordering workaround, the last ring write of a geometry block is acknowledged and waited for,
// so that what follows it does not pass it. Which vertex units the workaround also covers is the chip's to say, and no
// word of the client's state block names it.
void SCCodeGeneratorClassic::MarkWriteOrderedAfterViews(SCBlock& block) {
  if (!compiler_.IsOptionEnabled(Option::UavNonuavSyncWorkaround2)) return;
  if (compiler_.Stage() == SCStage::Vertex) {
    compiler_.Fail(SCError::Unsupported, "the vertex units that order their writes after the views' accesses");
  }
  if (compiler_.Stage() != SCStage::Geometry) return;
  for (SCInst* const inst : block.InstsReversed()) {
    if (!inst->Is(IrOp::RingWrite)) continue;
    inst->Io().ordersAfterViews = true;
    return;
  }
}

void SCCodeGeneratorClassic::SelectByKind(SCBlock& block) {
  const bool restart = block.flags.Has(BlockFlag::ClauseFull);
  switch (block.Kind()) {
    case BlockKind::Simple:
    case BlockKind::Entry:
    case BlockKind::Any:
    case BlockKind::Exit:
    case BlockKind::InlineFuncEnd:
    case BlockKind::Mirror: return EmitInstList(block, restart);
    case BlockKind::IfHeader: return EmitIfHeader(static_cast<SCIfHeaderBlock&>(block));
    case BlockKind::StructuredIfHeader: return EmitIfHeaderS(static_cast<SCIfHeaderBlock&>(block));
    case BlockKind::IfFooter: return EmitIfFooter(static_cast<SCIfFooterBlock&>(block));
    case BlockKind::StructuredIfFooter: ResolveForwardJump(); return EmitInstList(block, restart);
    case BlockKind::JumpTable: return EmitJumpTable(static_cast<SCJumpTableBlock&>(block));
    case BlockKind::JumpTableFooter: return EmitJumpTableFooter(static_cast<SCJumpTableFooterBlock&>(block));
    case BlockKind::LoopHeader: return BeginLoop(static_cast<SCLoopHeaderBlock&>(block));
    case BlockKind::LoopFooter: return EndLoop(static_cast<SCLoopFooterBlock&>(block));
    case BlockKind::PostLoopFooter: return EmitPostLoopFooter(block);
    case BlockKind::Break: return EmitBreakBlock(static_cast<SCLoopJumpBlock&>(block));
    case BlockKind::Continue: return EmitContinueBlock(static_cast<SCLoopJumpBlock&>(block));
    case BlockKind::Barrier: return EmitBarrierBlock(static_cast<SCBarrierBlock&>(block));
    case BlockKind::Call: return EmitCallBlock(static_cast<SCCallBlock&>(block));
    case BlockKind::SubrEntry: return EmitSubroutineEntry(static_cast<SCSubrEntryBlock&>(block));
    case BlockKind::SubrExit: return EmitSubroutineExit(static_cast<SCSubrExitBlock&>(block));
  }
}

}  // namespace qor::sc
