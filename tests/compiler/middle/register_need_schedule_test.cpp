// Scheduling a block for register need moves instructions within it and keeps what the program computes.
#include "compiler/middle/blocks/register_need_schedule.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

using enum IrOp;

std::vector<IrOp> OpcodesOf(const SCBlock* block) {
  std::vector<IrOp> opcodes;
  for (const SCInst* const inst : block->Insts()) opcodes.push_back(inst->Opcode());
  return opcodes;
}

SCBlock* BlockWith(const SCShaderUnit& unit, IrOp op) {
  for (SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(op)) return block;
    }
  }
  return nullptr;
}

TEST(RegisterNeedSchedule, KeepsTheResultsOfRandomPrograms) {
  ExpectChangeKeepsRandomPrograms(200, [](SCShaderUnit& unit) {
    for (SCBlock* const block : unit.Blocks()) {
      if (block->CountInsts() >= 4) ScheduleBlockForRegisterNeed(unit, block);
    }
  });
}

TEST(RegisterNeedSchedule, KeepsAChainInOrder) {
  Program program;
  program.Input(0);
  program.Emit(IAdd, program.R(1), {program.R(0), IntLiteral(1)});
  program.Emit(Xor, program.R(2), {program.R(1), IntLiteral(3)});
  program.Emit(Shl, program.R(3), {program.R(2), IntLiteral(2)});
  program.Output(program.R(3));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  SCBlock* const block = BlockWith(program.unit, Xor);
  const std::vector<IrOp> before = OpcodesOf(block);
  ScheduleBlockForRegisterNeed(program.unit, block);
  EXPECT_EQ(OpcodesOf(block), before);
}

// The tree of three values needs two registers more than the tree of one, so it is computed first: while it is, the
// other tree's result would be held.
TEST(RegisterNeedSchedule, ComputesTheCostlierTreeFirst) {
  Program program;
  program.Input(0);
  program.Input(1);
  program.Emit(Not, program.R(2), {program.R(1)});
  program.Emit(IAdd, program.R(3), {program.R(0), IntLiteral(1)});
  program.Emit(Xor, program.R(4), {program.R(0), IntLiteral(2)});
  program.Emit(Or, program.R(5), {program.R(3), program.R(4)});
  program.Emit(UMin, program.R(6), {program.R(5), program.R(2)});
  program.Output(program.R(6));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  SCShaderUnit& unit = program.unit;
  SCBlock* const block = BlockWith(unit, Or);
  ASSERT_TRUE(KeepsResults(unit, [&] { ScheduleBlockForRegisterNeed(unit, block); }));
  const std::vector<IrOp> order = OpcodesOf(block);
  const auto at = [&](IrOp op) { return std::ranges::find(order, op) - order.begin(); };
  EXPECT_LT(at(Or), at(Not));
  EXPECT_LT(at(Not), at(UMin));
}

}  // namespace
}  // namespace qor::sc
