// How a source is read decides what its constants are: copies are followed to what they copy.
#include "compiler/middle/numbering/value_classes.h"

#include <string_view>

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

  // A select reads what it picks as the kind that its condition compares.
  for (const auto& [op, kind] : {std::pair{FSelectEq, NumberKind::Float},
                                 {FSelectGe, NumberKind::Float},
                                 {FSelectGt, NumberKind::Float},
                                 {Select, NumberKind::Integer},
                                 {ISelectGt, NumberKind::Integer},
                                 {ISelectGe, NumberKind::Integer}}) {
    SCInst* const select = Add(op, {AddValue(), AddValue(), AddValue()});
    const Condition condition = select->GetCompareCondition();
    ASSERT_NE(condition, Condition::None) << ToUnderlying(op);
    EXPECT_EQ(IsFloatCondition(condition), kind == NumberKind::Float) << ToUnderlying(op);
    for (const u32 k : {1u, 2u, 3u}) EXPECT_EQ(GetDirectSourceNumberKind(select, k), kind) << ToUnderlying(op) << k;
  }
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

// Only a zero is the same read as either kind.
TEST_F(SourceNumberKinds, AConstantOfUnknownKindHasNoClassesUnlessItIsZero) {
  for (const u32 bits : {1u, FloatBits(1), FloatBits(-0.0f), UINT32_MAX}) {
    const ValueClasses classes = ClassifyConstant(bits, NumberKind::Unknown);
    EXPECT_EQ(classes.sign, SignClass::Unknown) << bits;
    EXPECT_EQ(classes.range, RangeClass::Unknown) << bits;
  }
  for (const NumberKind kind : {NumberKind::Integer, NumberKind::Float, NumberKind::Unknown}) {
    const ValueClasses zero = ClassifyConstant(0, kind);
    EXPECT_EQ(zero.sign, SignClass::Zero) << int(kind);
    EXPECT_EQ(zero.range, RangeClass::Zero) << int(kind);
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

// The modifiers of an integer source act on its sign bit: a negated zero is the most negative integer and the size of
// minus one the largest, so what is known of the unmodified value says nothing. A constant is read modified.
TEST_F(SourceNumberKinds, AModifiedIntegerSourceHasOnlyTheClassesOfItsConstant) {
  EnterSsaForm();
  SCInst* const value = AddValue();
  const LiteralComponent integerZero = IntLiteral(0);
  SCInst* const zero = unit.literals.FindOrCreate({&integerZero, 1}).def;
  SCValueNumbering numbering(unit);
  SCValueRecord& record = numbering.Table().RecordOf(numbering.ValuesOf(value).numbers[kX]);
  for (const auto& [abs, neg] : {std::pair{false, true}, {true, false}}) {
    SCInst* const sum = Add(IAdd, {value, zero});
    sum->Operand(1).neg = sum->Operand(2).neg = neg;
    sum->Operand(1).abs = sum->Operand(2).abs = abs;
    const SCSimplifyContext context(numbering, sum);
    for (const ValueClasses known : {ValueClasses{SignClass::Zero, RangeClass::Zero, NumberKind::Integer},
                                     ValueClasses{SignClass::Negative, RangeClass::MinusOne, NumberKind::Integer}}) {
      record.classes = known;
      const ValueClasses classes = context.SrcClasses(1, kX);
      EXPECT_EQ(classes.sign, SignClass::Unknown) << abs;
      EXPECT_EQ(classes.range, RangeClass::Unknown) << abs;
    }
    EXPECT_EQ(context.SrcClasses(2, kX).sign, neg ? SignClass::Negative : SignClass::Zero) << abs;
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

// A channel that nothing wrote is a value of its own, and the modifiers that read it bound it as they bound any other:
// the sum of two absolute values of it is at least zero, and their negations at most zero. Where a NaN must be kept,
// the absolute value of an unknown tells nothing.
TEST_F(DestinationClasses, ModifiersBoundAChannelThatNothingWrote) {
  struct Case {
    const char* name;
    bool abs, neg, precise;
    SignClass sign;
  };
  const Case cases[] = {
      {"plain", false, false, false, SignClass::Unknown},
      {"absolute values", true, false, false, SignClass::NonNegative},
      {"negated absolute values", true, true, false, SignClass::NonPositive},
      {"absolute values where NaNs are kept", true, false, true, SignClass::Unknown},
  };
  compiler->Options().Set(Option::NonIeeeMath);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SCInst* const sum = Add(FAdd, {AddValue(), AddValue()});
    sum->Set(InstFlag::Precise, test.precise);
    for (const u32 k : {1u, 2u}) {
      sum->Operand(k).abs = test.abs;
      sum->Operand(k).neg = test.neg;
    }
    SCValueNumbering numbering(unit);
    const ValueNumber value = numbering.ValuesOf(sum).numbers[kX];
    ASSERT_GT(value, 0);
    EXPECT_EQ(numbering.Table().RecordOf(value).classes.sign, test.sign);
  }
}

// The clamp and the scale act on a 32-bit float, however it is rounded and whether its denormals are kept. Of an
// integer, or a result written as a half, the tables tell nothing, and the clamp may have changed anything: what the
// instruction writes is no value in [0, 1] either, for an integer that saturates is bounded by its type.
TEST_F(DestinationClasses, OnlyAPlainFloatResultTakesTheClassesOfItsClamp) {
  struct Case {
    const char* name;
    IrOp op;
    ResultModes modes;
    bool hasClasses;
  };
  const Case cases[] = {
      {"a float sum", FAdd, {}, true},
      {"an integer sum", IAdd, {}, false},
      {"a float sum written as a half", FAdd, {.halfResult = 1}, false},
      {"a float sum with denormals flushed", FAdd, {.denormals = 1}, true},
      {"a float sum rounded toward zero", FAdd, {.rounding = 4}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SCInst* const sum = Add(test.op, {AddValue(), AddValue()});
    sum->Set(InstFlag::Clamp);
    sum->modes = test.modes;
    SCValueNumbering numbering(unit);
    bool changed = false;
    const ValueClasses classes = ComputeResultClasses(SCSimplifyContext(numbering, sum), kX, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(classes.sign, test.hasClasses ? SignClass::NonNegative : SignClass::Unknown);
    EXPECT_EQ(classes.range, test.hasClasses ? RangeClass::Unit : RangeClass::Unknown);
    const ValueClasses written = numbering.ValuesOf(sum).classes[kX];
    EXPECT_EQ(written.sign, classes.sign);
    EXPECT_EQ(written.range, classes.range);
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
  const SCChannelValues& sumValues = numbering.Number(context);
  SCSimplifyContext integer(numbering, truncated);
  integer.FoldedChannels().Set(kX, UINT32_MAX);
  const SCChannelValues& integerValues = numbering.Number(integer);
  struct Case {
    const char* name;
    ValueClasses classes;
    SignClass sign;
    RangeClass range;
  };
  const Case cases[] = {
      {"a computed channel, clamped", sumValues.classes[kX], SignClass::NonNegative, RangeClass::Unit},
      {"a folded half", sumValues.classes[kY], SignClass::Positive, RangeClass::Unit},
      {"an unwritten channel", sumValues.classes[kZ], SignClass::Unknown, RangeClass::Unknown},
      {"an integer minus one", integerValues.classes[kX], SignClass::Negative, RangeClass::MinusOne},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.classes.sign, test.sign);
    EXPECT_EQ(test.classes.range, test.range);
  }
}

// A result numbered as a value of its own has no classes, but its clamp still bounds what its writer put there. A
// reader takes that, and the propagation of classes, which holds wherever the value is computed, does not.
TEST_F(DestinationClasses, AReaderTakesTheClassesThatTheWriterOfItsChannelLeft) {
  struct Case {
    const char* name;
    IrOp op;
    bool clamp;
    SignClass sign;
    RangeClass range;
  };
  const Case cases[] = {
      {"a clamped float sum", FAdd, true, SignClass::NonNegative, RangeClass::Unit},
      {"a float sum", FAdd, false, SignClass::Unknown, RangeClass::Unknown},
      {"an integer sum that saturates", IAdd, true, SignClass::Unknown, RangeClass::Unknown},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SCInst* const held = Add(test.op, {AddValue(), AddValue()});
    held->Set(InstFlag::Held);
    held->Set(InstFlag::Clamp, test.clamp);
    SCInst* const reader = Add(test.op == IAdd ? IMax : FMaxLegacy, {held, AddValue()});
    reader->SetSwizzle(1, kYYYY);
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, reader);
    EXPECT_EQ(numbering.Table().RecordOf(numbering.ValuesOf(held).numbers[kY]).classes.range, RangeClass::Unknown);
    EXPECT_EQ(context.SrcClasses(1, kX).sign, test.sign);
    EXPECT_EQ(context.SrcClasses(1, kW).range, test.range);
    EXPECT_EQ(context.SrcClassesAnywhere(1, kX).sign, SignClass::Unknown);
  }
}

// The classes of a result follow from those of its sources by a table per operation. The tables of products leave a
// product of two values of one sign at least zero, and one of two signs at most zero, for it may be too small for a
// float; a multiply-add adds its third source to the classes of the product.
TEST_F(DestinationClasses, ResultsTakeTheClassesThatTheTablesGiveTheirSources) {
  // Rows are the first source's class, from 0, and the row's digits the second source's.
  struct Table {
    IrOp op;
    std::array<std::string_view, 7> sign;
    std::array<std::string_view, 6> range;
  };
  const Table tables[] = {
      {FAdd,
       {"0000000", "0111000", "0122000", "0123456", "0004000", "0005056", "0006066"},
       {"000000", "001204", "012345", "023050", "004500", "045000"}},
      {FMulLegacy,
       {"0000000", "0553022", "0553022", "0333033", "0003000", "0223055", "0223055"},
       {"002000", "012045", "222222", "002000", "042000", "052000"}},
      {FMaxLegacy,
       {"0000000", "0123056", "0223056", "0333056", "0000000", "0555056", "0666066"},
       {"000000", "011111", "012244", "012345", "014444", "012545"}},
      {FMinLegacy,
       {"0000000", "0111011", "0122022", "0123033", "0000000", "0123055", "0123056"},
       {"000000", "012345", "022325", "033333", "042345", "055355"}},
      {FSelectGe,
       {"0000000", "0122000", "0222000", "0223055", "0000000", "0005055", "0005056"},
       {"000000", "014040", "042545", "005305", "044040", "005505"}},
  };
  SCInst* const condition = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const a = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const b = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const c = Add(FAdd, {AddValue(), AddValue()});
  SCValueNumbering numbering(unit);
  const auto record = [&](SCInst* value) -> SCValueRecord& {
    return numbering.Table().RecordOf(numbering.ValuesOf(value).numbers[kX]);
  };
  for (SCInst* const value : {condition, a, b, c}) ASSERT_GT(numbering.ValuesOf(value).numbers[kX], 0);
  ASSERT_NE(&record(a), &record(b));
  const auto classesOf = [&](IrOp op, ValueClasses first, ValueClasses second, ValueClasses third = {}) {
    SCInst* const inst = op == FSelectGe    ? Add(op, {condition, a, b})
                         : op == FMadLegacy ? Add(op, {a, b, c})
                                            : Add(op, {a, b});
    record(a).classes = first;
    record(b).classes = second;
    record(c).classes = third;
    return ComputeResultClasses(SCSimplifyContext(numbering, inst), kX);
  };
  for (const Table& table : tables) {
    for (u32 i = 0; i < 7; ++i) {
      for (u32 j = 0; j < 7; ++j) {
        const ValueClasses result = classesOf(table.op, {SignClass(i)}, {SignClass(j)});
        EXPECT_EQ(ToUnderlying(result.sign), u32(table.sign[i][j] - '0'))
            << ToUnderlying(table.op) << ": signs " << i << " and " << j;
      }
    }
    for (u32 i = 0; i < 6; ++i) {
      for (u32 j = 0; j < 6; ++j) {
        const ValueClasses result = classesOf(table.op, {.range = RangeClass(i)}, {.range = RangeClass(j)});
        EXPECT_EQ(ToUnderlying(result.range), u32(table.range[i][j] - '0'))
            << ToUnderlying(table.op) << ": ranges " << i << " and " << j;
      }
    }
  }
  // A reciprocal of a zero of either sign is an infinity of that sign, and one of a large value may be zero.
  for (const auto& [op, signs] : {std::pair{Mov, "0123456"}, {Rcp, "0200005"}, {Rsq, "0000005"}}) {
    for (u32 i = 0; i < 7; ++i) {
      SCInst* const inst = Add(op, {a});
      inst->SetSwizzle(1, kXXXX);
      record(a).classes = {SignClass(i), i < 6 ? RangeClass(i) : RangeClass::Unknown};
      const ValueClasses result = ComputeResultClasses(SCSimplifyContext(numbering, inst), kX);
      EXPECT_EQ(ToUnderlying(result.sign), u32(signs[i] - '0')) << ToUnderlying(op) << ": sign " << i;
      EXPECT_EQ(result.range, op == Mov && i < 6 ? RangeClass(i) : RangeClass::Unknown) << ToUnderlying(op);
    }
  }
  using enum SignClass;
  EXPECT_EQ(classesOf(FMadLegacy, {Negative}, {Negative}, {Zero}).sign, NonNegative);
  EXPECT_EQ(classesOf(FMadLegacy, {Positive}, {Negative}, {NonPositive}).sign, NonPositive);
  EXPECT_EQ(classesOf(FMadLegacy, {Zero}, {Positive}, {Positive}).sign, Positive);
  EXPECT_EQ(classesOf(FMadLegacy, {Zero, RangeClass::Zero}, {Positive}, {Zero, RangeClass::Zero}).range,
            RangeClass::Unknown);
}

}  // namespace
}  // namespace qor::sc
