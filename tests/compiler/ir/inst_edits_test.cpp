// The conditions that branches carry, the float-folding gate, the in-place edits of an instruction and the small
// queries that the simplifiers share.
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class InstEdits : public UnitFixture {
 protected:
  InstEdits() { EnterSsaForm(); }
};

TEST_F(InstEdits, ABranchCarriesItsOwnCondition) {
  for (const IrOp op : {IfCompare, IfTest}) {
    SCInst* const branch = Add(op);
    // The condition is data of the branch here, whereas compare instructions get theirs from the
    // opcode.
    branch->Branch().condition = Condition::ILt;
    EXPECT_EQ(branch->GetCompareCondition(), Condition::ILt);
    // As signed numbers this is -1 < 0. An unsigned reading would turn both results round.
    EXPECT_TRUE(branch->EvaluateCompare(~0u, 0));
    EXPECT_FALSE(branch->EvaluateCompare(0, ~0u));
  }
}

// Minus zero is a float zero, and no integer one.
TEST_F(InstEdits, AZeroLiteralOfABranchIsReadAsItsConditionReadsIt) {
  SCInst* const literal = Add(Literal);
  literal->Literal().defined = kAllChannels;
  // These are the bits of -0.0, put in each channel so that the choice of channel cannot affect
  // the answer.
  literal->Literal().components = Splat(IntLiteral(0x80000000));
  for (const auto& [condition, isZero] : {std::pair{Condition::FEq, true}, {Condition::IEq, false}}) {
    SCInst* const branch = Add(IfCompare, {AddValue(), literal});
    branch->mask = ChannelMask::Of(kX);
    // FEq compares the literal as a float, where -0.0 equals zero. IEq compares its bits, which
    // are not all clear.
    branch->Branch().condition = condition;
    EXPECT_EQ(branch->IsSrcZeroLiteral(2), isZero) << ToUnderlying(condition);
  }
}

// Precise instructions keep their floats exact in a shader whose others need not.
TEST_F(InstEdits, FloatsFoldIntoAnExactInstructionOnlyFromAnotherOfItsWidth) {
  // Lets the shader as a whole relax its floats, so that the Precise flag below makes the
  // difference between the instructions.
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const relaxed = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const exact = Add(FMul, {AddValue(), AddValue()});
  SCInst* const exactDouble = Add(DAdd, {AddValue(), AddValue()});
  SCInst* const integer = Add(IAdd, {AddValue(), AddValue()});
  for (SCInst* const inst : {exact, exactDouble, integer}) inst->Set(InstFlag::Precise);

  // A receiver that may change its floats takes anything.
  for (SCInst* const inst : {relaxed, exact, exactDouble, integer}) EXPECT_TRUE(CanFoldFloatInsts(inst, relaxed));
  // The first argument is folded into the second. The integer addition is flagged Precise too, but
  // it has no float result to protect and accepts a relaxed instruction.
  EXPECT_TRUE(CanFoldFloatInsts(relaxed, integer));
  EXPECT_FALSE(CanFoldFloatInsts(relaxed, exact));
  EXPECT_TRUE(CanFoldFloatInsts(exact, exact));
  // Both are exact, but the widths differ: a double does not fold into a single.
  EXPECT_FALSE(CanFoldFloatInsts(exactDouble, exact));
  EXPECT_TRUE(CanFoldFloatInsts(exactDouble, exactDouble));
}

TEST_F(InstEdits, ASwapExchangesWholeOperands) {
  SCInst *const a = AddValue(), *const b = AddValue();
  SCInst* const inst = Add(ISub, {a, b});
  inst->SetSwizzle(1, Swizzle::Replicate(kY));
  inst->Operand(1).neg = true;
  inst->Operand(2).abs = true;
  // Swizzle, negation and absolute value must travel with their definition, or each value would be
  // read with the other's modifiers. The swap works on a subtraction too and does not make up for
  // the changed order, so it alone does not keep the result.
  inst->SwapOperands(1, 2);
  EXPECT_EQ(inst->GetSrcDef(1), b);
  EXPECT_TRUE(inst->GetSrcAbs(1));
  EXPECT_FALSE(inst->GetSrcNeg(1));
  EXPECT_EQ(inst->GetSrcDef(2), a);
  EXPECT_EQ(inst->GetSwizzle(2), Swizzle::Replicate(kY));
  EXPECT_TRUE(inst->GetSrcNeg(2));
  EXPECT_FALSE(inst->GetSrcAbs(2));
}

// The instruction keeps its name, its place and its readers; the other one goes.
TEST_F(InstEdits, TakingOverContentsKeepsTheIdentity) {
  SCInst *const a = AddValue(), *const b = AddValue();
  // Both sources read a, so the test also shows that each of the two uses is released.
  SCInst* const inst = Add(FAdd, {a, a});
  SCInst* const reader = Add(Mov, {inst});
  SCInst* const other = Add(FMul, {b, b});
  other->mask = ChannelMask::Of(kX);
  SCInst* const previous = inst->Prev();
  const u32 id = inst->Id();

  inst->ReplaceContentsWith(other);
  EXPECT_TRUE(inst->Is(FMul));
  EXPECT_EQ(inst->Id(), id);
  EXPECT_EQ(inst->Prev(), previous);
  EXPECT_EQ(inst->mask, ChannelMask::Of(kX));
  // The destination is still the temporary numbered after the instruction, so the reader finds its
  // value although the contents came from elsewhere.
  EXPECT_EQ(inst->Dst().regNum, i32(id));
  EXPECT_EQ(inst->DstType(), RegType::Temp);
  EXPECT_EQ(inst->GetUseCount(), 1u);
  EXPECT_EQ(reader->GetSrcDef(1), inst);
  EXPECT_FALSE(a->HasUses());
  // The two uses now belong to inst. Those of the removed instruction must be gone, or the count
  // would be 4.
  EXPECT_EQ(b->GetUseCount(), 2u);
  EXPECT_FALSE(other->IsLive());

  // A root stays where it is.
  SCInst* const root = Add(FMul, {b, b});
  // The flag keeps the source instruction alive after its contents have been taken, in contrast to
  // the case above.
  root->Set(InstFlag::Root);
  inst->ReplaceContentsWith(root);
  EXPECT_TRUE(root->IsLive());
}

TEST_F(InstEdits, OutputWritesAreTheSideEffectOpcodes) {
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op = IrOp(number);
    // Numbers without a name have no opcode behind them and are skipped before an instruction is
    // made.
    if (!InfoOf(op).name) continue;
    const bool isSideEffect = op == Export || op == Export105 || op == RingWrite;
    EXPECT_EQ(Add(op)->IsOutputWrite(), isSideEffect) << number;
  }
}

TEST_F(InstEdits, MemoryAccessesAreNeverCommutative) {
  // The order of an array access's sources carries meaning, because the index and the array are
  // different operands.
  for (const IrOp op : {LoadArray, StoreArray}) EXPECT_FALSE(Add(op)->IsCommutative());
  EXPECT_TRUE(Add(FAdd)->IsCommutative());
  EXPECT_FALSE(Add(ISub)->IsCommutative());
}

TEST_F(InstEdits, AnOperandPastTheInlineOnesHasNoSymbolUntilMade) {
  const SCInst* const inst = Add(FAdd, {AddValue(), AddValue()});
  // Asking for an operand the instruction does not have answers null.
  EXPECT_EQ(inst->GetOperandSymbol(5), nullptr);
}

TEST_F(InstEdits, AnUnmodifiedSourceHasNoModifierAndTheResultNone) {
  SCInst* const inst = Add(FAdd, {AddValue(), AddValue()});
  EXPECT_TRUE(inst->IsSrcUnmodified(1));
  inst->Operand(2).abs = true;
  EXPECT_TRUE(inst->IsSrcUnmodified(1));
  EXPECT_FALSE(inst->IsSrcUnmodified(2));
  // A scale on the result counts against every source, so source 1 fails although it has no
  // modifier itself.
  inst->outputScale = -1;
  EXPECT_FALSE(inst->IsSrcUnmodified(1));
  // The scale is put back so that the clamp alone accounts for the last result.
  inst->outputScale = 0;
  inst->Set(InstFlag::Clamp);
  EXPECT_FALSE(inst->IsSrcUnmodified(1));
}

}  // namespace
}  // namespace qor::sc
