// The definitions that reach a point of the dominator walk: each block's own, taken back when the walk leaves it.
#include "compiler/middle/ssa/reaching_defs.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

class ReachingDefs : public UnitFixture {
 protected:
  SCInst* Write(SCIlSymbol* symbol) {
    SCInst* const move = SCCreateInst(unit, IrOp::Mov);
    move->SetDst(symbol);
    body->AppendInst(move);
    return move;
  }

  SCIlSymbol* a = unit.symbols.GetOrCreate(RegType::Temp, 0);
  SCIlSymbol* b = unit.symbols.GetOrCreate(RegType::Temp, 1);
};

// A symbol written twice in a block reaches on with its last value; leaving the block gives every symbol back the
// value that reached the block, whatever the order of their writes in it.
TEST_F(ReachingDefs, LeavingABlockGivesBackWhatReachedIt) {
  SCReachingDefs defs(unit);
  SCInst* const outerA = Write(a);
  SCInst* const outerB = Write(b);
  defs.Define(a, outerA);
  defs.Define(b, outerB);

  const u32 scope = defs.OpenScope();
  SCInst* const innerA = Write(a);
  SCInst* const lastA = Write(a);
  SCInst* const innerB = Write(b);
  defs.Define(a, innerA);
  defs.Define(b, innerB);
  defs.Define(a, lastA);
  EXPECT_EQ(defs.GetReachingDef(a), lastA);
  EXPECT_EQ(defs.GetReachingDef(b), innerB);

  defs.CloseScope(scope);
  EXPECT_EQ(defs.GetReachingDef(a), outerA);
  EXPECT_EQ(defs.GetReachingDef(b), outerB);
}

// A temporary read before any write takes the unit's one default value, made in the entry block; no block's scope
// takes that back, and a later read takes the same one.
TEST_F(ReachingDefs, ATemporaryReadBeforeItsFirstWriteTakesTheDefaultOfTheEntry) {
  SCReachingDefs defs(unit);
  const u32 scope = defs.OpenScope();
  SCInst* const initial = defs.GetReachingDef(a);
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(initial->Block(), unit.Entry());
  EXPECT_EQ(initial, GetDefaultValueDef(unit));

  defs.Define(a, Write(a));
  defs.CloseScope(scope);
  EXPECT_EQ(defs.GetReachingDef(a), initial);
  EXPECT_EQ(defs.GetReachingDef(b), initial);
}

}  // namespace
}  // namespace qor::sc
