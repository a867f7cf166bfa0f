// The rewrites that the simplifier's rules make of an instruction.
#include <gtest/gtest.h>

#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/numbering/simplify_instruction.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

class RewritePrimitives : public UnitFixture {
 protected:
  RewritePrimitives() : UnitFixture(SCStage::Compute, 13) { EnterSsaForm(); }

  SCInst* AddOfTwoValues(ChannelSet written) {
    SCInst* const add = Add(IrOp::FAdd, {AddValue(), AddValue()});
    add->mask = written;
    return add;
  }

  void Split(SCInst* inst, u32 channel) {
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, inst);
    context.SplitInstForChannel(channel);
  }
};

// An instruction computes one value in all its channels when each source is read through one selector in every
// channel written; the selectors of unwritten channels, and of the previous value, do not count.
TEST_F(RewritePrimitives, AnInstructionReadsOneComponentOfEachSourceWhenItsSelectorsAgree) {
  struct Row {
    const char* name;
    ChannelSet written;
    Swizzle a, b;
    bool readsOne;
  };
  const Swizzle xxxx = Swizzle::Replicate(kX), yyyy = Swizzle::Replicate(kY), xyxx{kX, kY, kX, kX};
  const Row rows[] = {
      {".xxxx and .yyyy", kAllChannels, xxxx, yyyy, true},
      {"the identity", kChannelsXY, Swizzle::Identity(), yyyy, false},
      {"the identity in one channel", ChannelSet::Of(kZ), Swizzle::Identity(), Swizzle::Identity(), true},
      {"apart in an unwritten channel", ChannelSet::Of(kX, kZ), xyxx, xxxx, true},
      {"nothing written", ChannelSet(), Swizzle::Identity(), yyyy, true},
  };
  for (const Row& row : rows) {
    SCInst* const add = AddOfTwoValues(row.written);
    add->SetSwizzle(1, row.a);
    add->SetSwizzle(2, row.b);
    EXPECT_EQ(add->ReadsOneComponentPerSource(), row.readsOne) << row.name;
  }
  SCInst* const partial = AddOfTwoValues(kChannelsX);
  partial->AddExtraSrc(AddValue());
  EXPECT_TRUE(partial->ReadsOneComponentPerSource()) << PrintInst(partial);
}

// The instruction keeps the channel; a copy after it writes the others over it.
TEST_F(RewritePrimitives, SplittingAChannelOffLeavesTheOthersToACopyAfterIt) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY, kW));
  SCInst* const a = add->GetSrcDef(1);
  Split(add, kY);
  EXPECT_EQ(add->WrittenChannels(), ChannelSet::Of(kY));
  SCInst* const rest = add->Next();
  ASSERT_TRUE(rest->Is(IrOp::FAdd));
  EXPECT_EQ(rest->WrittenChannels(), ChannelSet::Of(kX, kW));
  EXPECT_EQ(rest->GetSrcDef(1), a);
  EXPECT_EQ(rest->GetExtraSrcDef(), add);
}

// Channel w leaves an operation that writes it with other channels; an operation that writes w alone, or a write of the
// memory ring, stays as it is.
TEST_F(RewritePrimitives, ChannelWGoesToAnInstructionOfItsOwnExceptInAMemoryWrite) {
  struct Row {
    const char* name;
    ChannelSet written;
    bool isMemory;
    bool splits;
  };
  const Row rows[] = {
      {"x and w", ChannelSet::Of(kX, kW), false, true},
      {"w alone", ChannelSet::Of(kW), false, false},
      {"x and y", kChannelsXY, false, false},
      {"x and w of the memory ring", ChannelSet::Of(kX, kW), true, false},
  };
  for (const Row& row : rows) {
    SCInst* const add = AddOfTwoValues(row.written);
    if (row.isMemory) add->SetDstReg(RegType::Memory, 0);
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, add);
    SplitWChannel(context);
    EXPECT_EQ(add->WrittenChannels(), row.splits ? ChannelSet::Of(kW) : row.written) << row.name;
    EXPECT_EQ(add->Next() && add->Next()->Is(IrOp::FAdd), row.splits) << row.name;
  }
}

// An instruction that writes no channel of a value of its own is left as it is: no rule of its opcode applies to it.
TEST_F(RewritePrimitives, AnInstructionThatWritesNothingIsNotSimplified) {
  for (const IrOp op : {IrOp::FMaxLegacy, IrOp::FMinLegacy, IrOp::FAdd}) {
    SCInst* const value = AddValue();
    SCInst* const inst = Add(op, {value, value});
    inst->Set(InstFlag::DstIsSymbol);
    inst->mask = ChannelSet();
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, inst);
    EXPECT_FALSE(SimplifyByOpcode(context)) << PrintInst(inst);
    EXPECT_TRUE(inst->Is(op)) << PrintInst(inst);
  }
}

// The copy of an instruction that keeps a previous value takes it from the instruction in place of the old one: it has
// one previous value, not two.
TEST_F(RewritePrimitives, SplittingAnInstructionThatKeepsAPreviousValueRepointsIt) {
  SCInst* const previous = AddValue();
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  add->AddExtraSrc(previous);
  const u32 numSrcs = add->numSrcs;
  Split(add, kX);
  SCInst* const rest = add->Next();
  ASSERT_TRUE(rest->Is(IrOp::FAdd));
  EXPECT_EQ(rest->numSrcs, numSrcs);
  EXPECT_EQ(rest->GetExtraSrcDef(), add);
  for (u32 k = 1; k < rest->numSrcs; ++k) EXPECT_NE(rest->GetSrcDef(k), previous) << k;
}

// A move of one source keeps the instruction, its destination and mask, and the source as it was read.
TEST_F(RewritePrimitives, AMoveOfASourceReadsItAsTheInstructionDid) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  add->SetSwizzle(2, {kZ, kZ, kZ, kW});
  add->Operand(2).neg = true;
  SCInst* const b = add->GetSrcDef(2);
  const u32 id = add->Id();
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, add);
  context.ReplaceBySrc(2);
  EXPECT_TRUE(add->Is(IrOp::Mov));
  EXPECT_EQ(add->Id(), id);
  EXPECT_EQ(add->WrittenChannels(), ChannelSet::Of(kX, kY));
  EXPECT_EQ(add->GetSrcDef(1), b);
  EXPECT_EQ(add->GetSwizzle(1), Swizzle(kZ, kZ, kZ, kW));
  EXPECT_TRUE(add->GetSrcNeg(1));
  EXPECT_EQ(add->numSrcs, 1u);
}

// The previous value that an instruction builds on stays after its rewrite, with the channels that it supplies.
TEST_F(RewritePrimitives, AMoveKeepsThePreviousValueAndTheChannelsThatItSupplies) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  SCInst* const previous = AddValue();
  add->AddExtraSrc(previous);
  const Swizzle supplied(Swizzle::kUnused, Swizzle::kUnused, kZ, kW);
  add->SetSwizzle(add->numSrcs, supplied);
  SCValueNumbering numbering(unit);
  SCSimplifyContext(numbering, add).ReplaceBySrc(1);
  EXPECT_TRUE(add->Is(IrOp::Mov));
  ASSERT_EQ(add->numSrcs, 2u);
  EXPECT_EQ(add->GetExtraSrcDef(), previous);
  EXPECT_EQ(add->GetSwizzle(add->numSrcs), supplied);
}

// Rebuilt as another opcode over some of its sources, the instruction reads them as it did, and keeps its result
// modifiers and the previous value that it builds on.
TEST_F(RewritePrimitives, ARebuildAsAnotherOpcodeKeepsTheResultModifiersAndThePreviousValue) {
  SCInst* const a = AddValue();
  SCInst* const b = AddValue();
  SCInst* const mad = Add(IrOp::FMad, {a, AddValue(), b});
  mad->mask = ChannelSet::Of(kX, kZ);
  mad->SetSwizzle(3, {kY, kY, kX, kX});
  mad->Operand(3).neg = true;
  mad->Set(InstFlag::Clamp);
  mad->outputScale = 2;
  SCInst* const previous = AddValue();
  mad->AddExtraSrc(previous);
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, mad);
  context.ReplaceWith(IrOp::FMul, {context.Src(1), context.Src(3)});
  EXPECT_TRUE(mad->Is(IrOp::FMul));
  EXPECT_EQ(mad->GetSrcDef(1), a);
  EXPECT_EQ(mad->GetSrcDef(2), b);
  EXPECT_EQ(mad->GetSwizzle(2), Swizzle(kY, kY, kX, kX));
  EXPECT_TRUE(mad->GetSrcNeg(2));
  EXPECT_EQ(mad->WrittenChannels(), ChannelSet::Of(kX, kZ));
  EXPECT_TRUE(mad->Has(InstFlag::Clamp));
  EXPECT_EQ(mad->outputScale, 2);
  ASSERT_EQ(mad->numSrcs, 3u);
  EXPECT_EQ(mad->GetExtraSrcDef(), previous);
}

// A register that is no value of its own stays with the copy, which writes the other channels into it; the
// instruction writes its channel into a temporary of its own.
TEST_F(RewritePrimitives, SplittingAFixedRegisterWriteLeavesTheRegisterToTheCopy) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kZ));
  add->SetDstReg(RegType::Temp, 7);
  Split(add, kZ);
  SCInst* const rest = add->Next();
  ASSERT_TRUE(rest->Is(IrOp::FAdd));
  EXPECT_EQ(rest->Dst().regNum, 7);
  EXPECT_TRUE(rest->flags.HasAll(InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::Root));
  EXPECT_EQ(rest->WrittenChannels(), ChannelSet::Of(kX));
  EXPECT_EQ(rest->GetExtraSrcDef(), add);
  EXPECT_EQ(add->WrittenChannels(), ChannelSet::Of(kZ));
  EXPECT_EQ(add->Dst().regNum, i32(add->Id()));
  EXPECT_FALSE(add->flags.HasAny(InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::Root));
  EXPECT_TRUE(add->IsFlaggedTypeDst());
}

// The result is the previous value: nothing is written, and the previous value comes from the source's definition
// in the channels that it writes, unless the instruction has one already.
TEST_F(RewritePrimitives, KeepingThePreviousValueWritesNothing) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  SCInst* const b = add->GetSrcDef(2);
  b->mask = ChannelSet::Of(kX, kW);
  SCValueNumbering numbering(unit);
  SCSimplifyContext(numbering, add).KeepPreviousValue(2);
  EXPECT_TRUE(add->WrittenChannels().Empty());
  EXPECT_EQ(add->GetExtraSrcDef(), b);
  EXPECT_EQ(add->GetSwizzle(add->numSrcs), Swizzle(kX, Swizzle::kUnused, Swizzle::kUnused, kW));

  SCInst* const partial = AddOfTwoValues(ChannelSet::Of(kZ));
  SCInst* const previous = AddValue();
  partial->AddExtraSrc(previous);
  const u32 count = partial->numSrcs;
  SCSimplifyContext(numbering, partial).KeepPreviousValue(1);
  EXPECT_TRUE(partial->WrittenChannels().Empty());
  EXPECT_EQ(partial->numSrcs, count);
  EXPECT_EQ(partial->GetExtraSrcDef(), previous);
}

// A move of a definition may read it negated; it drops the clamp and the output scale, and keeps the result modes.
TEST_F(RewritePrimitives, AMoveOfADefinitionMayNegateItAndKeepsTheResultModes) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  SCInst* const value = AddValue();
  add->Set(InstFlag::Clamp);
  add->outputScale = 1;
  add->modes.denormals = 1;
  SCValueNumbering numbering(unit);
  SCSimplifyContext(numbering, add).ReplaceByDef(value, kYYYY, true);
  EXPECT_TRUE(add->Is(IrOp::Mov));
  EXPECT_EQ(add->numSrcs, 1u);
  EXPECT_EQ(add->GetSrcDef(1), value);
  EXPECT_EQ(add->GetSwizzle(1), kYYYY);
  EXPECT_TRUE(add->GetSrcNeg(1));
  EXPECT_FALSE(add->Has(InstFlag::Clamp));
  EXPECT_EQ(add->outputScale, 0);
  EXPECT_EQ(add->modes.denormals, 1);
}

// Known results become a move of a literal that holds them. What was folded in the channels that the move does not
// write goes, and the move keeps the fixed register that the instruction wrote.
TEST_F(RewritePrimitives, AMoveOfConstantsWritesTheInstructionsRegisterAndNothingElse) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  add->SetDstReg(RegType::Temp, 5);
  add->Set(InstFlag::Clamp);
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, add);
  context.FoldedChannels().Set(kZ, FloatBits(2.0f));
  ConstantVector values;
  values.Set(kX, FloatBits(1.0f));
  values.Set(kY, FloatBits(-3.0f));
  context.ReplaceByConstants(values);
  EXPECT_TRUE(add->Is(IrOp::Mov));
  EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kX))->value, FloatBits(1.0f));
  EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kY))->value, FloatBits(-3.0f));
  EXPECT_FALSE(add->Has(InstFlag::Clamp));
  EXPECT_TRUE(add->flags.HasAll(InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::Root));
  EXPECT_EQ(add->Dst().regNum, 5);
  EXPECT_TRUE(context.FoldedChannels().known.Empty());
}

// Known results are read from the target's float literal that holds them in the channels written: the one there is, or
// a new one. The move drops the clamp and the output scale.
TEST_F(RewritePrimitives, KnownResultsAreReadFromTheFloatLiteralThatHoldsThem) {
  ConstantVector ones;
  for (const u32 channel : {kX, kY, kZ}) ones.Set(channel, FloatBits(1.0f));
  SCValueNumbering numbering(unit);
  SCInst* literal = nullptr;
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY, kZ));
    add->Set(InstFlag::Clamp);
    add->outputScale = -1;
    ASSERT_TRUE(SCSimplifyContext(numbering, add).ReplaceByConstants(ones));
    EXPECT_TRUE(add->Is(IrOp::Mov));
    ASSERT_NE(add->GetSrcDef(1), nullptr);
    EXPECT_EQ(add->GetSrcDef(1)->DstType(), RegType::FloatLiteral);
    EXPECT_EQ(add->GetSwizzle(1), Swizzle(kX, kY, kZ, Swizzle::kUnused));
    EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kX, kY, kZ))->value, FloatBits(1.0f));
    EXPECT_FALSE(add->Has(InstFlag::Clamp));
    EXPECT_EQ(add->outputScale, 0);
    if (literal) {
      EXPECT_EQ(add->GetSrcDef(1), literal) << "the literal is found again";
    }
    literal = add->GetSrcDef(1);
  }

  // No channel written holds no value to look for, and a channel written whose value is not known has none that a
  // literal, or its negation, could hold: nothing is done.
  SCInst* const idle = AddOfTwoValues(ChannelSet());
  EXPECT_FALSE(SCSimplifyContext(numbering, idle).ReplaceByConstants(ones));
  EXPECT_TRUE(idle->Is(IrOp::FAdd));
  SCInst* const wide = AddOfTwoValues(kAllChannels);
  wide->Set(InstFlag::Clamp);
  EXPECT_FALSE(SCSimplifyContext(numbering, wide).ReplaceByConstants(ones));
  EXPECT_TRUE(wide->Is(IrOp::FAdd));
  EXPECT_TRUE(wide->Has(InstFlag::Clamp));
  EXPECT_EQ(wide->numSrcs, 2u);
}

// -2 is read negated from the literal of 2 that is there, and takes no literal of its own; a literal of -2 that is
// there is read as it is.
TEST_F(RewritePrimitives, KnownResultsAreReadNegatedFromALiteralOfTheirNegations) {
  ConstantVector twos, minusTwos;
  for (const u32 channel : {kX, kY}) {
    twos.Set(channel, FloatBits(2.0f));
    minusTwos.Set(channel, FloatBits(-2.0f));
  }
  SCValueNumbering numbering(unit);
  SCInst* const first = AddOfTwoValues(ChannelSet::Of(kX, kY));
  ASSERT_TRUE(SCSimplifyContext(numbering, first).ReplaceByConstants(twos));
  SCInst* const two = first->GetSrcDef(1);

  SCInst* const negated = AddOfTwoValues(ChannelSet::Of(kX, kY));
  negated->Set(InstFlag::Clamp);
  ASSERT_TRUE(SCSimplifyContext(numbering, negated).ReplaceByConstants(minusTwos));
  EXPECT_TRUE(negated->Is(IrOp::Mov));
  EXPECT_EQ(negated->GetSrcDef(1), two);
  EXPECT_TRUE(negated->GetSrcNeg(1));
  EXPECT_FALSE(negated->Has(InstFlag::Clamp));
  EXPECT_EQ(negated->GetSwizzle(1), Swizzle(kX, kY, Swizzle::kUnused, Swizzle::kUnused));

  SCInst* const minusTwo = unit.literals.FindOrCreateFloat(minusTwos, ChannelSet::Of(kX, kY));
  SCInst* const plain = AddOfTwoValues(ChannelSet::Of(kX, kY));
  ASSERT_TRUE(SCSimplifyContext(numbering, plain).ReplaceByConstants(minusTwos));
  EXPECT_EQ(plain->GetSrcDef(1), minusTwo);
  EXPECT_FALSE(plain->GetSrcNeg(1));
}

// Integer results are held as bits, in a literal of that kind, by the move that takes the instruction's place; with a
// channel written whose value is not known, or none written, nothing is done.
TEST_F(RewritePrimitives, KnownIntegerResultsAreReadFromAnIntegerLiteral) {
  ConstantVector values;
  values.Set(kX, 7);
  values.Set(kY, 8);
  SCValueNumbering numbering(unit);
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  add->AddExtraSrc(AddValue());
  SCInst* const previous = add->GetExtraSrcDef();
  ASSERT_TRUE(SCSimplifyContext(numbering, add).ReplaceByConstants(values, LiteralKind::Integer));
  EXPECT_TRUE(add->Is(IrOp::Mov));
  EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kX)), IntLiteral(7));
  EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kY)), IntLiteral(8));
  EXPECT_EQ(add->GetExtraSrcDef(), previous);

  for (const ChannelSet written : {ChannelSet(), ChannelSet::Of(kX, kZ)}) {
    SCInst* const idle = AddOfTwoValues(written);
    EXPECT_FALSE(SCSimplifyContext(numbering, idle).ReplaceByConstants(values, LiteralKind::Integer));
    EXPECT_TRUE(idle->Is(IrOp::FAdd));
    EXPECT_EQ(idle->numSrcs, 2u);
  }
}

// A move of a literal vector keeps the clamp and the output scale, which still act on it, and forgets what was folded
// in the channels that it does not write.
TEST_F(RewritePrimitives, AMoveOfALiteralKeepsTheResultModifiersAndOnlyItsChannels) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY));
  add->Set(InstFlag::Clamp);
  add->outputScale = 1;
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, add);
  context.FoldedChannels().Set(kX, FloatBits(3.0f));
  context.FoldedChannels().Set(kW, FloatBits(2.0f));
  ConstantVector values;
  values.Set(kX, FloatBits(3.0f));
  values.Set(kY, FloatBits(-0.5f));
  ASSERT_TRUE(context.ReplaceByLiteral(values));
  EXPECT_TRUE(add->Is(IrOp::Mov));
  EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kX))->value, FloatBits(3.0f));
  EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kY))->value, FloatBits(-0.5f));
  EXPECT_TRUE(add->Has(InstFlag::Clamp));
  EXPECT_EQ(add->outputScale, 1);
  EXPECT_EQ(context.FoldedChannels().known, ChannelSet::Of(kX));
}

// A move of one component of a source reads the selector that the source had in that channel in every position, with
// the source's modifiers.
TEST_F(RewritePrimitives, AMoveOfOneComponentReadsItsSelectorEverywhere) {
  SCInst* const add = AddOfTwoValues(ChannelSet::Of(kX, kY, kZ, kW));
  add->SetSwizzle(1, {kW, kZ, kY, kX});
  add->Operand(1).abs = true;
  SCInst* const a = add->GetSrcDef(1);
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, add);
  context.ReplaceWith(IrOp::Mov, {context.SrcChannel(1, kY)});
  EXPECT_TRUE(add->Is(IrOp::Mov));
  EXPECT_EQ(add->GetSrcDef(1), a);
  EXPECT_EQ(add->GetSwizzle(1), Swizzle::Replicate(kZ));
  EXPECT_TRUE(add->GetSrcAbs(1));
  EXPECT_FALSE(add->GetSrcNeg(1));
}

// One channel is nothing to split, a shared register is written whole or not at all, and the maker of a carry stays
// right before the instruction that reads it.
TEST_F(RewritePrimitives, SplittingLeavesAOneChannelWriteASharedRegisterAndACarryAlone) {
  SCInst* const single = AddOfTwoValues(ChannelSet::Of(kZ));
  SCInst* const shared = AddOfTwoValues(ChannelSet::Of(kX, kY));
  shared->SetOperandReg(0, RegType::Shared, 3);
  SCInst* const sharedByIndex = Add(IrOp::Mov, {AddValue()});
  sharedByIndex->mask = ChannelSet::Of(kX, kY);
  sharedByIndex->SetOperandReg(0, RegType::SharedIndexed, 0);
  SCInst* const carried = Add(IrOp::IAdd, {AddValue(), AddValue()});
  carried->mask = ChannelSet::Of(kX, kY);
  Add(IrOp::SecondaryResult, {carried});
  for (SCInst* const inst : {single, shared, sharedByIndex, carried}) {
    const ChannelSet written = inst->WrittenChannels();
    SCInst* const next = inst->Next();
    Split(inst, written.First());
    EXPECT_EQ(inst->WrittenChannels(), written);
    EXPECT_EQ(inst->Next(), next);
  }
}

// Where no literal holds the results or their negations, one constant in every channel written is read where its
// record says: from the channel of the literal that produced it, or, for a form derived from such a constant, from the
// constant's producer with the negation or scale of the form. Other results, and a constant whose producer no longer
// holds it, take a literal of their own. The clamp and the output scale that gave the results go in every case.
TEST_F(RewritePrimitives, KnownResultsAreReadWhereTheirConstantsRecordSays) {
  SCValueNumbering numbering(unit);
  SCInst* const produced = unit.literals.FindOrCreate(std::array{FloatLiteral(5.0f), FloatLiteral(3.0f)}).def;
  SCInst* const stale = unit.literals.FindOrCreate(std::array{FloatLiteral(6.0f)}).def;
  numbering.ValuesOf(produced);
  numbering.ValuesOf(stale);
  stale->Literal().components[kX] = FloatLiteral(8.0f);

  SCValueTable& table = numbering.Table();
  const auto derive = [&](float value, u8 forms, i8 scale) {
    SCConstantRecord& record = table.GetConstantRecord(FloatBits(value));
    record.marker = SCConstantRecord::kProduced;
    record.derivedForms = forms;
    record.markedValue = FloatBits(3.0f);
    record.scale = scale;
  };
  derive(-3.0f, SCConstantRecord::kNegated, 0);
  derive(12.0f, SCConstantRecord::kScaled, 2);
  derive(-6.0f, SCConstantRecord::kNegated | SCConstantRecord::kScaled, 1);
  derive(9.0f, 0x4, 3);

  struct Case {
    const char* name;
    float x, y;
    ChannelSet written;
    SCInst* def;  // Null for a new float literal.
    Swizzle swizzle;
    bool neg;
    i8 scale;
  };
  const Swizzle yyyy = Swizzle::Replicate(kY), xy = Swizzle::IdentityOn(ChannelSet::Of(kX, kY));
  const Case cases[] = {
      {"produced", 3.0f, 3.0f, ChannelSet::Of(kX, kY), produced, yyyy, false, 0},
      {"produced in x", 5.0f, 0, ChannelSet::Of(kX), produced, Swizzle::Replicate(kX), false, 0},
      {"negated", -3.0f, -3.0f, ChannelSet::Of(kX, kY), produced, yyyy, true, 0},
      {"scaled", 12.0f, 12.0f, ChannelSet::Of(kX, kY), produced, yyyy, false, 2},
      {"negated and scaled", -6.0f, -6.0f, ChannelSet::Of(kX, kY), produced, yyyy, true, 1},
      {"a further form", 9.0f, 9.0f, ChannelSet::Of(kX, kY), produced, yyyy, false, 0},
      {"two constants", 3.0f, 5.0f, ChannelSet::Of(kX, kY), nullptr, xy, false, 0},
      {"unmarked", 7.0f, 7.0f, ChannelSet::Of(kX, kY), nullptr, xy, false, 0},
      {"no longer held", 6.0f, 6.0f, ChannelSet::Of(kX, kY), nullptr, xy, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCInst* const add = AddOfTwoValues(c.written);
    add->Set(InstFlag::Clamp);
    add->outputScale = -1;
    ConstantVector values;
    values.Set(kX, FloatBits(c.x));
    if (c.written.Has(kY)) values.Set(kY, FloatBits(c.y));
    ASSERT_TRUE(SCSimplifyContext(numbering, add).ReplaceByConstants(values));
    EXPECT_TRUE(add->Is(IrOp::Mov));
    ASSERT_NE(add->GetSrcDef(1), nullptr);
    if (c.def) {
      EXPECT_EQ(add->GetSrcDef(1), c.def);
    } else {
      EXPECT_EQ(add->GetSrcDef(1)->DstType(), RegType::FloatLiteral);
      EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kX))->value, FloatBits(c.x));
    }
    EXPECT_EQ(add->GetSwizzle(1), c.swizzle);
    EXPECT_EQ(add->GetSrcNeg(1), c.neg);
    EXPECT_FALSE(add->Has(InstFlag::Clamp));
    EXPECT_EQ(add->outputScale, c.scale);
    EXPECT_EQ(add->numSrcs, 1u);
  }
}

// The first literal to hold a constant that is not marked produces it; one that may stand inline stays as the target
// marked it, and a derived form becomes the plain constant of the literal that holds its bits.
TEST_F(RewritePrimitives, TheFirstLiteralThatHoldsAConstantProducesIt) {
  SCValueNumbering numbering(unit);
  SCValueTable& table = numbering.Table();
  SCConstantRecord& derivedForm = table.GetConstantRecord(FloatBits(-2.5f));
  derivedForm.marker = SCConstantRecord::kProduced;
  derivedForm.derivedForms = SCConstantRecord::kNegated;
  derivedForm.markedValue = FloatBits(2.5f);

  SCInst* const first = unit.literals.FindOrCreate(std::array{FloatLiteral(0.0f), FloatLiteral(7.0f)}).def;
  SCInst* const second = unit.literals.FindOrCreate(std::array{FloatLiteral(7.0f), FloatLiteral(-2.5f)}).def;
  numbering.ValuesOf(first);
  numbering.ValuesOf(second);

  // Records move as the table grows, so they are looked up after the numbering.
  const SCConstantRecord& seven = table.GetConstantRecord(FloatBits(7.0f));
  EXPECT_EQ(seven.marker, SCConstantRecord::kProduced);
  EXPECT_EQ(seven.producer.def, first);
  EXPECT_EQ(seven.producer.component, kY);
  EXPECT_EQ(seven.markedValue, FloatBits(7.0f));
  const SCConstantRecord& zero = table.GetConstantRecord(FloatBits(0.0f));
  EXPECT_EQ(zero.marker, SCConstantRecord::kInline);
  EXPECT_EQ(zero.producer.def, nullptr);
  const SCConstantRecord& derived = table.GetConstantRecord(FloatBits(-2.5f));
  EXPECT_EQ(derived.marker, SCConstantRecord::kProduced);
  EXPECT_FALSE(derived.IsDerived());
  EXPECT_EQ(derived.producer.def, second);
  EXPECT_EQ(derived.markedValue, FloatBits(-2.5f));
}

// The lookup finds only the literals that are there, and nothing for a swizzle that reads no position.
TEST_F(RewritePrimitives, TheLiteralLookupFindsWhatIsThereAndMakesNothing) {
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, AddOfTwoValues(ChannelSet::Of(kX, kY)));
  ConstantVector values;
  values.Set(kX, FloatBits(2.0f));
  values.Set(kY, FloatBits(-4.0f));
  const u32 instsBefore = unit.Entry()->CountInsts();
  Swizzle swizzle = Swizzle::IdentityOn(ChannelSet::Of(kX, kY));
  EXPECT_EQ(context.FindLiteralDef(values, swizzle), nullptr);
  EXPECT_EQ(unit.Entry()->CountInsts(), instsBefore);

  SCInst* const literal = unit.literals.FindOrCreateFloat(values, ChannelSet::Of(kX, kY));
  EXPECT_EQ(context.FindLiteralDef(values, swizzle), literal);
  EXPECT_EQ(swizzle, Swizzle::IdentityOn(ChannelSet::Of(kX, kY)));
  Swizzle none = Swizzle::Unused();
  EXPECT_EQ(context.FindLiteralDef(values, none), nullptr);
}

// A multiply-add whose product is known adds source 3 to a literal of the product: one that holds it, or negated one
// that holds its negation, or else the pool's. Source 3, the result modifiers and the previous value stay.
TEST_F(RewritePrimitives, AKnownProductIsAddedFromTheLiteralThatHoldsIt) {
  ConstantVector three, nine, minusNine;
  for (const u32 channel : {kX, kY}) {
    three.Set(channel, FloatBits(3.0f));
    nine.Set(channel, FloatBits(9.0f));
    minusNine.Set(channel, FloatBits(-9.0f));
  }
  const ChannelSet xy = ChannelSet::Of(kX, kY);
  SCInst* const factor = unit.literals.FindOrCreateFloat(three, xy);
  const auto madOfThrees = [&] {
    SCInst* const mad = Add(IrOp::FMad, {factor, factor, AddValue()});
    mad->mask = xy;
    mad->SetSwizzle(3, {kW, kZ, kY, kX});
    mad->Operand(3).abs = true;
    mad->Set(InstFlag::Clamp);
    mad->AddExtraSrc(AddValue());
    return mad;
  };
  SCValueNumbering numbering(unit);

  SCInst* const pooled = madOfThrees();
  SCInst* const addend = pooled->GetSrcDef(3);
  SCSimplifyContext first(numbering, pooled);
  ASSERT_TRUE(SimplifyByOpcode(first));
  EXPECT_TRUE(pooled->Is(IrOp::FAdd));
  EXPECT_EQ(pooled->GetSrcDef(1)->DstType(), RegType::Literal);
  EXPECT_EQ(pooled->GetSrcLiteral(1, xy)->value, FloatBits(9.0f));
  EXPECT_EQ(pooled->GetSrcDef(2), addend);
  EXPECT_EQ(pooled->GetSwizzle(2), Swizzle(kW, kZ, kY, kX));
  EXPECT_TRUE(pooled->GetSrcAbs(2));
  EXPECT_TRUE(pooled->Has(InstFlag::Clamp));
  EXPECT_TRUE(pooled->HasExtraSrc());

  SCInst* const held = unit.literals.FindOrCreateFloat(minusNine, xy);
  SCInst* const negated = madOfThrees();
  SCSimplifyContext second(numbering, negated);
  ASSERT_TRUE(SimplifyByOpcode(second));
  EXPECT_TRUE(negated->Is(IrOp::FAdd));
  EXPECT_EQ(negated->GetSrcDef(1), held);
  EXPECT_TRUE(negated->GetSrcNeg(1));
  EXPECT_EQ(negated->GetSwizzle(1), Swizzle::IdentityOn(xy));

  SCInst* const plain = unit.literals.FindOrCreateFloat(nine, xy);
  SCInst* const direct = madOfThrees();
  SCSimplifyContext third(numbering, direct);
  ASSERT_TRUE(SimplifyByOpcode(third));
  EXPECT_EQ(direct->GetSrcDef(1), plain);
  EXPECT_FALSE(direct->GetSrcNeg(1));
  EXPECT_TRUE(direct->HasExtraSrc());
  EXPECT_EQ(direct->numSrcs, 3u);
}

// Folding every channel needs no rewrite of the client's limit: the instruction becomes a move of its results at the
// limit too.
TEST_F(RewritePrimitives, AnInstructionWhoseChannelsAllFoldBecomesAMoveAtTheRewriteLimit) {
  compiler->limits.rewrites = 0;
  SCInst* const add = AddOfTwoValues(kChannelsXY);
  ConstantVector constants;
  for (const u32 channel : kAllChannels) constants.Set(channel, FloatBits(float(channel) + 2));
  SetSrcConstants(add, 1, constants, LiteralKind::Float);
  SetSrcConstants(add, 2, constants, LiteralKind::Float);
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, add);
  EXPECT_TRUE(SimplifyByOpcode(context));
  EXPECT_TRUE(add->Is(IrOp::Mov)) << PrintInst(add);
  EXPECT_EQ(unit.numbering.rewrites, 0);
}

// x of (3, 2) + (1, u) is 4. The walk that builds SSA form splits x off and moves 4 there, with one rewrite of the
// client's limit; a later walk keeps the add whole, and tells the readers of its x that it is 4 unless the limit has
// been reached.
TEST_F(RewritePrimitives, APartlyFoldedInstructionIsSplitOnlyByTheWalkThatBuildsSsa) {
  struct Row {
    const char* name;
    bool buildsSsa;
    bool atLimit;
    bool splits;
    bool records;
  };
  const Row rows[] = {
      {"building SSA form", true, false, true, false},
      {"building SSA form at the limit", true, true, true, false},
      {"a later walk", false, false, false, true},
      {"a later walk at the limit", false, true, false, false},
  };
  compiler->Options().Set(Option::PresplitChannels);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SCInst* const add = AddOfTwoValues(kChannelsXY);
    ConstantVector constants;
    constants.Set(kX, FloatBits(3.0f));
    constants.Set(kY, FloatBits(2.0f));
    SetSrcConstants(add, 1, constants, LiteralKind::Float);
    Swizzle oneInX = Swizzle::Identity();
    oneInX.Set(kX, Swizzle::kOne);
    add->SetSwizzle(2, oneInX);
    compiler->limits.rewrites = row.atLimit ? 0 : 0x7FFFFFFF;
    unit.numbering.rewrites = 0;
    SCValueNumbering numbering(unit);
    numbering.buildsSsa = row.buildsSsa;
    SCSimplifyContext context(numbering, add);
    SimplifyByOpcode(context);
    EXPECT_EQ(add->Is(IrOp::Mov), row.splits) << PrintInst(add);
    EXPECT_EQ(add->WrittenChannels(), row.splits ? kChannelsX : kChannelsXY) << PrintInst(add);
    if (row.splits) {
      ASSERT_TRUE(add->Next()->Is(IrOp::FAdd));
      EXPECT_EQ(add->Next()->WrittenChannels(), ChannelSet::Of(kY));
      EXPECT_EQ(unit.numbering.rewrites, 1);
    } else {
      EXPECT_EQ(context.FoldedChannels().known, row.records ? kChannelsX : ChannelSet());
      if (row.records) {
        EXPECT_EQ(context.FoldedChannels().values[kX], FloatBits(4.0f));
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc
