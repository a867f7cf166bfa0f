// Ifs whose sides may both run become straight-line code with selects, and compute what they did.
#include "compiler/middle/blocks/if_flattening.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

// Sides of simple blocks that compute values and do nothing else.
bool SidesOnlyCompute(const SCIfHeaderBlock& header) {
  for (const SCBlock* block = header.Next(); block != header.footer; block = block->Next()) {
    if (!block->IsSimple()) return false;
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Has(InstFlag::Root) || inst->Has(OpTrait::MemAccess) || inst->IsOutputWrite()) return false;
    }
  }
  return true;
}

bool AcceptsNone(const SCIfHeaderBlock& /*header*/) { return false; }

testing::AssertionResult Flattens(Program& program, SCIfFlatteningCheck accepts = SidesOnlyCompute) {
  return KeepsResults(
      program.unit,
      [&] {
        ASSERT_EQ(program.compiler->Try([&] { ConvertIfsToSelects(program.unit, accepts); }), SCError::None);
        ASSERT_EQ(VerifyUnit(program.unit), "");
      },
      64);
}

TEST(ConvertIfsToSelects, KeepsTheResultsOfRandomPrograms) {
  u32 converted = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    const u32 ifs = CountIfs(program.unit);
    ASSERT_TRUE(Flattens(program)) << "seed " << seed;
    converted += ifs - CountIfs(program.unit);
  }
  EXPECT_GT(converted, 0u);
}

// r3 = r2 <test> ? r0 + 1 : r1 ^ r0.
// An if that compares `a` with `b`, with the arms of the choice.
void WriteCompareChoice(Program& program, Condition condition, const SCIlSource& a, const SCIlSource& b) {
  SCInst* const test = SCCreateInst(program.unit, IrOp::IfCompare);
  a.BindTo(test, 1);
  b.BindTo(test, 2);
  test->numSrcs = 2;
  test->Branch().condition = condition;
  program.build.OpenIf(test);
  program.WriteChoiceArms();
}

struct Choice {
  explicit Choice(Condition condition = Condition::NonZero) { program.WriteChoice(condition); }

  Program program{SCStage::Compute, 14};
};

// A select chooses by a value's being zero, by its sign, or by a compare that it reads; every test that one of these
// decides as the branch did becomes selects. The integer relations and the float relations of two values keep their
// compare, which a subtraction could not stand for.
TEST(ConvertIfsToSelects, EveryTestThatASelectDecidesAlikeIsConverted) {
  using enum Condition;
  const std::pair<Condition, bool> tests[] = {{FEq, true}, {FNe, true}, {Zero, true}, {NonZero, true},
                                              {IEq, true}, {INe, true}, {FGt, false}, {IGt, false}};
  for (const auto& [condition, converts] : tests) {
    Choice choice(condition);
    ASSERT_TRUE(choice.program.RunMiddleEnd());
    ASSERT_EQ(CountIfs(choice.program.unit), 1u);
    ASSERT_TRUE(Flattens(choice.program)) << u32(condition);
    EXPECT_EQ(CountIfs(choice.program.unit), converts ? 0u : 1u) << u32(condition);
  }
}

TEST(ConvertIfsToSelects, ComparesOfTwoValuesKeepTheirCompare) {
  using enum Condition;
  for (const Condition condition : {FEq, FNe, FGt, FLe, IGt, ILt, UGe, ULt, INe}) {
    Program program(SCStage::Compute, 14);
    for (const i32 number : {0, 1, 2}) program.Input(number);
    WriteCompareChoice(program, condition, SCIlSource(program.R(2)).Channel(kX), SCIlSource(program.R(1)).Channel(kY));
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_EQ(CountIfs(program.unit), 1u) << PrintUnit(program.unit);
    ASSERT_TRUE(Flattens(program)) << u32(condition);
    EXPECT_EQ(CountIfs(program.unit), 0u) << u32(condition);
    EXPECT_EQ(program.Count(IrOp::ISub) + program.Count(IrOp::FAdd), 0u) << PrintUnit(program.unit);
  }
}

// A compare with zero selects on the other value by its sign; where floats must be exact, only if a NaN goes the
// same way.
TEST(ConvertIfsToSelects, ACompareWithZeroSelectsOnTheOtherValue) {
  using enum Condition;
  const std::pair<Condition, bool> cases[] = {{FEq, true}, {FNe, true},  {FGe, true},
                                              {FLe, true}, {FGt, false}, {FLt, false}};
  for (const auto& [condition, converts] : cases) {
    for (const bool zeroFirst : {false, true}) {
      Program program(SCStage::Compute, 14);
      for (const i32 number : {0, 1, 2}) program.Input(number);
      const SCIlSource value = SCIlSource(program.R(2)).Channel(kX), zero = FloatLiteral(0.0f);
      WriteCompareChoice(program, condition, zeroFirst ? zero : value, zeroFirst ? value : zero);
      ASSERT_TRUE(program.RunMiddleEnd());
      ASSERT_EQ(CountIfs(program.unit), 1u) << PrintUnit(program.unit);
      ASSERT_TRUE(Flattens(program)) << u32(condition) << " zero first " << zeroFirst;
      EXPECT_EQ(CountIfs(program.unit), converts ? 0u : 1u) << u32(condition) << " zero first " << zeroFirst;
    }
  }
}

TEST(ConvertIfsToSelects, NothingIsConvertedAtALimitOfNoneOrWhereTheTargetRefuses) {
  for (const bool limited : {false, true}) {
    Choice choice;
    if (limited) choice.program.compiler->limits.ifConversions = 0;
    ASSERT_TRUE(choice.program.RunMiddleEnd());
    ASSERT_TRUE(Flattens(choice.program, limited ? SidesOnlyCompute : AcceptsNone));
    EXPECT_EQ(CountIfs(choice.program.unit), 1u);
  }
}

}  // namespace
}  // namespace qor::sc
