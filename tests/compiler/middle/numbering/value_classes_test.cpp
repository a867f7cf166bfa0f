// How a source is read decides what its constants are: copies are followed to what they copy.
#include "compiler/middle/numbering/value_classes.h"

#include "compiler/middle/numbering/simplify_context.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class SourceNumberKinds : public UnitFixture {
 protected:
  // A literal of an integer in channel x and a float in channel y.
  SCInst* IntegerThenFloat() {
    SCInst* const literal = Add(Literal);
    literal->Literal().Set(kX, IntLiteral(3));
    literal->Literal().Set(kY, FloatLiteral(0.5f));
    return literal;
  }

  SCInst* Copy(SCInst* of, Swizzle swizzle = Swizzle::Identity()) {
    SCInst* const move = Add(Mov, {of});
    move->SetSwizzle(1, swizzle);
    return move;
  }
};

TEST_F(SourceNumberKinds, ACopyReadsItsValueAsTheInstructionThatMadeItDoes) {
  SCInst* const literal = IntegerThenFloat();
  SCInst* const integerSum = Add(IAdd, {AddValue(), AddValue()});
  SCInst* const floatSum = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const phi = Add(Phi, {integerSum, floatSum});
  struct Case {
    const char* name;
    const SCInst* inst;
    u32 channel;
    NumberKind kind;
  };
  const Case cases[] = {
      {"an integer component of a literal", Copy(literal), kX, NumberKind::Integer},
      {"a float component of a literal", Copy(literal), kY, NumberKind::Float},
      {"the float component, through the swizzle", Copy(literal, Swizzle::Replicate(kY)), kX, NumberKind::Float},
      {"an integer sum", Copy(integerSum), kX, NumberKind::Integer},
      {"a float sum", Copy(floatSum), kZ, NumberKind::Float},
      {"an integer sum through two copies", Copy(Copy(integerSum)), kW, NumberKind::Integer},
      {"a join of values of either kind", Copy(phi), kX, NumberKind::Unknown},
      {"the integer component read by a float sum", Add(FAdd, {literal, AddValue()}), kX, NumberKind::Float},
      {"a float component read by an integer sum", Add(IAdd, {literal, AddValue()}), kY, NumberKind::Integer},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(GetSourceNumberKind(test.inst, 1, test.channel), test.kind);
  }
  EXPECT_EQ(GetDirectSourceNumberKind(Copy(integerSum), 1), NumberKind::Float) << "a move itself works on floats";
}

// What an instruction writes is an integer where it reads integers or makes one from floats, through copies as well.
TEST_F(SourceNumberKinds, WhatAnInstructionWritesIsOfTheKindOfItsResult) {
  SCInst* const truncated = Add(FToI, {AddValue()});
  SCInst* const converted = Add(IToF, {AddValue()});
  SCInst* const floatSum = Add(FAdd, {AddValue(), AddValue()});
  EXPECT_EQ(GetSourceNumberKind(truncated, 0, kX), NumberKind::Integer);
  EXPECT_EQ(GetSourceNumberKind(truncated, 1, kX), NumberKind::Float);
  EXPECT_EQ(GetSourceNumberKind(converted, 0, kX), NumberKind::Integer);
  EXPECT_EQ(GetSourceNumberKind(floatSum, 0, kX), NumberKind::Float);
  EXPECT_EQ(GetSourceNumberKind(Copy(truncated), 0, kY), NumberKind::Integer);
  EXPECT_EQ(GetSourceNumberKind(Copy(truncated), 1, kY), NumberKind::Float);
}

TEST_F(SourceNumberKinds, AConstantOfUnknownKindHasNoClasses) {
  for (const u32 bits : {0u, 1u, FloatBits(1), UINT32_MAX}) {
    const ValueClasses classes = ClassifyConstant(bits, NumberKind::Unknown);
    EXPECT_EQ(classes.sign, SignClass::Unknown);
    EXPECT_EQ(classes.range, RangeClass::Unknown);
  }
}

// Knowing only that a value is not zero says nothing of its size or of its negation. A clamp takes what is at most zero
// to at least zero. A scale up keeps every sign but only a zero's range; a scale down may take a small value to zero,
// and keeps within [-1, 1] what lies there.
TEST(ValueClasses, ModifiersOfSourcesAndResultsFollowTheirTables) {
  using enum SignClass;
  struct Case {
    const char* name;
    ValueClasses classes;
    ValueClasses expected;
  };
  const auto source = [](ValueClasses classes, bool abs, bool neg) { return ApplyModifiers(classes, abs, neg, false); };
  const auto result = [](ValueClasses classes, i32 scale, bool clamp) {
    return ApplyResultModifiers(classes, scale, clamp);
  };
  const Case cases[] = {
      {"the size of a value not zero", source({NonZero}, true, false), {Unknown}},
      {"the negation of a value not zero", source({NonZero}, false, true), {Unknown}},
      {"the negation of one", source({Positive, RangeClass::One}, false, true), {Negative, RangeClass::MinusOne}},
      {"the negated size of a negative value",
       source({Negative, RangeClass::MinusOne}, true, true),
       {Negative, RangeClass::MinusOne}},
      {"a clamped value at most zero",
       result({NonPositive, RangeClass::NegativeUnit}, 0, true),
       {NonNegative, RangeClass::Zero}},
      {"a clamped unknown value", result({}, 0, true), {NonNegative, RangeClass::Unit}},
      {"one scaled up", result({Positive, RangeClass::One}, 1, false), {Positive}},
      {"a negative value scaled up", result({Negative, RangeClass::NegativeUnit}, 2, false), {Negative}},
      {"zero scaled up", result({Zero, RangeClass::Zero}, 3, false), {Zero, RangeClass::Zero}},
      {"one scaled down", result({Positive, RangeClass::One}, -1, false), {NonNegative, RangeClass::Unit}},
      {"minus one scaled down",
       result({Negative, RangeClass::MinusOne}, -3, false),
       {NonPositive, RangeClass::NegativeUnit}},
      {"a value within [0, 1] scaled down",
       result({NonNegative, RangeClass::Unit}, -1, false),
       {NonNegative, RangeClass::Unit}},
      {"a value not zero scaled down", result({NonZero}, -2, false), {Unknown}},
      {"one scaled up and clamped", result({Positive, RangeClass::One}, 1, true), {Positive, RangeClass::Unit}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.classes.sign, test.expected.sign);
    EXPECT_EQ(test.classes.range, test.expected.range);
  }
}

class DestinationClasses : public UnitFixture {
 protected:
  DestinationClasses() { EnterSsaForm(); }
};

// A clamp takes an unknown result into [0, 1] and says so; without one the classes stay as the sources leave them.
TEST_F(DestinationClasses, TheClampOfAnUnknownSumChangesItsRange) {
  for (const bool clamp : {false, true}) {
    SCOPED_TRACE(clamp);
    SCInst* const sum = Add(FAdd, {AddValue(), AddValue()});
    sum->Set(InstFlag::Clamp, clamp);
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, sum);
    bool changed = !clamp;
    const ValueClasses classes = ComputeResultClasses(context, kX, &changed);
    EXPECT_EQ(changed, clamp);
    EXPECT_EQ(classes.sign, clamp ? SignClass::NonNegative : SignClass::Unknown);
    EXPECT_EQ(classes.range, clamp ? RangeClass::Unit : RangeClass::Unknown);
  }
}

// A folded channel has the classes of its constant, read as the instruction writes it; another written channel those
// of its value, and an unwritten one none.
TEST_F(DestinationClasses, AWrittenChannelHasTheClassesOfItsConstantOrItsValue) {
  SCInst* const sum = Add(FAdd, {AddValue(), AddValue()});
  sum->Set(InstFlag::Clamp);
  sum->mask = ChannelSet::Of(kX, kY, kW);
  SCInst* const truncated = Add(FToI, {AddValue()});
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, sum);
  context.FoldedChannels().Set(kY, FloatBits(0.5f));
  numbering.Number(context);
  SCSimplifyContext integer(numbering, truncated);
  integer.FoldedChannels().Set(kX, UINT32_MAX);
  numbering.Number(integer);
  struct Case {
    const char* name;
    ValueClasses classes;
    SignClass sign;
    RangeClass range;
  };
  const Case cases[] = {
      {"a computed channel, clamped", ComputeDstClasses(context, kX), SignClass::NonNegative, RangeClass::Unit},
      {"a folded half", ComputeDstClasses(context, kY), SignClass::Positive, RangeClass::Unit},
      {"an unwritten channel", ComputeDstClasses(context, kZ), SignClass::Unknown, RangeClass::Unknown},
      {"an integer minus one", ComputeDstClasses(integer, kX), SignClass::Negative, RangeClass::MinusOne},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.classes.sign, test.sign);
    EXPECT_EQ(test.classes.range, test.range);
  }
}

}  // namespace
}  // namespace qor::sc
