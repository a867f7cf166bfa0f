// Equal adds and multiplies merge into one, and an instruction rises to just below the latest of its sources.
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"
#include "tests/compiler/middle/program_fixture.h"
#include "tests/compiler/middle/program_runs.h"

namespace qor::sc {
namespace {

// Small units are built by hand, one rewrite is run on them, and the shape it leaves is checked:
// which instruction is live, where it stands and who reads it. Where a test also compares results,
// it takes them before the rewrite, because the unit is changed in place and nothing of the old
// form remains to run. The helpers stretch the fixture's single body into two blocks, so that a
// rise across a block boundary can be seen. The last test needs a real if and a phi, so it goes
// through the middle end instead of this fixture.
class SharedComputations : public GroupedFixture {
 protected:
  // body -> next -> exit, with next dominated by body.
  SCBlock* AddFollowingBlock() {
    // The dominator links are set by hand to match the new edges, and the analyses are invalidated
    // afterwards because the control flow they describe has changed. Call this once per unit: it
    // removes the edge from body to the exit.
    SCBlock* const next = AddBlock();
    body->RemoveEdge(unit.Exit());
    body->AddEdge(next);
    next->AddEdge(unit.Exit());
    body->idom = unit.Entry();
    next->idom = body;
    unit.Exit()->idom = next;
    unit.InvalidateAnalyses();
    return next;
  }

  // The block passed here decides where the instruction ends up, at the end of that block, so the
  // order of calls is the order of the instructions.
  SCInst* AddTo(SCBlock* block, IrOp op, std::initializer_list<SCInst*> srcs) {
    SCInst* const inst = Add(op, srcs);
    block->AppendInst(inst);
    return inst;
  }

  SCInst* ExportIn(SCBlock* block, SCInst* value) {
    SCInst* const write = Export(value);
    block->AppendInst(write);
    return write;
  }

  void ExpectWellFormed() { EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit); }
};

TEST_F(SharedComputations, AnAddOfTheSameTwoValuesIsMergedIntoTheFirst) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const first = Add(IrOp::FAdd, {a, b});
  // The operands are swapped, so the merge has to treat a + b and b + a as equal.
  SCInst* const second = Add(IrOp::FAdd, {b, a});
  // Set only on the one that goes away, so finding it on the first afterwards shows that the merge
  // carries it over.
  second->Set(InstFlag::Needed);
  Export(first);
  Export(second);
  Export(a);
  Export(b);
  const std::vector<u32> expected = Results();
  MergeDuplicatePairs(first, unit);
  ExpectWellFormed();
  EXPECT_FALSE(second->IsLive());
  EXPECT_EQ(first->GetUseCount(), 2u);
  EXPECT_TRUE(first->Has(InstFlag::Needed));
  // Three uses before the merge, by both adds and the export; the second add's use must go with
  // it.
  EXPECT_EQ(a->GetUseCount(), 2u);
  EXPECT_EQ(Results(), expected);
}

TEST_F(SharedComputations, ComputationsThatDifferAreNotMerged) {
  const auto wider = [](SCInst* other) { other->mask = ChannelMask::Of(kX, kY, kZ); };
  const auto clamped = [](SCInst* other) { other->Set(InstFlag::Clamp); };
  const auto scaled = [](SCInst* other) { other->outputScale = 1; };
  const auto negated = [](SCInst* other) { other->Operand(1).neg = true; };
  const auto swizzled = [](SCInst* other) { other->SetSwizzle(2, kXXXX); };
  // The unary plus turns each lambda into a plain function pointer, giving the list one element
  // type. Each round starts from an identical pair and changes one property of the second, so that
  // property alone must prevent the merge.
  for (void (*change)(SCInst*) : {+wider, +clamped, +scaled, +negated, +swizzled}) {
    SCInst* const a = Input(0);
    SCInst* const b = Input(1);
    SCInst* const kept = Add(IrOp::FMulLegacy, {a, b});
    kept->mask = ChannelMask::Of(kX, kY);
    SCInst* const other = Add(IrOp::FMulLegacy, {a, b});
    other->mask = ChannelMask::Of(kX, kY);
    change(other);
    Export(a);
    Export(b);
    // Called on the pair directly, so the refusal comes from the comparison itself and not from a
    // search that failed to offer the pair.
    MergeSameComputation(kept, other, unit);
    EXPECT_TRUE(other->IsLive()) << PrintInst(other);
  }
}

TEST_F(SharedComputations, AComputationRisesBelowItsLatestSource) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const unrelated = Add(IrOp::FAdd, {a, a});
  SCInst* const sum = Add(IrOp::FAdd, {a, b});
  Export(unrelated);
  Export(sum);
  const std::vector<u32> expected = Results();
  HoistToEarliestPoint(sum, unit);
  // The order goes from a, b, unrelated, sum to a, b, sum, unrelated.
  EXPECT_EQ(sum->Prev(), b);
  // In place now: its source stands right before it.
  HoistToEarliestPoint(sum, unit);
  EXPECT_EQ(sum->Prev(), b);
  ExpectWellFormed();
  EXPECT_EQ(Results(), expected);
}

TEST_F(SharedComputations, AComputationRisesIntoTheBlockOfItsSources) {
  SCBlock* const next = AddFollowingBlock();
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const later = AddTo(next, IrOp::FAdd, {a, a});
  SCInst* const sum = AddTo(next, IrOp::FMulLegacy, {a, b});
  ExportIn(next, later);
  ExportIn(next, sum);
  const std::vector<u32> expected = Results();
  HoistToEarliestPoint(sum, unit);
  EXPECT_EQ(sum->Block(), body);
  EXPECT_EQ(sum->Prev(), b);
  // Across blocks the order follows from body coming before next; the last check shows that it is
  // strict, as no instruction precedes itself.
  EXPECT_TRUE(InstPrecedes(sum, later, unit));
  EXPECT_FALSE(InstPrecedes(later, sum, unit));
  EXPECT_FALSE(InstPrecedes(sum, sum, unit));
  ExpectWellFormed();
  EXPECT_EQ(Results(), expected);
}

// Risen below its latest source, an instruction with no place in the source is reported where that source is; one
// with a place keeps it.
TEST_F(SharedComputations, ARisenComputationTakesThePositionOfWhatItFollows) {
  SCBlock* const next = AddFollowingBlock();
  for (const bool placed : {false, true}) {
    // Fresh inputs each round, so the sum of the second round rises to its own b and not to the
    // one used before.
    SCInst* const a = Input(0);
    SCInst* const b = Input(1);
    b->position = {.line = 7, .column = 3};
    SCInst* const sum = AddTo(next, IrOp::FMulLegacy, {a, b});
    if (placed) sum->position = {.line = 12, .column = 1};
    ExportIn(next, sum);
    HoistToEarliestPoint(sum, unit);
    ASSERT_EQ(sum->Prev(), b);
    EXPECT_EQ(sum->position.line, placed ? 12 : 7);
    EXPECT_EQ(sum->position.column, placed ? 1u : 3u);
  }
}

TEST_F(SharedComputations, ALaterEqualComputationIsMergedIntoAnEarlierOne) {
  SCBlock* const next = AddFollowingBlock();
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const kept = AddTo(next, IrOp::FAdd, {a, b});
  SCInst* const other = AddTo(next, IrOp::FAdd, {a, b});
  // Both sums are read, so the reader of the merged one must be moved to the one kept.
  ExportIn(next, kept);
  ExportIn(next, other);
  ExportIn(next, a);
  ExportIn(next, b);
  const std::vector<u32> expected = Results();
  MergeDuplicatePairs(kept, unit);
  EXPECT_FALSE(other->IsLive());
  // Merged, it rises to where its sources are.
  EXPECT_EQ(kept->Block(), body);
  ExpectWellFormed();
  EXPECT_EQ(Results(), expected);
}

// if (c) r = a + b; else r = a + b; out = r: the sums become one above the if, and the phi that chose between them is
// passed by: the output reads the sum, and the phi stays, read by nothing.
TEST(SharedComputationsAcrossIfs, AreReadPastThePhiThatJoinedThem) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1), *const c = p.Input(2);
  p.If(c);
  p.Emit(IrOp::IAdd, p.R(5), {a, b});
  p.build.OpenElse();
  p.Emit(IrOp::IAdd, p.R(5), {a, b});
  p.build.CloseIf();
  p.Output(p.R(5));
  ASSERT_TRUE(p.RunMiddleEnd());
  std::vector<SCInst*> sums, phis;
  for (SCBlock* const block : p.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::IAdd)) sums.push_back(inst);
      if (inst->IsPhi()) phis.push_back(inst);
    }
  }
  // The counts are asserted before the lists are indexed below.
  ASSERT_EQ(sums.size(), 2u);
  ASSERT_EQ(phis.size(), 1u);
  // The merge has to find the readers of the sums and of the phi, so the user lists must be kept
  // from here on.
  KeepUserLists(p.unit);
  EXPECT_TRUE(KeepsResults(p.unit, [&] {
    // Neither branch dominates the other, so merging in place would leave one path without the
    // sum; the kept one has to move above the if.
    ASSERT_EQ(p.compiler->Try([&] { MergeSameComputation(sums[0], sums[1], p.unit); }), SCError::None)
        << p.compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(p.unit), "");
  }));
  EXPECT_FALSE(sums[1]->IsLive()) << PrintUnit(p.unit);
  EXPECT_TRUE(sums[0]->Dominates(phis[0]));
  EXPECT_TRUE(phis[0]->users.empty()) << PrintUnit(p.unit);
  EXPECT_EQ(p.Count(IrOp::IAdd), 1u);
}

}  // namespace
}  // namespace qor::sc
