// Tests of compare results become the compares, in an if's condition.
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class ConditionCodeRewriteTest : public GroupedFixture {
 protected:
  SCInst* Test(SCInst* value, Condition condition) {
    SCInst* const test = Add(IfTest, {value});
    test->Branch().condition = condition;
    return test;
  }
};

TEST_F(ConditionCodeRewriteTest, TestsOfCompareResultsBecomeTheCompares) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  struct Case {
    IrOp compare;
    Condition test;
    Condition expected;  // None: left alone.
  };
  const Case cases[] = {
      {FSetEq, Condition::FEq, Condition::FNe},   // a == b is false
      {FSetGt, Condition::FNe, Condition::FGt},   // a > b is true
      {FSetGt, Condition::FEq, Condition::None},  // not (a > b) is no order when a is NaN
      // a != b gives 0.0 for a NaN, where the not-equal condition holds and the equal one fails.
      {FSetNe, Condition::FNe, Condition::None},
      {FSetNe, Condition::FEq, Condition::None},
      {IGt, Condition::NonZero, Condition::IGt},
      {IEq, Condition::NonZero, Condition::IEq},
      {UGt, Condition::NonZero, Condition::None},
  };
  std::vector<SCInst*> tests;
  for (const Case& c : cases) tests.push_back(Test(Add(c.compare, {a, b}), c.test));
  ASSERT_EQ(compiler->Try([&] {
    for (SCInst* const test : tests) SimplifyUse(*compiler, test, nullptr, 0);
  }),
            SCError::None);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (cases[i].expected == Condition::None) {
      EXPECT_TRUE(tests[i]->Is(IfTest));
      continue;
    }
    ASSERT_TRUE(tests[i]->Is(IfCompare));
    EXPECT_EQ(tests[i]->GetCompareCondition(), cases[i].expected);
    EXPECT_EQ(tests[i]->GetSrcDef(1), a);
    EXPECT_EQ(tests[i]->GetSrcDef(2), b);
  }
}

// cmp(select(t, k2, k3), 0.0, greater) decides as t >= 0 when k2 passes; when only k3 passes, t < 0 would fail for a
// NaN t, which selects k3, so that fold waits for floats that may be refactored.
TEST_F(ConditionCodeRewriteTest, ComparesOfASelectOfLiteralsCompareItsCondition) {
  SCInst* const t = Input(0);
  const auto compareOfSelect = [&](float k2, float k3) {
    SCInst* const select = Add(FSelectGe, {t});
    WithLiteral(WithLiteral(select, 2, FloatLiteral(k2)), 3, FloatLiteral(k3));
    SCInst* const compare = WithLiteral(Add(IfCompare, {select}), 2, FloatLiteral(0.0f));
    compare->Branch().condition = Condition::FGt;
    return compare;
  };
  SCInst* const passesOnTrue = compareOfSelect(1.0f, -1.0f);
  SCInst* const passesOnFalse = compareOfSelect(-1.0f, 1.0f);
  SCInst* const passesAlways = compareOfSelect(1.0f, 2.0f);
  const auto fold = [&](SCInst* compare) {
    bool folded = false;
    EXPECT_EQ(compiler->Try([&] { folded = FoldCompareOfSelect(*compiler, compare); }), SCError::None);
    return folded;
  };
  EXPECT_TRUE(fold(passesOnTrue));
  EXPECT_EQ(passesOnTrue->GetSrcDef(1), t);
  EXPECT_EQ(passesOnTrue->GetCompareCondition(), Condition::FGe);
  EXPECT_TRUE(fold(passesAlways));
  EXPECT_NE(passesAlways->GetSrcDef(1), t);  // A literal, whatever t.
  EXPECT_FALSE(fold(passesOnFalse));
  EXPECT_TRUE(passesOnFalse->GetSrcDef(1)->Is(FSelectGe));
  compiler->Options().Set(Option::NonIeeeMath);
  EXPECT_TRUE(fold(passesOnFalse));
  EXPECT_EQ(passesOnFalse->GetSrcDef(1), t);
  EXPECT_EQ(passesOnFalse->GetCompareCondition(), Condition::FLt);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::CompareOfSelect), 3u);
  EXPECT_EQ(VerifyUnit(unit), "");
}

}  // namespace
}  // namespace qor::sc
