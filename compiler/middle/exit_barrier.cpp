#include "compiler/middle/exit_barrier.h"

#include "compiler/cfg/structure/block_editing.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool TouchesDataShare(const SCBlock* block) {
  if (block->flags.Has(BlockFlag::UsesLds)) return true;
  return std::ranges::any_of(
      block->Insts(), [](const SCInst* inst) { return inst->Has(OpTrait::Lds) || inst->DstType() == RegType::Lds; });
}

// A construct that holds a block that touches the data share touches it too.
void MarkDataShareBlocks(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    if (!TouchesDataShare(block)) continue;
    block->flags.Set(BlockFlag::UsesLds);
    for (SCBlock* header = FindEnclosingHeader(block); header && !header->flags.Has(BlockFlag::UsesLds);
         header = FindEnclosingHeader(header)) {
      header->flags.Set(BlockFlag::UsesLds);
    }
  }
}

// The block behind which the barrier goes, walking back from the exit over the constructs that do not touch the data
// share; null when a barrier is on the way already, or nothing before the exit touches the data share.
SCBlock* FindBarrierPlace(const SCShaderUnit& unit) {
  SCBlock* block = unit.Exit()->GetPred(0);
  while (block && !block->IsBarrier()) {
    if (block->flags.Has(BlockFlag::UsesLds)) return block;
    if (const auto* const footer = block->As<SCLoopFooterBlock>(); footer && block->IsPostLoopFooter()) {
      if (footer->header->flags.Has(BlockFlag::UsesLds)) return block;
      block = footer->header->FindSimpleOrEntryPred();
    } else if (const auto* const footer = block->As<SCIfFooterBlock>()) {
      if (footer->header->flags.Has(BlockFlag::UsesLds)) return block;
      block = footer->header->GetPred(0);
    } else {
      block = block->GetPred(0);
    }
  }
  return nullptr;
}

}  // namespace

void PlaceBarrierBeforeExit(SCShaderUnit& unit) {
  SCInst* const pending = std::exchange(unit.pendingBarrier, nullptr);
  if (!pending) return;
  MarkDataShareBlocks(unit);
  if (SCBlock* const place = FindBarrierPlace(unit)) {
    SCBlock* const next = place->Next();
    if (!place->succs.Contains(next)) unit.Compiler().Fail(SCError::Internal, "the barrier's place runs elsewhere");
    SCBarrierBlock* const barrier = unit.NewBlock<SCBarrierBlock>(pending->Clone());
    unit.InsertBlockAfter(place, barrier);
    place->SplitEdge(next, barrier);
    barrier->nestingLevel = place->nestingLevel;
    barrier->functionEntry = place->functionEntry;
    ++unit.barrierCount;
  }
  pending->Remove();
}

}  // namespace qor::sc
