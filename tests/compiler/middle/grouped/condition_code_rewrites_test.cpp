// Tests of compare results become the compares, in an if's condition.
#include "tests/compiler/middle/grouped/grouped_fixture.h"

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

}  // namespace
}  // namespace qor::sc
