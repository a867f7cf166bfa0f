// Equal computations merge across the control flow, and what they become moves where it serves them all.
#include "compiler/middle/motion/global_code_motion.h"
#include "compiler/middle/numbering/scc_numbering.h"
#include "tests/compiler/middle/loops/counted_loop_programs.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

using enum IrOp;

testing::AssertionResult MovesKeepingResults(Program& p, u32 expectedMerges) {
  u32 merged = 0;
  if (testing::AssertionResult kept =
          KeepsResults(p.unit,
                       [&] {
                         ASSERT_EQ(p.compiler->Try([&] { merged = RunGlobalCodeMotion(p.unit); }), SCError::None)
                             << p.compiler->LastFailure();
                         ASSERT_EQ(VerifyUnit(p.unit), "");
                       });
      !kept) {
    return kept;
  }
  if (merged != expectedMerges) {
    return testing::AssertionFailure() << merged << " merged, not " << expectedMerges << "\n" << PrintUnit(p.unit);
  }
  return testing::AssertionSuccess();
}

// if (a) out = b - a.y; else out = (b - a.y) ^ a.
void WriteSiblingSubtractions(Program& p) {
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
  p.If(a);
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.Output(p.R(5));
  p.build.OpenElse();
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.Emit(Xor, p.R(6), {p.R(5), a});
  p.Output(p.R(6));
  p.build.CloseIf();
}

// if (a) out = b - a.y; else out = (b - a.y) ^ a; and out = b - a.y after the if: one subtraction, before the if.
TEST(GlobalCodeMotion, MergesSiblingComputationsAboveTheirIf) {
  Program p;
  WriteSiblingSubtractions(p);
  p.Output(p.R(5));
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(ISub), 2u);
  const u32 phis = p.Count(Phi);
  EXPECT_TRUE(MovesKeepingResults(p, 1 + phis));
  EXPECT_EQ(p.Count(ISub), 1u);
  const SCBlock* const placed = FirstInst(p.unit, ISub)->Block();
  EXPECT_TRUE(placed->IsSimple() && placed->succs.size() == 1 && placed->GetSucc(0)->IsIfHeader()) << PrintUnit(p.unit);
}

// if (a) out = b - a.y; else out = (b - a.y) ^ a: each subtraction is read only by what stays in its own arm, the
// output there or the xor that only the output reads, so each stays beside its reader.
TEST(GlobalCodeMotion, LeavesAValueThatOnlyTheFixedInstructionsOfItsBlockRead) {
  Program p;
  WriteSiblingSubtractions(p);
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(ISub), 2u);
  EXPECT_TRUE(MovesKeepingResults(p, 0));
  EXPECT_EQ(p.Count(ISub), 2u);
}

// if (a) r = b - a.y; else r = b - a.y: once the subtractions are one, so is the phi behind the if.
TEST(GlobalCodeMotion, RemovesThePhiOfMergedSides) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
  p.If(a);
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.build.OpenElse();
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.build.CloseIf();
  p.Output(p.R(5));
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(ISub), 2u);
  const u32 phis = p.Count(Phi);
  ASSERT_GT(phis, 0u);
  EXPECT_TRUE(MovesKeepingResults(p, 1 + phis));
  EXPECT_EQ(p.Count(ISub), 1u);
  EXPECT_EQ(p.Count(Phi), 0u) << PrintUnit(p.unit);
}

// The same in the two arms of an if inside a loop goes no higher than the loop lets it: the sources come from the
// loop.
TEST(GlobalCodeMotion, KeepsWhatReadsTheLoopInTheLoop) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.Emit(Mov, {p.R(1), kChannelsX}, {IntLiteral(3)});
  p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(0)});
  p.build.OpenLoop();
  p.Emit(ISub, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(1)});
  p.If({p.R(1), kXXXX}, Condition::Zero);
  p.build.BreakLoop();
  p.build.CloseIf();
  p.If({a, kYYYY});
  p.Emit(IMul, {p.R(3), kChannelsX}, {{p.R(1), kXXXX}, {a, kZZZZ}});
  p.Emit(IAdd, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, {p.R(3), kXXXX}});
  p.build.OpenElse();
  p.Emit(IMul, {p.R(3), kChannelsX}, {{p.R(1), kXXXX}, {a, kZZZZ}});
  p.Emit(Xor, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, {p.R(3), kXXXX}});
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Output({p.R(2), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(MovesKeepingResults(p, 1));
  const SCInst* const product = FirstInst(p.unit, IMul);
  ASSERT_TRUE(product);
  EXPECT_GT(product->Block()->nestingLevel, 0u);
}

// A fence that orders the view: it reads the view, and what follows it reads the view's state anew.
void FenceView(Program& p, i32 slot) {
  SCIlSymbol* const token = p.build.Symbol(RegType::Fence, 0);
  SCIlSymbol* const view = p.build.Symbol(RegType::Uav, slot);
  SCInst* const fence = p.build.NewInst(Fence, token);
  fence->Fence().ordersGlobal = true;
  fence->AppendSrcSymbol(view);
  p.build.Append(fence);
  p.build.Append(p.build.NewInst(SecondaryResult, view, {token}));
}

// if (a) u0[b.x] = c.x; else u0[b.x] = c.x: the two stores become one, before the if, and the view's phi behind the
// if goes with them.
TEST(GlobalCodeMotion, MergesEqualStoresOfBothArms) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1), *const c = p.Input(2);
  p.If(a);
  StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
  p.build.OpenElse();
  StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
  p.build.CloseIf();
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(UavStore), 2u);
  const u32 phis = p.Count(Phi);
  EXPECT_TRUE(MovesKeepingResults(p, 1 + phis));
  ASSERT_EQ(p.Count(UavStore), 1u);
  EXPECT_EQ(p.Count(Phi), 0u) << PrintUnit(p.unit);
  const SCInst* const store = FirstInst(p.unit, UavStore);
  EXPECT_TRUE(store->Block()->succs.size() == 1 && store->Block()->GetSucc(0)->IsIfHeader()) << PrintUnit(p.unit);
  const SCInstList& roots = p.unit.Roots();
  EXPECT_EQ(std::count(roots.begin(), roots.end(), store), 1);
  EXPECT_EQ(std::count_if(roots.begin(), roots.end(), [](const SCInst* root) { return root->Is(UavStore); }), 1);
}

// if (a) { u0[b.x] = c.x; u0[b.x] = c.x; }: the second store writes again what the first wrote.
TEST(GlobalCodeMotion, MergesAStoreThatRepeatsTheOneBeforeIt) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1), *const c = p.Input(2);
  p.If(a);
  StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
  StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
  p.build.CloseIf();
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(UavStore), 2u);
  EXPECT_TRUE(MovesKeepingResults(p, 1));
  EXPECT_EQ(p.Count(UavStore), 1u) << PrintUnit(p.unit);
}

// Stores that write other values or places, or that another store or a fence of the view separates, all stay.
TEST(GlobalCodeMotion, KeepsStoresThatDifferOrThatSomethingSeparates) {
  enum class Case { OtherData, OtherAddress, StoreBetween, FenceBetween, OneArmAndAfter };
  for (const Case shape :
       {Case::OtherData, Case::OtherAddress, Case::StoreBetween, Case::FenceBetween, Case::OneArmAndAfter}) {
    SCOPED_TRACE(int(shape));
    Program p;
    SCIlSymbol *const a = p.Input(0), *const b = p.Input(1), *const c = p.Input(2);
    p.If(a);
    StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
    switch (shape) {
      case Case::OtherData:
        p.build.OpenElse();
        StoreToUav(p, 0, {c, kYYYY}, {b, kXXXX});
        break;
      case Case::OtherAddress:
        p.build.OpenElse();
        StoreToUav(p, 0, {c, kXXXX}, {b, kYYYY});
        break;
      case Case::StoreBetween:
        StoreToUav(p, 0, {c, kYYYY}, {b, kYYYY});
        StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
        break;
      case Case::FenceBetween:
        FenceView(p, 0);
        StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
        break;
      case Case::OneArmAndAfter: break;
    }
    p.build.CloseIf();
    if (shape == Case::OneArmAndAfter) {
      p.If({a, kYYYY});
      StoreToUav(p, 0, {c, kXXXX}, {b, kXXXX});
      p.build.CloseIf();
    }
    ASSERT_TRUE(p.RunMiddleEnd());
    const u32 stores = p.Count(UavStore);
    ASSERT_GE(stores, 2u);
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { RunGlobalCodeMotion(p.unit); }), SCError::None);
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(p.Count(UavStore), stores) << PrintUnit(p.unit);
  }
}

TEST(GlobalCodeMotion, KeepsTheResultsOfRandomPrograms) {
  u32 merged = 0;
  ExpectChangeKeepsRandomPrograms(300, [&](SCShaderUnit& unit) {
    ASSERT_EQ(unit.Compiler().Try([&] { merged += RunGlobalCodeMotion(unit); }), SCError::None)
        << unit.Compiler().LastFailure();
  });
  EXPECT_GT(merged, 0u);
}

}  // namespace
}  // namespace qor::sc
