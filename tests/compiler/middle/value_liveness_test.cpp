// Live SSA values across blocks, and the program-size check that counts them.
#include "compiler/middle/ssa/value_liveness.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

class PeakLiveValues : public GroupedFixture {};

// a, b; s = a + b; p = s * b: s, b and a wait together for s's reader.
TEST_F(PeakLiveValues, CountsTheValuesThatWaitForTheirReaders) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const sum = Add(IrOp::FAdd, {a, b});
  Export(Add(IrOp::FMulLegacy, {sum, b}));
  EXPECT_EQ(MeasurePeakLiveValues(unit), 3u);
  EXPECT_EQ(compiler->Try([&] { CheckProgramSize(unit, {.registers = 1, .factor = 3}); }), SCError::None);
  EXPECT_EQ(compiler->Try([&] { CheckProgramSize(unit, {.registers = 1, .factor = 2, .checked = false}); }),
            SCError::None);
  EXPECT_EQ(compiler->Try([&] { CheckProgramSize(unit, {.registers = 1, .factor = 2}); }), SCError::ProgramTooLarge);
}

TEST(ValueLiveness, AValueReadAfterALoopIsLiveThroughIt) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  SCIlTranslationContext& build = program.build;
  SCIlSymbol* const counter = build.Compute(IrOp::Mov, kAllChannels, {IntLiteral(3)});
  build.OpenLoop();
  program.Emit(IrOp::ISub, {counter, kChannelsX}, {counter, IntLiteral(1)});
  program.If(counter, Condition::Zero);
  build.BreakLoop();
  build.CloseIf();
  build.CloseLoop();
  program.Output(program.R(0));
  ASSERT_TRUE(program.RunMiddleEnd());
  const SCInst* input = nullptr;
  for (const SCInst* const inst : program.unit.Entry()->Insts()) input = inst->Is(IrOp::RegisterInput) ? inst : input;
  ASSERT_NE(input, nullptr);
  const SCValueLiveness liveness(program.unit);
  u32 loopBlocks = 0;
  for (const SCBlock* const block : program.unit.Blocks()) {
    if (block->nestingLevel == 0 && !block->IsLoopHeader()) continue;
    ++loopBlocks;
    EXPECT_TRUE(liveness.LiveOut(block).Test(input->Id())) << block->GetKindName() << " " << block->Id();
  }
  EXPECT_GT(loopBlocks, 0u);
  EXPECT_GE(MeasurePeakLiveValues(program.unit), 2u);
}

}  // namespace
}  // namespace qor::sc
