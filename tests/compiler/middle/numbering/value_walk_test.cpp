// Values numbered component by component: equal values merge, also those that only an optimistic look at a loop
// shows equal, and a branch whose test is known leaves its other side unreachable.
#include "compiler/middle/numbering/scc_numbering.h"
#include "tests/compiler/middle/random_program.h"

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

// Two counters that start alike and step alike are one, but only if the loop's phis are taken to be equal before
// their back edges are known.
TEST(ValueWalk, MergesCountersThatOnlyTheOptimisticRoundsFind) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.Emit(Mov, {p.R(1), kChannelsX}, {IntLiteral(3)});
  p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(3)});
  p.build.OpenLoop();
  p.Emit(ISub, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(1)});
  p.Emit(ISub, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, IntLiteral(1)});
  p.If({p.R(1), kXXXX}, Condition::Zero);
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Emit(IAdd, {p.R(3), kChannelsX}, {{p.R(2), kXXXX}, {a, kXXXX}});
  p.Output({p.R(3), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(ISub), 2u);
  WalkResult result;
  EXPECT_TRUE(WalkKeepingResults(p, {}, result));
  EXPECT_EQ(p.Count(ISub), 1u) << PrintUnit(p.unit);
  EXPECT_GE(result.merged, 2u);
}

// Counters that step differently stay apart, however alike they start.
TEST(ValueWalk, KeepsCountersThatStepDifferently) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.Emit(Mov, {p.R(1), kChannelsX}, {IntLiteral(3)});
  p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(3)});
  p.build.OpenLoop();
  p.Emit(ISub, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(1)});
  p.Emit(ISub, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, IntLiteral(2)});
  p.If({p.R(1), kXXXX}, Condition::Zero);
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Emit(IAdd, {p.R(3), kChannelsX}, {{p.R(2), kXXXX}, {a, kXXXX}});
  p.Output({p.R(3), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  WalkResult result;
  EXPECT_TRUE(WalkKeepingResults(p, {}, result));
  EXPECT_EQ(p.Count(ISub), 2u) << PrintUnit(p.unit);
}

TEST(ValueWalk, KeepsTheResultsOfRandomPrograms) {
  for (const SCMiddleWalkPass::Modes modes :
       {SCMiddleWalkPass::Modes{}, SCMiddleWalkPass::Modes{.unreachable = true}}) {
    u32 merged = 0;
    ExpectChangeKeepsRandomPrograms(300, [&](SCShaderUnit& unit) {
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

}  // namespace
}  // namespace qor::sc
