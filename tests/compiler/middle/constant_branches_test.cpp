// Ifs that test a literal lose the side that cannot run, and loops that are always entered lose the way around them.
#include "compiler/middle/blocks/constant_branches.h"
#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/middle/loops/loop_exits.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

u32 CountPostLoopEdges(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) count += block->IsPostLoopFooter() ? u32(block->preds.size()) : 0;
  return count;
}

// After SSA the test reads what the caller put there.
void TestLiteral(SCIfHeaderBlock* header, LiteralComponent value) {
  SCInst* const test = header->condition;
  test->ReleaseSrc(1);
  test->SetSrcLiteral(1, value);
}

testing::AssertionResult Folds(Program& program) {
  return KeepsResults(program.unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { FoldConstantBranches(program.unit); }), SCError::None);
    ASSERT_EQ(VerifyUnit(program.unit), "");
  });
}

// r3 = r2 <test> ? r0 + 1 : r1 ^ r0, with r2 a literal; the arm that stays tells which way the test went.
TEST(FoldConstantBranches, KeepsTheArmThatTheLiteralChooses) {
  struct Case {
    Condition condition;
    LiteralComponent value;
    bool takesThen;
  };
  const Case cases[] = {
      {Condition::NonZero, IntLiteral(0), false},
      {Condition::Zero, IntLiteral(0), true},
      {Condition::INe, IntLiteral(0x80000000), true},
      {Condition::IEq, IntLiteral(7), false},
      // A negative zero equals zero when the test compares floats, and differs from it when it compares bits.
      {Condition::FEq, FloatLiteral(-0.0f), true},
      {Condition::FNe, FloatLiteral(-0.0f), false},
      {Condition::NonZero, FloatLiteral(-0.0f), true},
  };
  for (const Case& each : cases) {
    Program program(SCStage::Compute, 14);
    program.WriteChoice(each.condition);
    ASSERT_TRUE(program.RunMiddleEnd());
    TestLiteral(FirstIf(program.unit), each.value);
    ASSERT_TRUE(Folds(program)) << u32(each.condition);
    EXPECT_EQ(CountIfs(program.unit), 0u) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(IrOp::Phi), 0u);
    EXPECT_EQ(program.Count(IrOp::IAdd), each.takesThen ? 1u : 0u) << u32(each.condition);
    EXPECT_EQ(program.Count(IrOp::Xor), each.takesThen ? 0u : 1u) << u32(each.condition);
  }
}

// The dead arm writes an output: the if stays as it is, phi and all, since one arm's value alone does not reach the
// footer while both edges stand.
TEST(FoldConstantBranches, ADeadSideThatWritesAnOutputStays) {
  Program program(SCStage::Compute, 14);
  for (const i32 number : {0, 1, 2}) program.Input(number);
  program.If(program.R(2), Condition::NonZero);
  program.Emit(IrOp::IAdd, {program.R(3)}, {program.R(0), IntLiteral(1)});
  program.Output(program.R(0));
  program.build.OpenElse();
  program.Emit(IrOp::Xor, {program.R(3)}, {program.R(1), program.R(0)});
  program.build.CloseIf();
  program.Output(program.R(3));
  ASSERT_TRUE(program.RunMiddleEnd());
  TestLiteral(FirstIf(program.unit), IntLiteral(0));
  ASSERT_TRUE(Folds(program));
  EXPECT_EQ(CountIfs(program.unit), 1u);
  EXPECT_EQ(program.Count(IrOp::Export), 2u);
  EXPECT_EQ(program.Count(IrOp::Phi), 1u) << PrintUnit(program.unit);
}

// A loop counts r1 down from 5 and adds it to r0; an arm that is never taken breaks out early, or continues.
TEST(FoldConstantBranches, AJumpOnTheDeadSideLeavesTheLoop) {
  for (const bool breaks : {true, false}) {
    Program program(SCStage::Compute, 14);
    program.Input(0);
    program.Emit(IrOp::Mov, {program.R(1)}, {IntLiteral(5)});
    program.build.OpenLoop();
    program.Emit(IrOp::ISub, {program.R(1), kChannelsX}, {program.R(1), IntLiteral(1)});
    program.Emit(IrOp::IAdd, {program.R(0)}, {program.R(0), program.R(1)});
    program.If(program.R(1), Condition::Zero);
    program.build.BreakLoop();
    program.build.CloseIf();
    program.If(program.R(0), Condition::NonZero);
    if (breaks) {
      program.build.BreakLoop();
    } else {
      program.build.ContinueLoop();
    }
    program.build.CloseIf();
    program.build.CloseLoop();
    program.Output(program.R(0));
    ASSERT_TRUE(program.RunMiddleEnd());
    SCIfHeaderBlock* last = nullptr;
    for (SCBlock* const block : program.unit.Blocks()) {
      if (auto* const header = block->As<SCIfHeaderBlock>()) last = header;
    }
    TestLiteral(last, IntLiteral(0));
    const u32 exits = CountPostLoopEdges(program.unit);
    ASSERT_TRUE(Folds(program));
    EXPECT_EQ(CountIfs(program.unit), 1u) << PrintUnit(program.unit);
    EXPECT_EQ(CountPostLoopEdges(program.unit), breaks ? exits - 1 : exits);
    for (const SCBlock* const block : program.unit.Blocks()) {
      if (const auto* const loop = block->As<SCLoopHeaderBlock>()) {
        EXPECT_EQ(loop->breakCount, 1);
        EXPECT_EQ(loop->continueCount, 0);
      }
    }
  }
}

// A test other than one of equality with zero ends the pass: the ifs around it are not folded either, and one before
// it keeps its phis, whose values of one side alone do not reach the footer while both edges stand.
TEST(FoldConstantBranches, AnOrderedTestEndsThePass) {
  using Order = std::array<Condition, 2>;
  for (const Order order : {Order{Condition::FGt, Condition::NonZero}, Order{Condition::NonZero, Condition::FGt}}) {
    Program program(SCStage::Compute, 14);
    for (const i32 number : {0, 1, 2}) program.Input(number);
    i32 result = 3;
    for (const Condition condition : order) {
      program.If(program.R(2), condition);
      program.Emit(IrOp::IAdd, {program.R(result)}, {program.R(0), IntLiteral(1)});
      program.build.OpenElse();
      program.Emit(IrOp::Xor, {program.R(result)}, {program.R(1), program.R(0)});
      program.build.CloseIf();
      program.Output(program.R(result++));
    }
    ASSERT_TRUE(program.RunMiddleEnd());
    for (SCBlock* const block : program.unit.Blocks()) {
      if (auto* const header = block->As<SCIfHeaderBlock>()) TestLiteral(header, IntLiteral(0));
    }
    ASSERT_EQ(CountIfs(program.unit), 2u) << PrintUnit(program.unit);
    const u32 phis = program.Count(IrOp::Phi);
    ASSERT_TRUE(Folds(program));
    EXPECT_EQ(CountIfs(program.unit), 2u);
    EXPECT_EQ(program.Count(IrOp::Phi), phis) << PrintUnit(program.unit);
  }
}

// Every if outside the loops of a random program tests a literal, 0 and 1 in turn: nested ifs, loops and calls on the
// dead sides.
TEST(FoldConstantBranches, KeepsTheResultsOfRandomPrograms) {
  u32 folded = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    u32 turn = 0;
    for (SCBlock* const block : program.unit.Blocks()) {
      auto* const header = block->As<SCIfHeaderBlock>();
      // In a loop, a literal test could keep the loop from ending.
      if (header && header->nestingLevel == 0 && header->condition && header->condition->Is(IrOp::IfTest)) {
        TestLiteral(header, IntLiteral(turn++ % 2));
      }
    }
    const u32 ifs = CountIfs(program.unit);
    ASSERT_TRUE(Folds(program)) << "seed " << seed;
    folded += ifs - CountIfs(program.unit);
  }
  EXPECT_GT(folded, 0u);
}

// Endless loops are left only through their breaks, so each may be marked as always entered.
u32 MarkEndlessLoops(SCShaderUnit& unit) {
  u32 count = 0;
  for (SCBlock* const block : unit.Blocks()) {
    auto* const loop = block->As<SCLoopHeaderBlock>();
    if (!loop || !loop->isEndless) continue;
    loop->hasLoopKind = true;
    loop->knownDirection = 1;
    ++count;
  }
  return count;
}

TEST(CollapseLoopExitBlocks, KeepsTheResultsOfRandomPrograms) {
  u32 collapsed = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    if (MarkEndlessLoops(program.unit) == 0) continue;
    const u32 edges = CountPostLoopEdges(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit,
                             [&] {
                               CollapseLoopExitBlocks(program.unit);
                               ASSERT_EQ(VerifyUnit(program.unit), "");
                             }))
        << "seed " << seed;
    collapsed += edges - CountPostLoopEdges(program.unit);
  }
  EXPECT_GT(collapsed, 0u);
}

// r1 counts down from 5 in a loop whose break leaves r1; the way around the loop brings the 5, so the exit merges the
// two.
TEST(CollapseLoopExitBlocks, OnlyALoopOfKnownKindLosesItsWayAround) {
  for (const bool marked : {false, true}) {
    Program program(SCStage::Compute, 14);
    program.Emit(IrOp::Mov, {program.R(1)}, {IntLiteral(5)});
    program.build.OpenLoop();
    program.Emit(IrOp::ISub, {program.R(1), kChannelsX}, {program.R(1), IntLiteral(1)});
    program.If(program.R(1), Condition::Zero);
    program.build.BreakLoop();
    program.build.CloseIf();
    program.build.CloseLoop();
    program.Output(program.R(1));
    ASSERT_TRUE(program.RunMiddleEnd());
    if (marked) MarkEndlessLoops(program.unit);
    const u32 edges = CountPostLoopEdges(program.unit);
    const u32 phis = program.Count(IrOp::Phi);
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      CollapseLoopExitBlocks(program.unit);
      ASSERT_EQ(VerifyUnit(program.unit), "");
    }));
    EXPECT_EQ(CountPostLoopEdges(program.unit), marked ? edges - 1 : edges) << PrintUnit(program.unit);
    EXPECT_LE(program.Count(IrOp::Phi), phis);
  }
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// r3 = r2 != 0 ? r0 + 1 : r1 ^ r0, with the if still standing after the middle end.
void BuildIfElse(Program& program) {
  program.WriteChoice(Condition::NonZero);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_TRUE(FirstIf(program.unit)) << PrintUnit(program.unit);
  for (SCBlock* const block : program.unit.Blocks()) block->reachable = true;
}

testing::AssertionResult RemovesUnreachable(Program& program, bool& found) {
  return KeepsResults(program.unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { found = RemoveUnreachableBlocks(program.unit); }), SCError::None);
    ASSERT_EQ(VerifyUnit(program.unit), "");
  });
}

// The side that the value walk left unmarked goes, and with it the if and its test; the block before the if leads
// straight into the side that runs, and the phi that joined the sides keeps the one that is left.
TEST(RemoveUnreachableBlocks, TakesTheIfAwayWithTheSideThatCannotRun) {
  for (const bool thenRuns : {true, false}) {
    Program program(SCStage::Compute, 14);
    ASSERT_NO_FATAL_FAILURE(BuildIfElse(program));
    SCIfHeaderBlock* const header = FirstIf(program.unit);
    TestLiteral(header, IntLiteral(thenRuns ? 1 : 0));
    (thenRuns ? header->elseBlock : header->thenBlock)->reachable = false;
    bool found = false;
    ASSERT_TRUE(RemovesUnreachable(program, found)) << thenRuns;
    EXPECT_TRUE(found);
    EXPECT_EQ(CountIfs(program.unit), 0u) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(IrOp::IfTest), 0u);
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) EXPECT_TRUE(!inst->IsPhi() || inst->numSrcs == 1);
    }
    EXPECT_EQ(program.Count(IrOp::IAdd), thenRuns ? 1u : 0u);
    EXPECT_EQ(program.Count(IrOp::Xor), thenRuns ? 0u : 1u);
  }
}

// With every block marked, nothing changes and nothing is reported.
TEST(RemoveUnreachableBlocks, AUnitThatRunsWholeStaysAsItIs) {
  Program program(SCStage::Compute, 14);
  ASSERT_NO_FATAL_FAILURE(BuildIfElse(program));
  const std::string before = PrintUnit(program.unit);
  bool found = true;
  ASSERT_TRUE(RemovesUnreachable(program, found));
  EXPECT_FALSE(found);
  EXPECT_EQ(PrintUnit(program.unit), before);
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// A loop whose only break lies on a side that cannot run keeps its exit block but counts no breaks.
TEST(RemoveUnreachableBlocks, ALoopThatLosesItsLastBreakCountsNone) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.build.OpenLoop();
  program.Emit(IrOp::IAdd, {program.R(0)}, {program.R(0), IntLiteral(1)});
  program.If(program.R(0), Condition::Zero);
  program.build.BreakLoop();
  program.build.CloseIf();
  program.build.CloseLoop();
  program.Output(program.R(0));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCIfHeaderBlock* const header = FirstIf(program.unit);
  ASSERT_TRUE(header) << PrintUnit(program.unit);
  TestLiteral(header, IntLiteral(1));
  for (SCBlock* const block : program.unit.Blocks()) block->reachable = !block->IsBreak();
  header->thenBlock->reachable = false;
  // What is left runs on and on, so there are no results to compare.
  bool found = false;
  ASSERT_EQ(program.compiler->Try([&] { found = RemoveUnreachableBlocks(program.unit); }), SCError::None);
  ASSERT_EQ(VerifyUnit(program.unit), "");
  EXPECT_TRUE(found);
  EXPECT_EQ(CountIfs(program.unit), 0u) << PrintUnit(program.unit);
  const SCLoopHeaderBlock* loop = nullptr;
  for (const SCBlock* const block : program.unit.Blocks()) {
    EXPECT_FALSE(block->IsBreak());
    if (!loop) loop = block->As<SCLoopHeaderBlock>();
  }
  ASSERT_TRUE(loop) << PrintUnit(program.unit);
  EXPECT_EQ(loop->breakCount, -1);
}

}  // namespace
}  // namespace qor::sc
