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

// A loop that counts down from 3 and adds r2 = r0 ^ r1 to r3 in each round: the xor changes in no round, the sum in
// every one.
void WriteInvariantXorLoop(Program& program) {
  SCIlTranslationContext& build = program.build;
  program.Input(0);
  program.Input(1);
  program.Emit(IrOp::Mov, {program.R(3)}, {IntLiteral(0)});
  program.OpenLoopOfRounds(3);
  program.Emit(IrOp::Xor, {program.R(2)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::IAdd, {program.R(3)}, {program.R(3), program.R(2)});
  build.CloseLoop();
  program.Output(program.R(3));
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
    // Each instruction that left its loops is counted, and so is one that went to an outer loop.
    EXPECT_GE(program.unit.hoistedInsts, inLoops - CountInLoops(program.unit)) << "seed " << seed;
  }
  EXPECT_GT(hoisted, 0u);
}

// r2 = r0 ^ r1 in a loop that changes neither: it is computed once, before the loop.
TEST(HoistLoopInvariants, AnInvariantComputationLeavesTheLoop) {
  Program program(SCStage::Compute, 14);
  WriteInvariantXorLoop(program);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_EQ(CountInLoops(program.unit, IrOp::Xor), 1u) << PrintUnit(program.unit);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { HoistLoopInvariants(program.unit); }));
  EXPECT_EQ(CountInLoops(program.unit, IrOp::Xor), 0u) << PrintUnit(program.unit);
  EXPECT_EQ(program.unit.hoistedInsts, 1u);
  // The sum goes round the loop, and stays.
  EXPECT_EQ(CountInLoops(program.unit, IrOp::IAdd), 1u);
}

// The SSA construction of the earlier generations hoists only when the attempt asks for it; the other road never does.
TEST(HoistLoopInvariants, TheAttemptsSwitchHoistsOnTheEarlierGenerationsRoad) {
  for (const auto& [generation, asked, hoists] : {std::tuple{6u, false, false}, {6u, true, true}, {14u, true, false}}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << (asked ? ", asked" : ""));
    Program program(SCStage::Compute, generation);
    WriteInvariantXorLoop(program);
    program.compiler->Retry().Settings().hoistLoopInvariants = asked;
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    EXPECT_EQ(CountInLoops(program.unit, IrOp::Xor), hoists ? 0u : 1u) << PrintUnit(program.unit);
    EXPECT_EQ(CountInLoops(program.unit, IrOp::IAdd), 1u);
  }
}

// In a loop, if (r0 <test>) { kill when 1 == 1 } else { kill when 1 == 1 }: the kill of the arm that the test takes
// becomes a kill on the test in front of the if, where a kill of that test and arm exists. An ordered float test has
// no inverse that holds for a NaN too, so its else-arm keeps its kill.
TEST(HoistLoopInvariants, AKillThatAlwaysFiresBecomesAKillOnTheIfsTest) {
  struct Case {
    Condition condition;
    IrOp thenKill, elseKill;  // None: the kill stays in its arm.
  };
  constexpr Case kCases[] = {
      {Condition::FGt, IrOp::FKillGt, IrOp::None},
      // Neither a < 0 nor a <= 0 has a kill, and their inverses would take a NaN the other way.
      {Condition::FLt, IrOp::None, IrOp::None},
      {Condition::FLe, IrOp::None, IrOp::None},
      {Condition::FEq, IrOp::FKillEq, IrOp::FKillNe},
      {Condition::IGe, IrOp::IKillGe, IrOp::None},
      {Condition::INe, IrOp::KillNonZero, IrOp::KillZero},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(u32(c.condition));
    Program program(SCStage::Compute, 14);
    SCIlTranslationContext& build = program.build;
    program.Input(0);
    program.OpenLoopOfRounds(3);
    SCIfHeaderBlock* const header = program.If(program.R(0), c.condition);
    program.Emit(IrOp::Mov, {program.R(1)}, {IntLiteral(1)});
    build.OpenElse();
    program.Emit(IrOp::Mov, {program.R(1)}, {IntLiteral(2)});
    build.CloseIf();
    program.Output(program.R(1));
    build.CloseLoop();
    ASSERT_TRUE(program.RunMiddleEnd());

    std::array<SCInst*, 2> kills{};
    for (const u32 arm : {0u, 1u}) {
      SCInst* const kill = SCCreateInst(program.unit, IrOp::KillZero);
      kill->SetOperandReg(0, RegType::Kill, 0);
      kill->mask = kChannelsX;
      for (const u32 k : {1u, 2u}) {
        kill->SetSrcLiteral(k, IntLiteral(1));
        kill->SetSwizzle(k, kXXXX);
      }
      kill->numSrcs = 2;
      (arm == 0 ? header->thenBlock : header->elseBlock)->AppendInst(kill);
      program.unit.FindOrAddInst(kill);
      kills[arm] = kill;
    }
    ASSERT_EQ(program.compiler->Try([&] { HoistLoopInvariants(program.unit); }), SCError::None);
    for (const u32 arm : {0u, 1u}) {
      const IrOp expected = arm == 0 ? c.thenKill : c.elseKill;
      const SCInst* const kill = kills[arm];
      if (expected == IrOp::None) {
        EXPECT_TRUE(kill->Is(IrOp::KillZero)) << PrintUnit(program.unit);
        EXPECT_EQ(kill->Block(), arm == 0 ? header->thenBlock : header->elseBlock);
        continue;
      }
      EXPECT_TRUE(kill->Is(expected)) << arm << "\n" << PrintUnit(program.unit);
      EXPECT_EQ(kill->Block(), header->GetPred(0));
      EXPECT_EQ(kill->GetSrcDef(1), header->condition->GetSrcDef(1));
      EXPECT_EQ(kill->GetSrcLiteral(2, kChannelsX), std::optional(FloatLiteral(0.0f)));
    }
  }
}

}  // namespace
}  // namespace qor::sc
