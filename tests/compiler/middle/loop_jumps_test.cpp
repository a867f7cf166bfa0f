// Breaks and continues that end the arms of an if whose footer nothing follows, once structured.
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/cfg/symbol_builder.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// A loop over r1 whose body is an if on r0 with `then` in its then-arm and nothing in its else-arm. The footer of the
// if loses its successor, as it has when no arm reaches it.
struct DeadEndIf {
  explicit DeadEndIf(void (*then)(SCIlTranslationContext&)) {
    p.compiler->Options().Set(Option::StructureLoopBreaks);
    SCIlSymbol* const x = p.Input(0);
    p.Input(1);
    loop = p.build.OpenLoop();
    p.Emit(IAdd, p.R(1), {p.R(1), x});
    header = p.If(x);
    then(p.build);
    p.build.OpenElse();
    p.Emit(IMul, p.R(2), {p.R(1), x});
    p.build.CloseIf();
    p.build.CloseLoop();
    p.Output(p.R(1));
    p.EndMain();
    footer = header->footer;
    footer->RemoveEdge(footer->succs.front());
  }

  SCLoopJumpBlock* JumpEndingArm(SCBlock* arm) const { return arm->succs.front()->As<SCLoopJumpBlock>(); }

  // The jump that the footer leads to, past the empty block that may stand between them.
  SCLoopJumpBlock* JumpBehindFooter() const {
    if (footer->succs.size() != 1) return nullptr;
    SCBlock* next = footer->succs.front();
    if (next->IsSimple() && !next->HasBodyInsts() && next->succs.size() == 1) next = next->succs.front();
    return next->As<SCLoopJumpBlock>();
  }

  u32 CountBreakBlocks() const {
    u32 breaks = 0;
    for (const SCBlock* const block : p.unit.Blocks()) breaks += block->IsBreak();
    return breaks;
  }

  Program p;
  SCLoopHeaderBlock* loop = nullptr;
  SCIfHeaderBlock* header = nullptr;
  SCIfFooterBlock* footer = nullptr;
};

void Break(SCIlTranslationContext& build) { build.BreakLoop(); }
void Continue(SCIlTranslationContext& build) { build.ContinueLoop(); }

// The arm runs into the footer, and a copy of the break, one if further out, stands behind it; the loop counts one
// break fewer, and no flag is made.
TEST(LoopJumps, ABreakOfADeadEndIfGoesBehindItsFooter) {
  DeadEndIf program(Break);
  SCBlock* const arm = program.header->thenBlock;
  SCBlock* const elseTail = program.footer->preds.front();
  const SCLoopJumpBlock* const jump = program.JumpEndingArm(arm);
  ASSERT_TRUE(jump && jump->IsBreak());
  ASSERT_EQ(program.loop->pendingBreaks.size(), 1u);
  const i32 breaks = program.loop->breakCount;
  const i32 openIfs = jump->openIfCount;

  ASSERT_EQ(program.p.compiler->Try([&] { StructureLoopBreaks(program.p.unit); }), SCError::None)
      << program.p.compiler->LastFailure();
  EXPECT_TRUE(jump->IsRemoved());
  EXPECT_EQ(program.loop->breakCount, breaks - 1);
  EXPECT_TRUE(program.loop->pendingBreaks.empty());
  ASSERT_EQ(program.footer->preds.size(), 2u) << PrintUnit(program.p.unit);
  EXPECT_EQ(program.footer->preds[0], arm);
  EXPECT_EQ(program.footer->preds[1], elseTail);
  const SCLoopJumpBlock* const copy = program.JumpBehindFooter();
  ASSERT_TRUE(copy && copy->IsBreak()) << PrintUnit(program.p.unit);
  EXPECT_EQ(program.CountBreakBlocks(), 1u);
  EXPECT_EQ(copy->header, program.loop);
  EXPECT_EQ(copy->openIfCount, openIfs - 1);
  EXPECT_EQ(copy->succs.front(), program.loop->postLoopFooter);
  EXPECT_EQ(program.p.Count(IfTest), 1u) << PrintUnit(program.p.unit);
}

// Both arms break: the first hoisted joins its arm to the footer, with no copy; the second goes behind the footer for
// both, and the loop is left by one break.
TEST(LoopJumps, TheBreaksOfBothArmsOfADeadEndIfBecomeOneBehindItsFooter) {
  DeadEndIf program(Break);
  SCBlock* const thenArm = program.header->thenBlock;
  SCBlock* const elseArm = program.footer->preds.front();
  AppendBreak(elseArm, program.loop);
  program.loop->pendingBreaks.push_back(program.JumpEndingArm(elseArm));
  ASSERT_TRUE(program.footer->preds.empty());
  ASSERT_EQ(program.loop->breakCount, 2);

  ASSERT_EQ(program.p.compiler->Try([&] { StructureLoopBreaks(program.p.unit); }), SCError::None)
      << program.p.compiler->LastFailure();
  EXPECT_EQ(program.loop->breakCount, 1);
  ASSERT_EQ(program.footer->preds.size(), 2u) << PrintUnit(program.p.unit);
  EXPECT_EQ(program.footer->preds[0], thenArm);
  EXPECT_EQ(program.footer->preds[1], elseArm);
  const SCLoopJumpBlock* const copy = program.JumpBehindFooter();
  ASSERT_TRUE(copy && copy->IsBreak()) << PrintUnit(program.p.unit);
  EXPECT_EQ(program.CountBreakBlocks(), 1u) << PrintUnit(program.p.unit);
}

// The continue's edges become the footer's, each in the continue's place, and no flag is made.
TEST(LoopJumps, AContinueOfADeadEndIfLeavesThroughItsFooter) {
  DeadEndIf program(Continue);
  SCBlock* const arm = program.header->thenBlock;
  SCLoopJumpBlock* const jump = program.JumpEndingArm(arm);
  ASSERT_TRUE(jump && jump->IsContinue());
  SCBlock* const target = jump->succs.front();
  const i32 place = target->FindPredIndex(jump);
  const i32 continues = program.loop->continueCount;

  ASSERT_EQ(program.p.compiler->Try([&] { StructureLoopContinues(program.p.unit); }), SCError::None)
      << program.p.compiler->LastFailure();
  EXPECT_TRUE(jump->IsRemoved());
  EXPECT_EQ(program.loop->continueCount, continues - 1);
  EXPECT_EQ(target->FindPredIndex(program.footer), place) << PrintUnit(program.p.unit);
  EXPECT_EQ(program.footer->succs.size(), 1u);
  EXPECT_EQ(arm->succs.size(), 1u);
  EXPECT_EQ(arm->succs.front(), program.footer);
  EXPECT_EQ(program.p.Count(IfTest), 1u) << PrintUnit(program.p.unit);
}

// A loop over r1 whose if on r0 has a break for one whole arm, with no block between the if and the break, and r2 =
// r1 * r0 in the other; the break is one of those that become flags.
struct WholeArmBreak {
  explicit WholeArmBreak(bool inElse) {
    p.compiler->Options().Set(Option::StructureLoopBreaks);
    SCIlSymbol* const x = p.Input(0);
    p.Input(1);
    loop = p.build.OpenLoop();
    p.Emit(IAdd, p.R(1), {p.R(1), x});
    header = p.If(x);
    Arm(!inElse, x);
    p.build.OpenElse();
    Arm(inElse, x);
    p.build.CloseIf();
    p.build.CloseLoop();
    p.Output(p.R(1));
    p.EndMain();
    SCBlock*& arm = inElse ? header->elseBlock : header->thenBlock;
    SCBlock* const empty = arm;
    jump = empty->succs.front()->As<SCLoopJumpBlock>();
    empty->RetargetEdge(header, jump);
    empty->Unlink();
    arm = jump;
    loop->hasDirectBreak = true;
  }

  void Arm(bool breaks, SCIlSymbol* x) {
    if (breaks) {
      p.build.BreakLoop();
    } else {
      p.Emit(IMul, p.R(2), {p.R(1), x});
    }
  }

  Program p;
  SCLoopHeaderBlock* loop = nullptr;
  SCIfHeaderBlock* header = nullptr;
  SCLoopJumpBlock* jump = nullptr;
};

// The value that a move of a literal into x of a temporary sets in the block, the flag of a jump; nothing if none does.
std::optional<LiteralComponent> FlagSetIn(const SCBlock* block) {
  for (const SCInst* const inst : block->Insts()) {
    if (!inst->IsLive() || !inst->Is(Mov) || inst->DstType() != RegType::Temp || inst->mask != kChannelsX) continue;
    const SCIlSource src = SourceOf(inst, 1);
    const SCInst* const def = src.symbol ? src.symbol->GetFirstDef() : nullptr;
    if (def && def->IsLiteral()) return def->Literal().components[src.swizzle[kX]];
  }
  return std::nullopt;
}

// The break's arm becomes a block of its own, in the break's place, that sets the flag to 1.0: the if itself sets
// none, so that the other arm does not leave the loop too.
TEST(LoopJumps, ABreakThatIsAWholeArmSetsItsFlagInABlockOfItsOwn) {
  for (const bool inElse : {false, true}) {
    SCOPED_TRACE(inElse ? "else" : "then");
    WholeArmBreak program(inElse);
    ASSERT_EQ(program.jump->preds.front(), program.header);
    ASSERT_EQ(program.p.compiler->Try([&] { StructureLoopBreaks(program.p.unit); }), SCError::None)
        << program.p.compiler->LastFailure();
    EXPECT_TRUE(program.jump->IsRemoved());
    EXPECT_EQ(FlagSetIn(program.header), std::nullopt) << PrintUnit(program.p.unit);
    SCBlock* const arm = inElse ? program.header->elseBlock : program.header->thenBlock;
    ASSERT_FALSE(arm->IsRemoved());
    EXPECT_TRUE(arm->IsSimple());
    EXPECT_EQ(arm->preds.front(), program.header);
    EXPECT_EQ(FlagSetIn(arm), std::optional(FloatLiteral(1.0f))) << PrintUnit(program.p.unit);
    EXPECT_EQ(program.header->succs[inElse ? 1 : 0], arm);
    EXPECT_EQ(arm->succs.front(), program.header->footer);
    EXPECT_EQ(program.header->footer->preds[inElse ? 1 : 0], arm) << PrintUnit(program.p.unit);
  }
}

}  // namespace
}  // namespace qor::sc
