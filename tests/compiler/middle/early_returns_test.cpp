// Returns that no construct expresses, once structured.
#include "compiler/cfg/structure/structuring.h"
#include "tests/compiler/middle/loops/counted_loop_programs.h"

namespace qor::sc {
namespace {

using enum IrOp;

// The reader leaves out what follows a return outside every if and loop; a unit that still has such a return, with code
// and a loop behind it, has them taken out, and its block leads to the end of the function with no flag tested.
TEST(EarlyReturns, AReturnOutsideEveryConstructEndsItsFunctionThere) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  p.Emit(IAdd, {p.R(1), kChannelsX}, {{input, kXXXX}, IntLiteral(1)});
  p.Output({p.R(1), kXXXX}, kChannelsX);
  SCInst* const ret = p.build.Append(SCCreateInst(p.unit, Return));
  p.unit.pendingReturns.push_back(ret);
  p.Emit(IMul, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(3)});
  const SCIlSource i = OpenCountedLoop(p, 2, kX, 0, 4);
  p.Emit(IAdd, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, i});
  CloseCountedLoop(p, i, 1);
  p.Output({p.R(1), kXXXX}, kChannelsX);
  p.EndMain();

  ASSERT_EQ(p.compiler->Try([&] { StructureEarlyReturns(p.unit); }), SCError::None) << p.compiler->LastFailure();
  EXPECT_EQ(VerifyUnit(p.unit), "");
  EXPECT_TRUE(p.unit.pendingReturns.empty());
  for (const IrOp op : {Return, IMul, IfTest, Export}) {
    EXPECT_EQ(p.Count(op), op == Export ? 1u : 0u) << u32(op) << "\n" << PrintUnit(p.unit);
  }
  for (const SCBlock* const block : p.unit.Blocks()) EXPECT_FALSE(block->IsLoopHeader()) << PrintUnit(p.unit);

  const Machine machine = RandomMachine(0, p.unit);
  EXPECT_EQ(Interpreter(machine).Run(p.unit), std::vector<u32>{machine.registerInput(0, kX) + 1});
}

}  // namespace
}  // namespace qor::sc
