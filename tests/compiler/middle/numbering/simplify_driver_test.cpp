// What the simplifier does with each instruction that value numbering visits: which rewrites run, and which
// instructions stand for others.
#include "compiler/cfg/binding/binding.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Later passes order sources for the machine and share what the arms of an if compute.
constexpr std::string_view kNumbering = "BuildSsaAndNumberValues";

const SCInst* FindFirst(const SCShaderUnit& unit, IrOp op) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(op)) return inst;
    }
  }
  return nullptr;
}

// Without the option only numbering and the decisions of branches run.
TEST(SimplifyDriver, WithoutValueSimplificationAnIdentityStays) {
  for (const bool simplifies : {true, false}) {
    Program program;
    program.compiler->Options().Set(Option::SimplifyValues, simplifies);
    program.Emit(IAdd, program.R(1), {program.Input(0), IntLiteral(0)});
    program.Output(program.R(1));
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(IAdd), simplifies ? 0u : 1u);
  }
}

// Constants come first, the one of the lower number first of all.
TEST(SimplifyDriver, ACommutativeInstructionReadsItsConstantsFirst) {
  Program program;
  program.Emit(IAdd, program.R(1), {program.Input(0), IntLiteral(3)});
  program.Output(program.R(1));
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  const SCInst* const sum = FindFirst(program.unit, IAdd);
  ASSERT_TRUE(sum);
  EXPECT_TRUE(sum->GetSrcDef(1)->IsLiteral());
  EXPECT_FALSE(sum->GetSrcDef(2)->IsLiteral());
}

// Neither arm dominates the other, so each keeps its own computation.
TEST(SimplifyDriver, EqualInstructionsOfSiblingArmsAreBothKept) {
  Program program;
  const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
  program.If(SCIlSource(program.Input(2), kXXXX));
  program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
  program.build.OpenElse();
  program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
  program.build.CloseIf();
  program.Output(program.R(2), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(program.Count(IMul), 2u);

  // In one block the second is the first.
  Program straight;
  const SCIlSource a(straight.Input(0), kXXXX), b(straight.Input(1), kXXXX);
  straight.Emit(IMul, {straight.R(2), kChannelsX}, {a, b});
  straight.Emit(IMul, {straight.R(3), kChannelsX}, {a, b});
  straight.Output(straight.R(2), kChannelsX);
  straight.Output(straight.R(3), kChannelsX);
  ASSERT_TRUE(straight.RunMiddleEnd(kNumbering));
  EXPECT_EQ(straight.Count(IMul), 1u);
}

// An output write has an effect of its own, whatever it writes.
TEST(SimplifyDriver, EqualOutputWritesAreBothKept) {
  Program program;
  program.Output(program.Input(0));
  program.Output(program.Input(0));
  ASSERT_TRUE(program.RunMiddleEnd());
  EXPECT_EQ(program.Count(Export), 2u);
}

// With no rewrite allowed, a value that an earlier instruction holds is not taken from it by a move.
TEST(SimplifyDriver, TheRewriteLimitStopsTheReuseOfValues) {
  for (const i32 limit : {0, 0x7FFFFFFF}) {
    Program program;
    program.compiler->limits.rewrites = limit;
    const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
    program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
    program.Emit(IMul, {program.R(3), kAllChannels}, {x, y});
    program.Output(program.R(2), kChannelsX);
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(IMul), limit == 0 ? 2u : 1u) << limit;
  }
}

}  // namespace
}  // namespace qor::sc
