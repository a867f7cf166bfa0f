// Two add or multiply trees with two leaves in common are regrouped to share the node of the common pair.
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

// Small whole numbers, which sums and products of a few keep exact in any grouping.
u32 SmallWholeNumber(u32 bits) { return FloatBits(float(i32(bits % 9) - 4)); }

class SharingReassociation : public GroupedFixture {
 protected:
  SharingReassociation() { compiler->Options().Set(Option::NonIeeeMath); }

  // Regroups `inst`'s trees; true when they came to share a node, with the results kept.
  testing::AssertionResult Shares(SCInst* inst) {
    const std::vector<u32> expected = Results(SmallWholeNumber);
    bool shared = false;
    const SCError error = compiler->Try([&] { shared = ReassociateForSharing(inst, unit); });
    if (error != SCError::None) return testing::AssertionFailure() << compiler->LastFailure();
    if (const std::string problem = VerifyUnit(unit); !problem.empty()) {
      return testing::AssertionFailure() << problem << "\n" << PrintUnit(unit);
    }
    if (Results(SmallWholeNumber) != expected)
      return testing::AssertionFailure() << "other results\n" << PrintUnit(unit);
    if (!shared) return testing::AssertionFailure() << "nothing shared in\n" << PrintUnit(unit);
    return testing::AssertionSuccess();
  }
};

// t1 = (a + b) + c and t2 = (a + c) + d become s = a + c, t1 = s + b, t2 = s + d.
TEST_F(SharingReassociation, SumsWithTwoLeavesInCommonShareTheirPair) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  SCInst* const d = Input(3);
  SCInst* const ab = Add(IrOp::FAdd, {a, b});
  SCInst* const t1 = Add(IrOp::FAdd, {ab, c});
  SCInst* const ac = Add(IrOp::FAdd, {a, c});
  SCInst* const t2 = Add(IrOp::FAdd, {ac, d});
  for (SCInst* const value : {t1, t2, a, c}) Export(value);
  EXPECT_TRUE(Shares(t2));
  EXPECT_EQ(t1->GetSrcDef(1), ac);
  EXPECT_EQ(t1->GetSrcDef(2), b);
  EXPECT_EQ(t2->GetSrcDef(1), ac);
  EXPECT_FALSE(ab->IsLive());
  EXPECT_EQ(Count(IrOp::FAdd), 3u);
}

// t1 = ((-a) * c) * b and t2 = (a * b) * d: t1 reads the shared a * b negated.
TEST_F(SharingReassociation, ProductsOfOtherSignsShareThroughANegation) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  SCInst* const d = Input(3);
  SCInst* const ac = Add(IrOp::FMulLegacy, {a, c});
  ac->Operand(1).neg = true;
  SCInst* const t1 = Add(IrOp::FMulLegacy, {ac, b});
  SCInst* const ab = Add(IrOp::FMulLegacy, {a, b});
  SCInst* const t2 = Add(IrOp::FMulLegacy, {ab, d});
  for (SCInst* const value : {t1, t2, a, b}) Export(value);
  EXPECT_TRUE(Shares(t2));
  EXPECT_EQ(t1->GetSrcDef(1), ab);
  EXPECT_TRUE(t1->GetSrcNeg(1));
  EXPECT_EQ(t1->GetSrcDef(2), c);
}

TEST_F(SharingReassociation, TreesThatMeetInNoPairStayAsTheyAre) {
  struct Case {
    const char* name;
    bool negatesA;  // (-a + b) + c against (a + b) + d.
    bool exactFloats;
    bool innerIsScaled;  // The inner node carries an output scale.
  };
  for (const Case& c : {Case{"other signs", true, false, false}, Case{"exact floats", false, true, false},
                        Case{"scaled inner node", false, false, true}}) {
    compiler->Options().Set(Option::NonIeeeMath, !c.exactFloats);
    SCInst* const a = Input(0);
    SCInst* const b = Input(1);
    SCInst* const x = Input(2);
    SCInst* const y = Input(3);
    SCInst* const first = Add(IrOp::FAdd, {a, b});
    first->Operand(1).neg = c.negatesA;
    SCInst* const t1 = Add(IrOp::FAdd, {first, x});
    SCInst* const second = Add(IrOp::FAdd, {a, b});
    if (c.innerIsScaled) second->outputScale = 1;
    SCInst* const t2 = Add(IrOp::FAdd, {second, y});
    for (SCInst* const value : {t1, t2, a, b}) Export(value);
    bool shared = true;
    ASSERT_EQ(compiler->Try([&] { shared = ReassociateForSharing(t2, unit); }), SCError::None);
    EXPECT_FALSE(shared) << c.name << "\n" << PrintUnit(unit);
    EXPECT_EQ(t1->GetSrcDef(1), first) << c.name;
  }
}

}  // namespace
}  // namespace qor::sc
