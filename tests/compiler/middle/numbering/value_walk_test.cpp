// Values numbered component by component: equal values merge, also those that only an optimistic look at a loop
// shows equal, and a branch whose test is known leaves its other side unreachable.
#include "compiler/middle/numbering/scc_numbering.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

using enum IrOp;

struct WalkResult {
  u32 merged = 0;
  bool sawUnreachable = false;
};

testing::AssertionResult WalkKeepingResults(Program& p, SCMiddleWalkPass::Modes modes, WalkResult& result) {
  return KeepsResults(p.unit, [&] {
    ASSERT_EQ(p.compiler->Try([&] {
      SCMiddleWalkPass walk(p.unit, modes);
      walk.Run();
      result = {walk.MergedInsts(), walk.SawUnreachable()};
    }),
              SCError::None)
        << p.compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(p.unit), "");
  });
}

// Two counters from 3 in one loop, which it leaves when the first, stepping by 1, reaches 0; the program's result
// is the second, stepping by `secondStep`, plus an input.
void BuildTwoCounters(Program& p, i32 secondStep) {
  SCIlSymbol* const a = p.Input(0);
  p.Emit(Mov, {p.R(1), kChannelsX}, {IntLiteral(3)});
  p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(3)});
  p.build.OpenLoop();
  p.Emit(ISub, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(1)});
  p.Emit(ISub, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, IntLiteral(secondStep)});
  p.If({p.R(1), kXXXX}, Condition::Zero);
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Emit(IAdd, {p.R(3), kChannelsX}, {{p.R(2), kXXXX}, {a, kXXXX}});
  p.Output({p.R(3), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
}

// Two counters that start alike and step alike are one, but only if the loop's phis are taken to be equal before
// their back edges are known.
TEST(ValueWalk, MergesCountersThatOnlyTheOptimisticRoundsFind) {
  Program p;
  ASSERT_NO_FATAL_FAILURE(BuildTwoCounters(p, 1));
  ASSERT_EQ(p.Count(ISub), 2u);
  WalkResult result;
  EXPECT_TRUE(WalkKeepingResults(p, {}, result));
  EXPECT_EQ(p.Count(ISub), 1u) << PrintUnit(p.unit);
  EXPECT_GE(result.merged, 2u);
}

// Counters that step differently stay apart, however alike they start.
TEST(ValueWalk, KeepsCountersThatStepDifferently) {
  Program p;
  ASSERT_NO_FATAL_FAILURE(BuildTwoCounters(p, 2));
  WalkResult result;
  EXPECT_TRUE(WalkKeepingResults(p, {}, result));
  EXPECT_EQ(p.Count(ISub), 2u) << PrintUnit(p.unit);
}

// r11 and r12 start as a and b and trade places on every round of a loop of three. Where a = b each is a all along:
// the head's phis take what comes from outside until their back edges are known, and keep it when the back edges
// bring the same, so that the sum behind the loop reads a twice.
TEST(ValueWalk, APhiKeepsTheValueFromOutsideTheLoopWhereItsBackEdgeBringsTheSame) {
  for (const bool areEqual : {true, false}) {
    SCOPED_TRACE(areEqual ? "a = b" : "a, b");
    Program p;
    SCIlSymbol* const a = p.Input(0);
    SCIlSymbol* const b = p.Input(1);
    p.Emit(Mov, p.R(11), {a});
    p.Emit(Mov, p.R(12), {areEqual ? a : b});
    p.Emit(Mov, {p.R(14), kChannelsX}, {IntLiteral(3)});
    p.build.OpenLoop();
    p.Emit(Mov, p.R(13), {p.R(11)});
    p.Emit(Mov, p.R(11), {p.R(12)});
    p.Emit(Mov, p.R(12), {p.R(13)});
    p.Emit(ISub, {p.R(14), kChannelsX}, {{p.R(14), kXXXX}, IntLiteral(1)});
    p.If({p.R(14), kXXXX}, Condition::Zero);
    p.build.BreakLoop();
    p.build.CloseIf();
    p.build.CloseLoop();
    p.Emit(IAdd, p.R(15), {p.R(11), p.R(12)});
    p.Output(p.R(15));
    ASSERT_TRUE(p.RunMiddleEnd());
    WalkResult result;
    EXPECT_TRUE(WalkKeepingResults(p, {}, result));
    const SCInst* const sum = FirstInst(p.unit, IAdd);
    ASSERT_TRUE(sum) << PrintUnit(p.unit);
    const SCInst* const input = FirstInst(p.unit, RegisterInput);
    EXPECT_EQ(sum->GetSrcDef(1) == input && sum->GetSrcDef(2) == input, areEqual) << PrintUnit(p.unit);
  }
}

// r = a; if (a) {} else r = a ^ 1, with the test made to read zeros afterwards. Only the side that the test chooses
// can run. When that is the empty side, the phi behind the if reads a, which dominates it; the xor of the other side
// does not, so when that side runs the phi stays while the blocks are there.
TEST(ValueWalk, FindsTheSideThatAKnownTestLeavesOut) {
  u32 sidesWithXor = 0;
  for (const Condition condition : {Condition::Zero, Condition::NonZero}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    p.Emit(Mov, {p.R(2), kChannelsX}, {{a, kXXXX}});
    p.If({a, kXXXX}, condition);
    p.build.OpenElse();
    p.Emit(Xor, {p.R(2), kChannelsX}, {{a, kXXXX}, IntLiteral(1)});
    p.build.CloseIf();
    p.Output({p.R(2), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const test = FirstInst(p.unit, IfTest);
    ASSERT_TRUE(test);
    SetSrcConstants(test, 1, {.known = test->GetSwizzle(1).UsedPositions()});
    const auto* const header = test->Block()->As<SCIfHeaderBlock>();
    // The middle end may have swapped the sides.
    const bool holds = test->EvaluateCompare(0, 0);
    const SCBlock* const chosen = header->GetSucc(holds ? 0 : 1);
    const SCBlock* const other = header->GetSucc(holds ? 1 : 0);
    const bool choosesXor = chosen->HasBodyInsts();
    sidesWithXor += choosesXor;
    const u32 phis = p.Count(Phi);
    ASSERT_GT(phis, 0u) << PrintUnit(p.unit);

    WalkResult result;
    EXPECT_TRUE(WalkKeepingResults(p, {.unreachable = true}, result));
    EXPECT_TRUE(result.sawUnreachable);
    EXPECT_TRUE(chosen->reachable && !other->reachable) << PrintUnit(p.unit);
    EXPECT_EQ(p.Count(Phi), choosesXor ? phis : phis - 1) << PrintUnit(p.unit);
  }
  EXPECT_EQ(sidesWithXor, 1u);
}

// Without the switch, every block counts as reachable and the phi stays.
TEST(ValueWalk, TracksReachabilityOnlyWhenAsked) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.If({a, kXXXX}, Condition::Zero);
  p.Emit(IAdd, {p.R(2), kChannelsX}, {{a, kXXXX}, IntLiteral(1)});
  p.build.OpenElse();
  p.Emit(Xor, {p.R(2), kChannelsX}, {{a, kXXXX}, IntLiteral(1)});
  p.build.CloseIf();
  p.Output({p.R(2), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  SCInst* const test = FirstInst(p.unit, IfTest);
  ASSERT_TRUE(test);
  SetSrcConstants(test, 1, {.known = test->GetSwizzle(1).UsedPositions()});
  const u32 phis = p.Count(Phi);
  WalkResult result;
  EXPECT_TRUE(WalkKeepingResults(p, {}, result));
  EXPECT_FALSE(result.sawUnreachable);
  EXPECT_EQ(p.Count(Phi), phis);
}

// Against the lasting tables each instruction is simplified where it stands, after its constant indices are folded,
// and each of its channels is numbered, inside a loop too: an addition of a zero that was not known to be one when
// the unit was built, and a select whose condition was not known, become moves, and the constant that a channel
// holds is known by its number.
TEST(ValueWalk, SimplifiesAndNumbersEachChannelAgainstTheLastingTables) {
  for (const bool inLoop : {false, true}) {
    SCOPED_TRACE(inLoop ? "in a loop" : "straight");
    Program p;
    SCIlSymbol* const a = p.Input(0);
    SCIlSymbol* const b = p.Input(1);
    p.Emit(Mov, {p.R(2), kChannelsXY}, {{b, kXXXX}});
    p.Emit(Mov, {p.R(3), kChannelsX}, {IntLiteral(2)});
    if (inLoop) p.build.OpenLoop();
    p.Emit(IAdd, {p.R(2), kChannelsX}, {{a, kXXXX}, {b, kXXXX}});
    p.Emit(Select, {p.R(2), ChannelSet::Of(kY)}, {{b, kYYYY}, {a, kYYYY}, {b, kZZZZ}});
    if (inLoop) {
      p.Emit(ISub, {p.R(3), kChannelsX}, {{p.R(3), kXXXX}, IntLiteral(1)});
      p.If({p.R(3), kXXXX}, Condition::Zero);
      p.build.BreakLoop();
      p.build.CloseIf();
      p.build.CloseLoop();
    }
    p.Output({p.R(2), Swizzle{kX, kY, kX, kY}}, kChannelsXY);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const add = FirstInst(p.unit, IAdd);
    SCInst* const select = FirstInst(p.unit, Select);
    ASSERT_TRUE(add && select) << PrintUnit(p.unit);
    ConstantVector zero;
    for (const u32 position : add->GetSwizzle(2).UsedPositions()) zero.Set(position, 0);
    SetSrcConstants(add, 2, zero);
    ConstantVector five;
    for (const u32 position : select->GetSwizzle(1).UsedPositions()) five.Set(position, 5);
    SetSrcConstants(select, 1, five);
    SCInst* const zeroLiteral = add->GetSrcDef(2);

    WalkResult result;
    ValueNumber zeroNumber = kNoValue;
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] {
        SCMiddleWalkPass walk(p.unit, {});
        walk.Run();
        zeroNumber = walk.ChannelValues().ValuesOf(zeroLiteral).numbers[add->GetSwizzle(2)[kX]];
        ASSERT_TRUE(IsConstant(zeroNumber));
        EXPECT_EQ(walk.ChannelValues().Table().BitsOf(zeroNumber), 0u);
      }),
                SCError::None)
          << p.compiler->LastFailure();
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(p.Count(IAdd), 0u) << PrintUnit(p.unit);
    EXPECT_EQ(p.Count(Select), 0u) << PrintUnit(p.unit);
  }
}

// With the unit's user lists kept, as the optimiser keeps them, too: the simplifiers' changes keep them in step.
TEST(ValueWalk, KeepsTheResultsOfRandomPrograms) {
  for (const bool keepsUses : {false, true}) {
    for (const SCMiddleWalkPass::Modes modes :
         {SCMiddleWalkPass::Modes{}, SCMiddleWalkPass::Modes{.unreachable = true}}) {
      u32 merged = 0;
      ExpectChangeKeepsRandomPrograms(300, [&](SCShaderUnit& unit) {
        if (keepsUses) KeepUserLists(unit);
        ASSERT_EQ(unit.Compiler().Try([&] {
          SCMiddleWalkPass walk(unit, modes);
          walk.Run();
          merged += walk.MergedInsts();
        }),
                  SCError::None)
            << unit.Compiler().LastFailure();
      });
      EXPECT_GT(merged, 0u);
    }
  }
}

}  // namespace
}  // namespace qor::sc
