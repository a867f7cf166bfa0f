// Ifs whose arms only choose a value become selects, and compute what they did.
#include "compiler/middle/blocks/if_selects.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

TEST(ConvertDiamondsToSelects, KeepsTheResultsOfRandomPrograms) {
  u32 converted = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    program.compiler->Options().Set(Option::IfConversion);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    // Counted after the middle end, so an if that it removes by itself is not credited to the
    // pass.
    const u32 ifs = CountIfs(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit,
                             [&] {
                               // A failed assertion in here leaves only the lambda: a conversion
                               // that returns an error skips the verifier, and the test fails all
                               // the same.
                               ASSERT_EQ(program.compiler->Try([&] { ConvertDiamondsToSelects(program.unit); }),
                                         SCError::None);
                               ASSERT_EQ(VerifyUnit(program.unit), "");
                             }))
        << "seed " << seed;
    converted += ifs - CountIfs(program.unit);
  }
  // A pass that converts nothing keeps every result too, so at least one if must go over the 300
  // seeds; a single seed may convert none.
  EXPECT_GT(converted, 0u);
}

// r3 = r2 <test> ? r0 : r1, by a branch and then by a select.
TEST(ConvertDiamondsToSelects, AChoiceOfTwoValuesBecomesASelect) {
  // FGt is the case whose if must stay: its count is 1 before and after, where the other three go
  // from 1 to 0.
  const std::pair<Condition, bool> cases[] = {
      {Condition::NonZero, true}, {Condition::Zero, true}, {Condition::FEq, true}, {Condition::FGt, false}};
  for (const auto& [condition, converts] : cases) {
    Program program(SCStage::Compute, 14);
    program.compiler->Options().Set(Option::IfConversion);
    for (const i32 number : {0, 1, 2}) program.Input(number);
    program.If(program.R(2), condition);
    program.Emit(IrOp::Mov, {program.R(3)}, {program.R(0)});
    program.build.OpenElse();
    program.Emit(IrOp::Mov, {program.R(3)}, {program.R(1)});
    program.build.CloseIf();
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd());
    // The if must outlive the middle end, or a count of 0 below would prove nothing about the
    // pass.
    ASSERT_EQ(CountIfs(program.unit), 1u) << PrintUnit(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit, [&] { ConvertDiamondsToSelects(program.unit); }));
    EXPECT_EQ(CountIfs(program.unit), converts ? 0u : 1u) << u32(condition) << "\n" << PrintUnit(program.unit);
  }
}

}  // namespace
}  // namespace qor::sc
