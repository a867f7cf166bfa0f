// Removes the loops that run once, and unrolls those whose count is a constant.
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"

namespace qor::sc {
namespace {

// A body larger than this is not copied, whatever the unit's size.
constexpr i64 kMaxBodyCost = 4096;
constexpr i64 kMaxSsaBodyCost = 256;
constexpr i32 kPartialFactors[] = {4, 7, 5, 3, 2};

// Inner loops come before outer ones.
SCArenaVector<SCLoopHeaderBlock*> CollectLoops(SCShaderUnit& unit) {
  SCArenaVector<SCLoopHeaderBlock*> loops(unit.Compiler().PassArena());
  for (SCBlock* const block : Reversed(unit.Blocks())) {
    if (block->IsLoopHeader()) loops.push_back(block->As<SCLoopHeaderBlock>());
  }
  return loops;
}

BlockRange BodyOf(const SCLoopHeaderBlock* loop) { return {loop->Next(), loop->footer->Prev()}; }

// At least 1, so that the copies of any body are bounded.
i64 CostOf(BlockRange range) {
  i64 cost = 0;
  for (const SCBlock* block = range.first; block != range.last->Next(); block = block->Next()) {
    cost += SCTargetRules::GetBlockCost(block);
  }
  return std::max<i64>(cost, 1);
}

// ---- The loop counter

// What an access through the counter reads when that has a known value.
SCIlSource ReadAbsolute(SCInst* user, RegType access, i32 index) {
  SCShaderUnit& unit = user->Unit();
  switch (access) {
    case RegType::ConstLoopIndexed:
      return SCSymbolBuilder::Before(user).LoadConstant(
          unit.StageTarget().GetFloatConstBuffer(),
          IntLiteral(index < SCTargetRules::kMaxFloatConstants ? u32(index) : 0));
    case RegType::InputLoopIndexed:
      return unit.symbols.GetOrCreate(unit.Stage() == SCStage::Pixel ? unit.io.indexedType : RegType::VertexInput,
                                      index);
    default: return IntLiteral(u32(index));
  }
}

void MakeSrcsAbsolute(SCInst* inst, const SCLoopHeaderBlock* loop, i32 counter) {
  for (const u32 k : inst->Srcs()) {
    const SCInstOperand src = inst->Operand(k);
    const SCInst* const access = src.symbol->GetFirstDef();
    if (!access || !access->Is(IrOp::LoopIndexedRead) || access->Block() != loop) continue;
    SCIlSource value = ReadAbsolute(inst, src.regType, counter + i32(src.symbol->indexBase)).Swizzled(src.swizzle);
    value.abs = src.abs;
    value.neg = src.neg;
    ReplaceSrc(inst, k, value);
  }
}

void MakeDstAbsolute(SCInst* inst, i32 counter) {
  SCShaderUnit& unit = inst->Unit();
  SCIlSymbol* const output = unit.symbols.GetOrCreate(unit.io.indexedType, counter + i32(inst->indexBase));
  inst->GetDstSymbol()->RemoveDef(inst);
  inst->SetOperandSymbol(0, output->GetValueSymbol(inst->mask));
  inst->GetDstSymbol()->AddDef(inst);
  unit.RemoveRoot(inst);
}

void SubstituteCounter(BlockRange body, const SCLoopHeaderBlock* loop, i32 round) {
  if (loop->isRepeat || loop->isEndless) return;
  const i32 counter = i32(u32(loop->GetStart()) + u32(round) * u32(loop->GetStep()));
  for (const SCBlock* block = body.first; block != body.last->Next(); block = block->Next()) {
    const bool isOutsideInnerLoops = block->nestingLevel == body.first->nestingLevel;
    for (SCInst* const inst : block->Insts()) {
      MakeSrcsAbsolute(inst, loop, counter);
      if (isOutsideInnerLoops && inst->DstType() == RegType::OutputLoopIndexed) MakeDstAbsolute(inst, counter);
    }
  }
}

// ---- Unrolling

class Unroller {
 public:
  explicit Unroller(SCShaderUnit& unit)
      : compiler_(unit.Compiler()), unitCost_(CostOf({unit.Entry(), unit.Blocks().Last()})) {}

  bool Unroll(SCLoopHeaderBlock* loop) {
    if (!IsCandidate(loop)) return false;
    if (!loop->isEndless && loop->GetCount() == 0) {
      BypassBlocks(loop, loop->postLoopFooter);
      return true;
    }

    bodyCost_ = CostOf(BodyOf(loop));
    if (!loop->isEndless && loop->breakCount == 0 && !IsTooLarge(loop, loop->GetCount())) {
      RepeatBody(loop, loop->GetCount());
      DissolveLoop(loop);
      return true;
    }
    const i32 factor = ChoosePartialFactor(loop);
    if (factor <= 1 || (!loop->isEndless && !loop->SetCount(loop->GetCount() / factor))) return false;
    RepeatBody(loop, factor);
    return true;
  }

 private:
  bool UnrollsPartly() const {
    return compiler_.IsOptionEnabled(Option::UnrollLoopsWithBreaks) ||
           compiler_.IsOptionEnabled(Option::UnrollAfterNumbering);
  }

  // A continue would skip the later copies. A factor that the program asks for needs the count, which is only known of
  // an endless loop in the machine IR.
  bool IsCandidate(const SCLoopHeaderBlock* loop) const {
    if (loop->continueCount != 0 || loop->footer->preds.empty() || loop->breakCount == 1) return false;
    if (loop->breakCount != 0 && !UnrollsPartly()) return false;
    if (!loop->isEndless) return loop->HasConstantControl() && loop->GetCount() >= 0;
    const bool hasHint = loop->unrollHint >= 1 && loop->unrollHint != SCLoopHeaderBlock::kNoUnrollHint;
    return !hasHint && compiler_.IsOptionEnabled(Option::UnrollLoopsWithBreaks);
  }

  bool IsTooLarge(const SCLoopHeaderBlock* loop, i32 factor) const {
    return IsUnrollTooLarge(compiler_, *loop, factor * bodyCost_, unitCost_ + (factor - 1) * bodyCost_, bodyCost_,
                            UnitForm::Structuring);
  }

  // 0 if the loop stays as it is.
  i32 ChoosePartialFactor(const SCLoopHeaderBlock* loop) const {
    if (loop->isEndless) return IsTooLarge(loop, kPartialFactors[0]) ? 0 : kPartialFactors[0];
    if (!loop->isRepeat || loop->forbidsPartialUnroll) return 0;
    const i32 count = loop->GetCount();
    if (!IsTooLarge(loop, count)) return count;
    for (const i32 factor : kPartialFactors) {
      if (count % factor == 0) return UnrollsPartly() && !IsTooLarge(loop, factor) ? factor : 0;
    }
    return 0;
  }

  void RepeatBody(SCLoopHeaderBlock* loop, i32 factor) {
    const BlockRange body = BodyOf(loop);
    for (i32 round = 1; round < factor; ++round) {
      SubstituteCounter(InsertCloneAfter(body, loop->footer->Prev()), loop, round);
    }
    SubstituteCounter(body, loop, 0);
    unitCost_ += (factor - 1) * bodyCost_;
  }

  SCCompiler& compiler_;
  i64 unitCost_;
  i64 bodyCost_ = 0;
};

bool RunsOnce(const SCLoopHeaderBlock* loop) {
  const bool isEntered = loop->isEndless || (loop->HasConstantControl() && loop->GetCount() >= 1);
  return isEntered && loop->footer->Prev()->IsBreak() && loop->breakCount == 1 && loop->continueCount == 0;
}

}  // namespace

bool IsUnrollTooLarge(SCCompiler& compiler, const SCLoopHeaderBlock& loop, i64 unrolledCost, i64 totalCost,
                      i64 bodyCost, UnitForm form) {
  // The copies read the loop's counter through the constant registers, which end.
  const i64 lastIndex = i64{loop.GetCount()} * loop.GetStep() + loop.GetStart();
  const bool countsIntegers = loop.valueKind == LoopValueKind::Integer;
  if (loop.usesLoopCounter && countsIntegers && lastIndex > SCTargetRules::kMaxFloatConstants) return true;
  if (compiler.IsOptionEnabled(Option::NoPartialUnroll)) return false;
  if (compiler.Retry().AttemptIndex() > 0 && unrolledCost > compiler.Attempt().unrollBudget) return true;
  const bool inSsa = form == UnitForm::Ssa;
  const i64 maxTotalCost = inSsa ? SCTargetRules::kUnrollInstBudget : 2 * SCTargetRules::kUnrollInstBudget;
  return totalCost > maxTotalCost || bodyCost > (inSsa ? kMaxSsaBodyCost : kMaxBodyCost);
}

void RemoveSingleIterationLoops(SCShaderUnit& unit) {
  bool changed = false;
  for (SCLoopHeaderBlock* const loop : CollectLoops(unit)) {
    if (!RunsOnce(loop)) continue;
    RemoveJump(loop->footer->Prev()->As<SCLoopJumpBlock>());
    SubstituteCounter(BodyOf(loop), loop, 0);
    DissolveLoop(loop);
    changed = true;
  }
  if (changed) FinishBlockEditing(unit);
}

void UnrollLoops(SCShaderUnit& unit) {
  SCCompiler& compiler = unit.Compiler();
  if (compiler.Attempt().unrollBudget < 1) return;
  if (unit.Has(UnitFlag::LoopCounterReadOutsideLoop) && !compiler.IsOptionEnabled(Option::InlineCalls)) return;
  const SCArenaVector<SCLoopHeaderBlock*> loops = CollectLoops(unit);
  if (loops.empty()) return;

  Unroller unroller(unit);
  for (SCLoopHeaderBlock* const loop : loops) {
    if (!unroller.Unroll(loop)) continue;
    ++compiler.counters.unrolledLoops;
    unit.flags.Set(UnitFlag::LoopsUnrolled);
  }
  if (unit.Has(UnitFlag::LoopsUnrolled)) FinishBlockEditing(unit);
}

}  // namespace qor::sc
