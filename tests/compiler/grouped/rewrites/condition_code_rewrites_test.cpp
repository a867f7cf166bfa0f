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

  // The compare of an if, in a block of its own after the body.
  SCInst* IfCompareAfterBody(SCInst* a, Swizzle swizzle, Condition condition) {
    if (!ifBlock_) {
      ifBlock_ = AddBlock();
      body->RemoveEdge(unit.Exit());
      body->AddEdge(ifBlock_);
      ifBlock_->AddEdge(unit.Exit());
    }
    SCInst* const compare = SCCreateInst(unit, IfCompare);
    ifBlock_->AppendInst(compare);
    compare->SetSrcDef(1, a);
    compare->SetSwizzle(1, swizzle);
    compare->Branch().condition = condition;
    return compare;
  }

  // The option that lets the compares set predicates is valid for no generation, so the rewrites are asked directly.
  bool MovesToPredicate(SCInst* compare) {
    bool moved = false;
    EXPECT_EQ(compiler->Try([&] { moved = CompareWithZeroToPredicate(compare); }), SCError::None);
    return moved;
  }
  bool SubtractsToPredicate(SCInst* compare) {
    bool subtracted = false;
    EXPECT_EQ(compiler->Try([&] { subtracted = CompareToPredicateViaSub(*compiler, compare); }), SCError::None);
    return subtracted;
  }

  SCBlock* ifBlock_ = nullptr;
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

// cmp(x, 0, greater) of a sum made just before it, and read nowhere else: the sum is negated, by its two sources, and
// sets the predicate by x < 0 itself; the compare asks the same of it. Nothing new is made, which the hook reports as
// no new value.
TEST_F(ConditionCodeRewriteTest, ACompareWithZeroLetsItsProducerSetThePredicate) {
  SCInst* const sum = Add(FAdd, {Input(0), Input(1)});
  SCInst* const compare = WithLiteral(IfCompareAfterBody(sum, kXXXX, Condition::FGt), 2, FloatLiteral(0.0f));
  EXPECT_FALSE(MovesToPredicate(compare));
  EXPECT_EQ(compare->GetSrcDef(1), sum);
  EXPECT_EQ(compare->GetCompareCondition(), Condition::FLt);
  EXPECT_FALSE(compare->GetSrcNeg(1));
  EXPECT_TRUE(sum->GetSrcNeg(1));
  EXPECT_TRUE(sum->GetSrcNeg(2));
  EXPECT_TRUE(sum->Has(InstFlag::OwnCondition));
  EXPECT_EQ(sum->predicateCondition, Condition::FLt);
}

// A value that has other readers, is computed elsewhere or is read from a channel other than x and w reaches the
// predicate through a move at the end of the block before the compare, from x or w; the compare then reads the move.
TEST_F(ConditionCodeRewriteTest, OtherwiseAMoveInTheBlockBeforeSetsThePredicate) {
  struct Case {
    Swizzle read;
    Condition condition;
    Swizzle compareReads;  // Of the move.
    u32 movedChannel;
    bool moveNegates;
    Condition predicate;
  };
  const Case cases[] = {
      {kYYYY, Condition::FEq, kWWWW, kW, false, Condition::FEq},
      {kXXXX, Condition::FLe, kXXXX, kX, true, Condition::FGe},  // x <= 0 is -x >= 0
      {kWWWW, Condition::FGe, kWWWW, kW, false, Condition::FGe},
  };
  for (const Case& c : cases) {
    SCInst* const value = Input(0);
    Export(value);  // A second reader keeps the value as it is.
    SCInst* const compare = WithLiteral(IfCompareAfterBody(value, c.read, c.condition), 2, FloatLiteral(0.0f));
    EXPECT_TRUE(MovesToPredicate(compare));
    SCInst* const move = compare->GetSrcDef(1);
    ASSERT_TRUE(move && move->Is(Mov));
    EXPECT_EQ(move->Block(), body);
    EXPECT_EQ(body->EndMarker()->Prev(), move);
    EXPECT_EQ(move->GetSrcDef(1), value);
    EXPECT_EQ(move->mask.Written(), ChannelSet::Of(c.movedChannel));
    EXPECT_EQ(move->GetSwizzle(1)[c.movedChannel], c.read[kX]);
    EXPECT_EQ(move->GetSrcNeg(1), c.moveNegates);
    EXPECT_TRUE(move->flags.HasAll(InstFlag::OwnCondition | InstFlag::ForwardedProducer));
    EXPECT_EQ(move->predicateCondition, c.predicate);
    EXPECT_EQ(compare->GetSwizzle(1), c.compareReads);
    EXPECT_EQ(compare->GetCompareCondition(), c.predicate);
    EXPECT_FALSE(value->Has(InstFlag::OwnCondition));
  }
  EXPECT_EQ(VerifyUnit(unit), "");
}

// cmp(0, 2) compares 2 with 0 in the mirrored order, and a literal read from y is read from w, where a move can set
// the predicate from it.
TEST_F(ConditionCodeRewriteTest, ACompareOfTwoLiteralsPutsTheZeroSecond) {
  SCInst* const compare = IfCompareAfterBody(nullptr, kXXXX, Condition::FLt);
  compare->SetSrcLiteral(1, FloatLiteral(0.0f));
  compare->SetSrcLiteral(2, FloatLiteral(2.0f));
  compare->SetSwizzle(2, kYYYY);
  EXPECT_TRUE(MovesToPredicate(compare));
  EXPECT_EQ(compare->GetSrcLiteral(2, kChannelsX)->value, FloatBits(0.0f));
  SCInst* const move = compare->GetSrcDef(1);
  ASSERT_TRUE(move && move->Is(Mov));
  EXPECT_EQ(move->GetSwizzle(1)[kW], kW);
  EXPECT_EQ(move->GetSrcLiteral(1, ChannelSet::Of(kW))->value, FloatBits(-2.0f));  // 2 > 0 is -2 < 0
  EXPECT_EQ(compare->GetCompareCondition(), Condition::FLt);
}

// cmp(a, b, less or equal) is cmp(b - a, 0, greater or equal), the difference made in the block before; two equal
// infinities differ by a NaN, so only where floats may be refactored.
TEST_F(ConditionCodeRewriteTest, ACompareOfTwoValuesComparesTheirDifferenceWithZero) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const compare = IfCompareAfterBody(a, kXXXX, Condition::FLe);
  compare->SetSrcDef(2, b);
  compare->SetSwizzle(2, kXXXX);
  EXPECT_FALSE(MovesToPredicate(compare));
  EXPECT_FALSE(SubtractsToPredicate(compare));
  EXPECT_EQ(compare->GetSrcDef(2), b);

  compiler->Options().Set(Option::NonIeeeMath);
  EXPECT_TRUE(SubtractsToPredicate(compare));
  SCInst* const difference = compare->GetSrcDef(1);
  ASSERT_TRUE(difference && difference->Is(FAdd));
  EXPECT_EQ(difference->Block(), body);
  EXPECT_EQ(difference->GetSrcDef(1), a);
  EXPECT_TRUE(difference->GetSrcNeg(1));  // b - a
  EXPECT_EQ(difference->GetSrcDef(2), b);
  EXPECT_FALSE(difference->GetSrcNeg(2));
  EXPECT_EQ(difference->predicateCondition, Condition::FGe);
  EXPECT_TRUE(difference->Has(InstFlag::OwnCondition));
  EXPECT_EQ(compare->GetCompareCondition(), Condition::FGe);
  EXPECT_EQ(compare->GetSrcLiteral(2, kChannelsX)->value, FloatBits(0.0f));
  EXPECT_EQ(VerifyUnit(unit), "");
}

}  // namespace
}  // namespace qor::sc
