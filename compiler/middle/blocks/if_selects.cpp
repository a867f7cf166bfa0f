/*
 * Turns a diamond-shaped if into straight-line code in the block before it. CanConvert decides
 * without changing anything; ConvertIfToSelect then appends the header's code, the test, the arms'
 * moves and the footer's code to that block, in an order that keeps definitions ahead of their
 * readers, and removes the emptied region. ConvertDiamondsToSelects applies this along the block
 * list when the option is on.
 */
#include "compiler/middle/blocks/if_selects.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/if_conversion_rewrites.h"
#include "compiler/middle/blocks/simplify_cfg.h"

namespace qor::sc {
namespace {

// The header counts as inside, so a phi that directly reads a value computed in the header blocks
// the conversion.
bool IsInArms(const SCInst* def, const SCIfHeaderBlock* header) {
  const SCBlock* const block = def->Block();
  return block == header || block == header->thenBlock || block == header->elseBlock;
}

// The phi's value from one arm: a move there that only the phi reads, or a value from outside the if.
bool IsArmValue(const SCInst* def, const SCBlock* arm, const SCIfHeaderBlock* header) {
  if (!def) return false;
  if (def->Block() == arm) return def->IsForwardableIdentityMove() && def->GetUseCount() == 1;
  return !IsInArms(def, header);
}

// CanConvert compares this with the number of moves that the phis read. Since each such move has a
// single use, none is counted twice, and equal numbers mean that the arm holds nothing else.
u32 CountBodyInsts(const SCBlock* block) {
  u32 count = 0;
  for (const SCInst* const inst : block->Insts()) count += inst->IsLive();
  return count;
}

// A select chooses by a value being zero or not, so only an if that tests that can become one.
bool TestsForZero(Condition condition) {
  using enum Condition;
  return condition == FEq || condition == FNe || condition == Zero || condition == NonZero || condition == IEq ||
         condition == INe;
}

bool CanConvert(const SCIfHeaderBlock* header) {
  // All code ends up in the header's one predecessor; with a second one, the other path would miss
  // it.
  if (!header->IsDiamond() || header->IsStructuredIf() || !header->condition || header->preds.size() != 1) return false;
  // A phi's first source comes from the then-arm.
  if (header->footer->GetPred(0) != header->thenBlock) return false;
  const SCInst* const test = header->condition;
  if (!test->Is(IrOp::IfCompare, IrOp::IfTest)) return false;
  if (test->Is(IrOp::IfTest) && !TestsForZero(test->GetCompareCondition())) return false;
  u32 phis = 0, thenMoves = 0, elseMoves = 0;
  for (const SCInst* const inst : header->footer->Insts()) {
    if (!inst->IsLive()) continue;
    if (!inst->IsFlaggedTypeDst()) return false;
    if (!inst->IsPhi()) continue;
    ++phis;
    const SCInst* const first = inst->GetSrcDef(1);
    const SCInst* const second = inst->GetSrcDef(2);
    if (!IsArmValue(first, header->thenBlock, header) || !IsArmValue(second, header->elseBlock, header)) return false;
    thenMoves += first->Block() == header->thenBlock;
    elseMoves += second->Block() == header->elseBlock;
  }
  // With two phis fed by two then-moves, a store in that arm makes the count 3 against 2 and the
  // if stays. Without phis there is nothing to select.
  return phis > 0 && CountBodyInsts(header->thenBlock) == thenMoves && CountBodyInsts(header->elseBlock) == elseMoves;
}

}  // namespace

bool ConvertIfToSelect(SCIfHeaderBlock* header, SCShaderUnit& unit) {
  if (!CanConvert(header)) return false;
  SCBlock* const before = header->GetPred(0);
  SCInst* const test = header->condition;
  // What the header computes runs before the if either way.
  for (SCInst* const inst : header->InstsEarly()) {
    if (inst != test && inst->IsLive()) before->AppendInst(inst);
  }
  // These defaults suit an IfCompare, whose rebuilt result the selects read directly; an IfTest
  // replaces them with the value it tests.
  SCInst* condition = test;
  Swizzle swizzle = kXXXX;
  bool integer = false;
  bool swaps = false;
  if (test->Is(IrOp::IfCompare)) {
    RebuildConditionAsCompare(test);
    before->AppendInst(test);
    integer = test->Has(OpTrait::CompareToMask);
  } else {
    unit.EraseInstFromSet(test);
    const Condition tested = test->GetCompareCondition();
    integer = !IsFloatCondition(tested);
    // The select looks at the tested value, not at the outcome of the test. For "x == 0 ? a : b"
    // the phi holds (a, b), and swapping gives (b, a), which is b for a nonzero x.
    swaps = tested != Condition::NonZero && tested != Condition::FNe && tested != Condition::INe;
    condition = test->GetSrcDef(1);
    swizzle = test->GetSwizzle(1);
    if (test->HasSrcModifier(1)) {
      // The select reads its condition plain: the test's modifiers go into a move of their own.
      SCInst* const move = SCCreateInst(unit, IrOp::Mov);
      move->SetDstToOwnTemp();
      move->mask = ChannelMask::Of(kX);
      move->numSrcs = 1;
      move->SetSrcDefCounted(1, condition);
      // The tested channel is copied to x, which is why the swizzle goes back to kXXXX below.
      move->Operand(1) = {.def = condition,
                          .swizzle = Swizzle::Replicate(swizzle[kX]).RestrictedTo(kChannelsX),
                          .abs = test->GetSrcAbs(1),
                          .neg = test->GetSrcNeg(1)};
      before->AppendInst(move);
      condition = move;
      swizzle = kXXXX;
    }
  }
  for (SCInst* const inst : header->footer->InstsEarly()) {
    if (!inst->IsLive()) continue;
    if (!inst->IsPhi()) {
      before->AppendInst(inst);
      continue;
    }
    // An arm's move must precede the select that reads it; values from outside the if stay where
    // they are.
    for (const u32 k : {1u, 2u}) {
      if (SCInst* const def = inst->GetSrcDef(k); IsInArms(def, header)) before->AppendInst(def);
    }
    if (swaps) inst->SwapOperands(1, 2);
    PhiToSelect(inst, condition, swizzle, integer);
    before->AppendInst(inst);
  }
  // An IfCompare lives on as the selects' condition, while an IfTest has no reader left and gives
  // up its source before it goes.
  if (test->Is(IrOp::IfTest)) {
    test->ReleaseSrc(1);
    test->Remove();
  }
  header->condition = nullptr;
  RemoveRegion(header, header->footer);
  unit.InvalidateAnalyses();
  return true;
}

void ConvertDiamondsToSelects(SCShaderUnit& unit) {
  if (!unit.Compiler().IsOptionEnabled(Option::IfConversion)) return;
  for (SCBlock* block = unit.Blocks().First(); block;) {
    SCBlock* const next = block->Next();
    auto* const header = block->As<SCIfHeaderBlock>();
    // Fetched before the conversion, which removes the header. The saved next block may be one of
    // the removed arms, so the walk resumes behind this one.
    SCBlock* const before = header ? header->GetPred(0) : nullptr;
    if (header && ConvertIfToSelect(header, unit)) {
      block = before->Next();
      continue;
    }
    block = next;
  }
}

}  // namespace qor::sc
