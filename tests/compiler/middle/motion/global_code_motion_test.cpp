// Equal computations merge across the control flow, and what they become moves where it serves them all.
#include "compiler/middle/motion/global_code_motion.h"
#include "compiler/middle/numbering/scc_numbering.h"
#include "tests/compiler/middle/random_program.h"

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

const SCInst* Find(const Program& p, IrOp op) {
  for (const SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(op)) return inst;
    }
  }
  return nullptr;
}

// if (a) out = b - a.y; else out = (b - a.y) ^ a; and out = b - a.y after the if: one subtraction, before the if.
TEST(GlobalCodeMotion, MergesSiblingComputationsAboveTheirIf) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
  p.If(a);
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.Output(p.R(5));
  p.build.OpenElse();
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.Emit(Xor, p.R(6), {p.R(5), a});
  p.Output(p.R(6));
  p.build.CloseIf();
  p.Output(p.R(5));
  ASSERT_TRUE(p.RunMiddleEnd());
  ASSERT_EQ(p.Count(ISub), 2u);
  const u32 phis = p.Count(Phi);
  EXPECT_TRUE(MovesKeepingResults(p, 1 + phis));
  EXPECT_EQ(p.Count(ISub), 1u);
  const SCBlock* const placed = Find(p, ISub)->Block();
  EXPECT_TRUE(placed->IsSimple() && placed->succs.size() == 1 && placed->GetSucc(0)->IsIfHeader()) << PrintUnit(p.unit);
}

// if (a) out = b - a.y; else out = (b - a.y) ^ a: each subtraction is read only by what stays in its own arm, the
// output there or the xor that only the output reads, so each stays beside its reader.
TEST(GlobalCodeMotion, LeavesAValueThatOnlyTheFixedInstructionsOfItsBlockRead) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
  p.If(a);
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.Output(p.R(5));
  p.build.OpenElse();
  p.Emit(ISub, p.R(5), {b, {a, kYYYY}});
  p.Emit(Xor, p.R(6), {p.R(5), a});
  p.Output(p.R(6));
  p.build.CloseIf();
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
  const SCInst* const product = Find(p, IMul);
  ASSERT_TRUE(product);
  EXPECT_GT(product->Block()->nestingLevel, 0u);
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
