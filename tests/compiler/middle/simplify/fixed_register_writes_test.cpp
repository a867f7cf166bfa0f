// Fixed-register writes: named by a constant index, removed when they repeat what they read, and looked past once gone.
#include "compiler/middle/numbering/scc_numbering.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

class FixedRegisterWrites : public GroupedFixture {
 protected:
  bool Simplify(SCInst* inst) {
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, inst);
    return SimplifyFixedRegisterWrites(context);
  }

  // A move into the output register that `index`, read at x, chooses.
  SCInst* IndexedWrite(SCInst* value, SCInst* index) {
    SCInst* const move = Add(IrOp::Mov, {value});
    move->SetOperandReg(0, RegType::OutputIndexed, 0);
    move->numSrcs = 2;
    move->SetSrcDef(2, index);
    move->SetSwizzle(2, kXXXX);
    return move;
  }

  SCInst* FixedWrite(SCInst* value, i32 number) {
    SCInst* const write = Add(IrOp::SecondaryResult, {value});
    write->SetDstReg(RegType::Temp, number);
    return write;
  }
};

TEST_F(FixedRegisterWrites, AConstantIndexNamesTheRegister) {
  SCInst* const value = Input(0);
  SCInst* const index = WithLiteral(Add(IrOp::Mov), 1, IntLiteral(3));
  SCInst* const move = IndexedWrite(value, index);
  EXPECT_TRUE(Simplify(move));
  EXPECT_EQ(move->DstType(), RegType::Temp);
  EXPECT_EQ(move->Dst().regNum, 3);
  EXPECT_TRUE(move->Has(InstFlag::TargetDstReg));
  EXPECT_TRUE(move->Has(InstFlag::Root));
  EXPECT_EQ(move->numSrcs, 1u);
  EXPECT_EQ(index->GetUseCount(), 0u);
}

TEST_F(FixedRegisterWrites, AnUnknownIndexLeavesTheMove) {
  SCInst* const value = Input(0);
  SCInst* const move = IndexedWrite(value, Add(IrOp::Mov, {Input(1)}));
  EXPECT_TRUE(Simplify(move));
  EXPECT_EQ(move->DstType(), RegType::OutputIndexed);
  EXPECT_EQ(move->numSrcs, 2u);
}

TEST_F(FixedRegisterWrites, ARepeatedWriteGoesAndItsReadersLookPastIt) {
  SCInst* const value = Input(0);
  SCInst* const first = FixedWrite(value, 4);
  SCInst* const repeat = FixedWrite(first, 4);
  repeat->AddExtraSrc(first);
  SCInst* const reader = Add(IrOp::Mov, {repeat});
  EXPECT_TRUE(Simplify(repeat));
  EXPECT_FALSE(repeat->IsLive());
  EXPECT_TRUE(Simplify(reader));
  EXPECT_EQ(reader->GetSrcDef(1), first);
  // A live fixed write is read as it is.
  EXPECT_FALSE(Simplify(reader));
}

// The value walk takes these after the other simplifiers (a fixed write is a declaration to it, so it removes none
// itself), and no reader is left with a removed write, whether the walk simplifies it (the move) or not (the export).
TEST_F(FixedRegisterWrites, TheValueWalkTakesThemAfterTheOtherSimplifiers) {
  SCInst* const index = WithLiteral(Add(IrOp::Mov), 1, IntLiteral(3));
  SCInst* const named = IndexedWrite(Input(0), index);
  SCInst* const first = FixedWrite(Input(1), 4);
  SCInst* const repeat = FixedWrite(first, 4);
  repeat->AddExtraSrc(first);
  SCInst* const reader = Add(IrOp::Mov, {repeat});
  Export(reader);
  SCInst* const write = Export(repeat);
  ASSERT_TRUE(Simplify(repeat));
  ASSERT_EQ(compiler->Try([&] { SCMiddleWalkPass(unit, {}).Run(); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  EXPECT_EQ(named->DstType(), RegType::Temp);
  EXPECT_EQ(named->Dst().regNum, 3);
  EXPECT_TRUE(named->Has(InstFlag::TargetDstReg));
  EXPECT_EQ(reader->GetSrcDef(1), first);
  EXPECT_EQ(write->GetSrcDef(1), first);
  EXPECT_EQ(first->GetUseCount(), 2u);
}

}  // namespace
}  // namespace qor::sc
