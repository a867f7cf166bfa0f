// Computations that do not change in a loop move out of it, and a kill that always fires leaves its arm.
#include "compiler/middle/loops/invariant_hoisting.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

// Of one opcode, or of all with None.
u32 CountInLoops(const SCShaderUnit& unit, IrOp op = IrOp::None) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      count += block->nestingLevel > 0 && (op == IrOp::None || inst->Is(op));
    }
  }
  return count;
}

TEST(HoistLoopInvariants, KeepsTheResultsOfRandomPrograms) {
  u32 hoisted = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    const u32 inLoops = CountInLoops(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit,
                             [&] {
                               ASSERT_EQ(program.compiler->Try([&] { HoistLoopInvariants(program.unit); }),
                                         SCError::None);
                               ASSERT_EQ(VerifyUnit(program.unit), "");
                             }))
        << "seed " << seed;
    hoisted += inLoops - CountInLoops(program.unit);
  }
  EXPECT_GT(hoisted, 0u);
}

// r2 = r0 ^ r1 in a loop that changes neither: it is computed once, before the loop.
TEST(HoistLoopInvariants, AnInvariantComputationLeavesTheLoop) {
  Program program(SCStage::Compute, 14);
  SCIlTranslationContext& build = program.build;
  program.Input(0);
  program.Input(1);
  SCIlSymbol* const counter = build.Compute(IrOp::Mov, kAllChannels, {IntLiteral(3)});
  program.Emit(IrOp::Mov, {program.R(3)}, {IntLiteral(0)});
  build.OpenLoop();
  program.Emit(IrOp::ISub, {counter, kChannelsX}, {counter, IntLiteral(1)});
  program.If(counter, Condition::Zero);
  build.BreakLoop();
  build.CloseIf();
  program.Emit(IrOp::Xor, {program.R(2)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::IAdd, {program.R(3)}, {program.R(3), program.R(2)});
  build.CloseLoop();
  program.Output(program.R(3));
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_EQ(CountInLoops(program.unit, IrOp::Xor), 1u) << PrintUnit(program.unit);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { HoistLoopInvariants(program.unit); }));
  EXPECT_EQ(CountInLoops(program.unit, IrOp::Xor), 0u) << PrintUnit(program.unit);
  // The sum goes round the loop, and stays.
  EXPECT_EQ(CountInLoops(program.unit, IrOp::IAdd), 1u);
}

}  // namespace
}  // namespace qor::sc
