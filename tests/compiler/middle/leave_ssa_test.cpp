// SSA destruction: the copies on each edge do what the phis did, also where they exchange values.
#include "compiler/middle/ssa/leave_ssa.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

u32 CountPhiCopies(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->Has(InstFlag::PhiCopy);
  }
  return count;
}

TEST(LeaveSsa, KeepsTheResultsOfRandomPrograms) {
  u32 copies = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_TRUE(KeepsResults(program.unit,
                             [&] { ASSERT_EQ(program.compiler->Try([&] { LeaveSsa(program.unit); }), SCError::None); }))
        << "seed " << seed;
    EXPECT_FALSE(program.unit.IsSsaForm());
    copies += CountPhiCopies(program.unit);
  }
  EXPECT_GT(copies, 0u);
}

// r0 and r1 change places on every round of a loop: the back edge needs a temporary.
TEST(LeaveSsa, AnExchangeOnAnEdgeGoesThroughATemporary) {
  Program program(SCStage::Compute, 14);
  SCIlTranslationContext& build = program.build;
  program.Input(0);
  program.Input(1);
  SCIlSymbol* const counter = build.Compute(IrOp::Mov, kAllChannels, {IntLiteral(3)});
  build.OpenLoop();
  program.Emit(IrOp::ISub, {counter, kChannelsX}, {counter, IntLiteral(1)});
  program.If(counter, Condition::Zero);
  build.BreakLoop();
  build.CloseIf();
  program.Emit(IrOp::Mov, {program.R(2)}, {program.R(0)});
  program.Emit(IrOp::Mov, {program.R(0)}, {program.R(1)});
  program.Emit(IrOp::Mov, {program.R(1)}, {program.R(2)});
  build.CloseLoop();
  program.Output(program.R(0));
  program.Output(program.R(1));
  ASSERT_TRUE(program.RunMiddleEnd());
  const u32 before = CountPhiCopies(program.unit);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { LeaveSsa(program.unit); }));
  u32 temporaries = 0;
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      temporaries +=
          inst->Has(InstFlag::PhiCopy) && !inst->Has(InstFlag::TargetDstReg) && inst->Dst().regNum == i32(inst->Id());
    }
  }
  EXPECT_EQ(before, 0u);
  EXPECT_GE(temporaries, 1u) << PrintUnit(program.unit);
}

}  // namespace
}  // namespace qor::sc
