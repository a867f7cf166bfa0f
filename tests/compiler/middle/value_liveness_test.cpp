// Live SSA values across blocks, and the program-size check that counts them.
#include "compiler/middle/ssa/value_liveness.h"
#include "compiler/middle/ssa/symbol_liveness.h"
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
  program.OpenLoopOfRounds(3);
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

// Before SSA form: a temporary read before it is written is live into its block, and one that a loop reads before it
// writes it again is live around the back edge. One that is written and read in one block crosses no block. Without
// the option every symbol that crosses blocks is live everywhere.
TEST(SymbolLiveness, ATemporaryIsLiveFromItsWriteToItsReadsAcrossTheLoop) {
  for (const bool solves : {true, false}) {
    Program p;
    p.compiler->Options().Set(Option::SymbolLiveness, solves);
    SCIlSymbol* const a = p.Input(0);
    const SCInst* const first = p.Emit(IrOp::Mov, p.R(2), {a});
    p.build.OpenLoop();
    const SCInst* const step = p.Emit(IrOp::IAdd, p.R(2), {p.R(2), a});
    p.Emit(IrOp::IMul, p.R(3), {a, a});
    p.Emit(IrOp::IAdd, p.R(4), {p.R(3), a});
    p.If(p.R(4));
    p.build.BreakLoop();
    p.build.CloseIf();
    p.build.CloseLoop();
    const SCInst* const last = p.Output(p.R(2));
    p.EndMain();
    CleanupBlocks(p.unit);

    const SCSymbolLiveness liveness(p.unit);
    EXPECT_TRUE(liveness.CrossesBlocks(p.R(2)));
    EXPECT_FALSE(liveness.CrossesBlocks(p.R(3)));
    EXPECT_EQ(liveness.IsLiveIn(p.R(2), first->Block()), !solves) << PrintUnit(p.unit);
    EXPECT_TRUE(liveness.IsLiveIn(p.R(2), step->Block())) << PrintUnit(p.unit);
    EXPECT_TRUE(liveness.IsLiveIn(p.R(2), last->Block())) << PrintUnit(p.unit);
    for (const SCBlock* const block : p.unit.Blocks()) {
      EXPECT_TRUE(!block->IsLoopHeader() || liveness.IsLiveIn(p.R(2), block)) << PrintUnit(p.unit);
    }
  }
}

}  // namespace
}  // namespace qor::sc
