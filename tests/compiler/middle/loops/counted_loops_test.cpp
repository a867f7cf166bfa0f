// Loops whose break tests an induction variable against a constant become loops that repeat a counted number of times.
#include "compiler/middle/loops/counted_loops.h"

#include "compiler/target/target.h"
#include "tests/compiler/ir/unit_fixture.h"
#include "tests/compiler/middle/loops/counted_loop_programs.h"

namespace qor::sc {
namespace {

using enum IrOp;

struct Case {
  const char* what;
  i32 start = 0;
  i32 step = 1;
  u32 limit = 10;
  IrOp compare = IGe;
  bool stepsBeforeTest = false;
  bool worksBeforeTest = false;  // With the step, nothing but the test is left at the end of the body.
  bool breaksOnElse = false;     // The loop goes on while the compare holds.
  u32 channel = kX;
  i32 count = -1;  // Of the repeat loop; -1: not converted.
  // The compare takes the counter converted to float, and this bound in place of `limit`, as its first operand
  // with `boundFirst`.
  std::optional<float> floatBound;
  bool boundFirst = false;
};

// acc = acc * 3 + i on every round, which the order of the rounds shows.
void BuildLoop(Program& p, const Case& c) {
  SCIlSymbol* const input = p.Input(0);
  SCIlSymbol *const i = p.R(1), *const acc = p.R(2), *const done = p.R(3);
  const SCIlSource counter{i, Swizzle::Replicate(c.channel)};
  p.Emit(Mov, {acc, kChannelsX}, {{input, kXXXX}});
  p.Emit(Mov, {i, ChannelSet::Of(c.channel)}, {IntLiteral(u32(c.start))});
  p.build.OpenLoop();
  const auto step = [&] { p.Emit(IAdd, {i, ChannelSet::Of(c.channel)}, {counter, IntLiteral(u32(c.step))}); };
  const auto work = [&] {
    p.Emit(IMul, {acc, kChannelsX}, {{acc, kXXXX}, IntLiteral(3)});
    p.Emit(IAdd, {acc, kChannelsX}, {{acc, kXXXX}, counter});
  };
  if (c.worksBeforeTest) work();
  if (c.stepsBeforeTest || c.worksBeforeTest) step();
  if (c.floatBound) {
    SCIlSymbol* const converted = p.R(4);
    p.Emit(IToF, {converted, kChannelsX}, {counter});
    const SCIlSource bound = FloatLiteral(*c.floatBound);
    const SCIlSource value{converted, kXXXX};
    p.Emit(c.compare, {done, kChannelsX}, {c.boundFirst ? bound : value, c.boundFirst ? value : bound});
  } else {
    p.Emit(c.compare, {done, kChannelsX}, {counter, IntLiteral(c.limit)});
  }
  // The scalar/vector target counts a loop by a masked compare only.
  p.Emit(And, {done, kChannelsX}, {{done, kXXXX}, IntLiteral(1)});
  p.If({done, kXXXX}, c.breaksOnElse ? Condition::Zero : Condition::NonZero);
  p.build.BreakLoop();
  p.build.CloseIf();
  if (!c.worksBeforeTest) work();
  if (!c.stepsBeforeTest && !c.worksBeforeTest) step();
  p.build.CloseLoop();
  p.Output({acc, kXXXX}, kChannelsX);
  p.Output(counter, kChannelsX);
}

const SCLoopHeaderBlock* FirstLoop(const Program& p) {
  for (const SCBlock* const block : p.unit.Blocks()) {
    if (const auto* const loop = block->As<SCLoopHeaderBlock>()) return loop;
  }
  return nullptr;
}

testing::AssertionResult ConvertsKeepingResults(Program& p, u32 expected) {
  u32 converted = 0;
  if (testing::AssertionResult kept =
          KeepsResults(p.unit,
                       [&] {
                         ASSERT_EQ(p.compiler->Try([&] { converted = ConvertCountedLoops(p.unit); }), SCError::None)
                             << p.compiler->LastFailure();
                         ASSERT_EQ(VerifyUnit(p.unit), "");
                       });
      !kept) {
    return kept;
  }
  if (converted != expected) {
    return testing::AssertionFailure() << converted << " converted, not " << expected << "\n" << PrintUnit(p.unit);
  }
  return testing::AssertionSuccess();
}

TEST(MiddleCountedLoops, CountsWhatTheBreakTests) {
  const Case cases[] = {
      {.what = "for (i = 0; i < 10; ++i)", .count = 10},
      {.what = "from 3 by 2", .start = 3, .step = 2, .count = 4},
      {.what = "never", .start = 12, .count = 0},
      {.what = "stepped before the test", .stepsBeforeTest = true, .count = 9},
      {.what = "nothing after the test", .worksBeforeTest = true, .count = 10},
      {.what = "goes on while i > 0",
       .start = 10,
       .step = -1,
       .limit = 0,
       .compare = IGt,
       .breaksOnElse = true,
       .count = 10},
      {.what = "down to 0 unsigned",
       .start = 5,
       .step = -1,
       .limit = 0,
       .compare = UGt,
       .breaksOnElse = true,
       .count = 5},
      {.what = "i != 7", .start = 1, .limit = 7, .compare = IEq, .count = 6},
      {.what = "in channel z", .channel = kZ, .count = 10},
      {.what = "4095 rounds", .limit = 4095, .count = 4095},
      {.what = "4096 rounds", .limit = 4096},
      {.what = "4095 tests passed, and one round more", .limit = 4096, .worksBeforeTest = true, .count = 4096},
      // A bound that is not whole: the counter stops at the whole number above it or below it, as the compare says.
      {.what = "until float(i) >= 10.5", .compare = FGe, .count = 11, .floatBound = 10.5f},
      {.what = "until float(i) > 10.5", .compare = FGt, .count = 11, .floatBound = 10.5f},
      {.what = "until float(i) > -2.5 from -9", .start = -9, .compare = FGt, .count = 7, .floatBound = -2.5f},
      {.what = "until 7.5 >= float(i) from 20",
       .start = 20,
       .step = -1,
       .compare = FGe,
       .count = 13,
       .floatBound = 7.5f,
       .boundFirst = true},
      {.what = "until 7.5 > float(i) from 20",
       .start = 20,
       .step = -1,
       .compare = FGt,
       .count = 13,
       .floatBound = 7.5f,
       .boundFirst = true},
      // Past 2^24 a float skips integers, so that the counter's float reaches the bound before the counter does.
      {.what = "until float(i) >= 16777220 from 16777215",
       .start = 16777215,
       .compare = FGe,
       .floatBound = 16777220.0f},
  };
  for (const Case& c : cases) {
    Program p;
    BuildLoop(p, c);
    ASSERT_TRUE(p.RunMiddleEnd()) << c.what;
    EXPECT_TRUE(ConvertsKeepingResults(p, c.count >= 0)) << c.what;
    const SCLoopHeaderBlock* const loop = FirstLoop(p);
    ASSERT_TRUE(loop) << c.what;
    EXPECT_EQ(loop->isRepeat, c.count >= 0) << c.what;
    if (c.count >= 0) {
      EXPECT_EQ(loop->GetCount(), c.count) << c.what << "\n" << PrintUnit(p.unit);
      EXPECT_EQ(p.Count(IfTest), 0u) << c.what;
    }
  }
}

// The part of the body before the test runs once more, behind the loop; when only the test ends the body, the loop
// makes one round more instead.
TEST(MiddleCountedLoops, CopiesWhatRunsBeforeTheTest) {
  for (const bool worksBeforeTest : {false, true}) {
    Program p;
    BuildLoop(p, {.what = "", .worksBeforeTest = worksBeforeTest});
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_EQ(p.Count(IGe), 1u);
    EXPECT_TRUE(ConvertsKeepingResults(p, 1));
    EXPECT_EQ(p.Count(IGe), worksBeforeTest ? 1u : 2u) << PrintUnit(p.unit);
  }
}

// The values after the loop are those at the counted break; another break would bring others.
TEST(MiddleCountedLoops, LeavesALoopWithAnotherWayOut) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(0)});
  const SCIlSource i = OpenCountedLoop(p, 1, kX, 0, 10);
  p.Emit(IEq, {p.R(3), kChannelsX}, {i, {input, kXXXX}});
  p.If({p.R(3), kXXXX});
  p.build.BreakLoop();
  p.build.CloseIf();
  p.Emit(IAdd, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, i});
  CloseCountedLoop(p, i, 1);
  p.Output({p.R(2), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(ConvertsKeepingResults(p, 0));
}

TEST(MiddleCountedLoops, ReusesTheCountOfAnotherLoop) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  p.Emit(Mov, {p.R(2), kChannelsX}, {{input, kXXXX}});
  for (const i32 counter : {1, 4}) {
    const SCIlSource i = OpenCountedLoop(p, counter, kX, 0, 6);
    p.Emit(Xor, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, i});
    CloseCountedLoop(p, i, 1);
  }
  p.Output({p.R(2), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(ConvertsKeepingResults(p, 2));
  std::vector<const SCInst*> counts;
  for (const SCBlock* const block : p.unit.Blocks()) {
    if (const auto* const loop = block->As<SCLoopHeaderBlock>()) counts.push_back(loop->control->GetSrcDef(1));
  }
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], counts[1]);
}

// Values that the body makes afresh before the test, and that are read after the loop, are made once more by the copy
// behind it. Only when there are many is the loop's size weighed: a long loop of them stays, a short one converts, and
// values that build on their previous round do not count.
TEST(MiddleCountedLoops, WeighsLoopsWithManyValuesMadeBeforeTheTest) {
  struct SizeCase {
    const char* what;
    u32 values;
    u32 rounds;
    bool buildsOnPrevious;
    bool converts;
  };
  const SizeCase cases[] = {
      {"31 fresh values, 100 rounds", 31, 100, false, false},
      {"31 fresh values, 10 rounds", 31, 10, false, true},
      {"30 fresh values, 100 rounds", 30, 100, false, true},
      {"40 values from the round before, 100 rounds", 40, 100, true, true},
  };
  for (const SizeCase& c : cases) {
    Program p;
    SCIlSymbol* const input = p.Input(0);
    SCIlSymbol* const i = p.R(1);
    const SCIlSource counter{i, kXXXX};
    const auto value = [&](u32 k) { return p.R(20 + i32(k)); };
    for (u32 k = 0; k < c.values; ++k) p.Emit(Mov, {value(k), kAllChannels}, {{input, kXXXX}});
    p.Emit(Mov, {i, kChannelsX}, {IntLiteral(0)});
    p.build.OpenLoop();
    for (u32 k = 0; k < c.values; ++k) {
      const SCIlSource factor = c.buildsOnPrevious ? SCIlSource{value(k), Swizzle()} : counter;
      p.Emit(IMul, {value(k), kAllChannels}, {factor, IntLiteral(k + 3)});
      p.Emit(IAdd, {value(k), kAllChannels}, {{value(k), Swizzle()}, counter});
    }
    p.Emit(IGe, {p.R(3), kChannelsX}, {counter, IntLiteral(c.rounds)});
    p.Emit(And, {p.R(3), kChannelsX}, {{p.R(3), kXXXX}, IntLiteral(1)});
    p.If({p.R(3), kXXXX});
    p.build.BreakLoop();
    p.build.CloseIf();
    CloseCountedLoop(p, counter, 1);
    p.Emit(Mov, {p.R(4), kAllChannels}, {IntLiteral(0)});
    for (u32 k = 0; k < c.values; ++k)
      p.Emit(IAdd, {p.R(4), kAllChannels}, {{p.R(4), Swizzle()}, {value(k), Swizzle()}});
    p.Output({p.R(4), Swizzle()}, kAllChannels);
    ASSERT_TRUE(p.RunMiddleEnd()) << c.what;
    EXPECT_TRUE(ConvertsKeepingResults(p, c.converts)) << c.what;
  }
}

// A limit that only the program's constants know needs a count made at run time, which is the limit itself only for a
// counter that starts at 0 and steps by 1; any other counter leaves the loop as it is.
TEST(MiddleCountedLoops, FailsOnALimitKnownAtRunTime) {
  struct RunTimeCase {
    i32 start;
    i32 step;
    SCError result;
  };
  for (const RunTimeCase c :
       {RunTimeCase{0, 1, SCError::Unsupported}, RunTimeCase{1, 1, SCError::None}, RunTimeCase{0, 2, SCError::None}}) {
    Program p;
    SCIlSymbol* const limit = p.build.Symbol(RegType::IntConst, 3);
    p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(0)});
    p.Emit(Mov, {p.R(1), kChannelsX}, {IntLiteral(u32(c.start))});
    p.build.OpenLoop();
    p.Emit(IGe, {p.R(3), kChannelsX}, {{p.R(1), kXXXX}, {limit, kXXXX}});
    p.Emit(And, {p.R(3), kChannelsX}, {{p.R(3), kXXXX}, IntLiteral(1)});
    p.If({p.R(3), kXXXX});
    p.build.BreakLoop();
    p.build.CloseIf();
    p.Emit(IAdd, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, IntLiteral(5)});
    CloseCountedLoop(p, {p.R(1), kXXXX}, c.step);
    p.Output({p.R(2), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    if (c.result == SCError::Unsupported) {
      EXPECT_EQ(p.compiler->Try([&] { ConvertCountedLoops(p.unit); }), c.result) << PrintUnit(p.unit);
    } else {
      EXPECT_TRUE(ConvertsKeepingResults(p, 0)) << "start " << c.start << ", step " << c.step;
    }
  }
}

// The earlier generations take a plain compare, or the counter's add, as a loop's exit test; the scalar/vector
// generations only a masked compare.
template <u32 kGeneration>
class ExitTestClaims : public UnitFixture {
 protected:
  ExitTestClaims() : UnitFixture(SCStage::Compute, kGeneration) { EnterSsaForm(); }

  std::array<bool, 3> Claims() {
    SCInst *const a = AddValue(), *const b = AddValue();
    std::array<bool, 3> claims{};
    u32 k = 0;
    for (SCInst* const tested : {Add(IGe, {a, b}), Add(IAdd, {a, b}), Add(And, {a, b})}) {
      claims[k++] = SCTarget::ClaimCountedLoopExit(*compiler, Add(IfTest, {tested}));
    }
    return claims;
  }
};
using EarlierExitTestClaims = ExitTestClaims<5>;
using ScalarVectorExitTestClaims = ExitTestClaims<14>;

TEST_F(EarlierExitTestClaims, TakeCompareAndAdd) { EXPECT_EQ(Claims(), (std::array{true, true, false})); }
TEST_F(ScalarVectorExitTestClaims, TakeNone) { EXPECT_EQ(Claims(), (std::array{false, false, false})); }

TEST(MiddleCountedLoops, KeepTheResultsOfRandomCountedLoops) {
  u32 converted = 0;
  for (u32 seed = 0; seed < 200; ++seed) {
    Program p;
    RandomCountedLoops(p, seed).Run();
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_TRUE(
        KeepsResults(p.unit,
                     [&] {
                       ASSERT_EQ(p.compiler->Try([&] { converted += ConvertCountedLoops(p.unit); }), SCError::None)
                           << p.compiler->LastFailure();
                       ASSERT_EQ(VerifyUnit(p.unit), "");
                     }))
        << "seed " << seed;
  }
  EXPECT_GT(converted, 100u);
}

TEST(MiddleCountedLoops, KeepTheResultsOfRandomPrograms) {
  ExpectChangeKeepsRandomPrograms(100, [](SCShaderUnit& unit) {
    ASSERT_EQ(unit.Compiler().Try([&] { ConvertCountedLoops(unit); }), SCError::None) << unit.Compiler().LastFailure();
  });
}

}  // namespace
}  // namespace qor::sc
