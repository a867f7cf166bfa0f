// What value numbering makes of constants that an instruction reads through its source modifiers and writes through
// its own: the number of the constant that results, with no modifier left over to tell two readers apart.
#include <cmath>
#include <limits>

#include "compiler/middle/numbering/simplify_context.h"
#include "tests/compiler/ir/unit_fixture.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

struct Modifiers {
  bool abs = false;
  bool neg = false;
  i16 outputScale = 0;
  bool clamp = false;
};

// Every source reads the components through the swizzle.
SCInst* ReadConstants(Program& program, IrOp op, std::span<const u32> bits, Swizzle swizzle, Modifiers modifiers) {
  LiteralVector components{};
  for (u32 i = 0; i < bits.size(); ++i) components[i] = IntLiteral(bits[i]);
  const PooledLiteral literal = program.unit.literals.FindOrCreate({components.data(), bits.size()});
  SCInst* const inst = SCCreateInst(program.unit, op);
  inst->SetDstToOwnTemp();
  inst->mask = kAllChannels;
  for (const u32 k : inst->FixedSrcs()) {
    inst->SetOperandFrom(k, {.def = literal.def,
                             .regNum = literal.def->Dst().regNum,
                             .regType = literal.def->DstType(),
                             .swizzle = ComposeSwizzle(literal.swizzle, swizzle),
                             .abs = modifiers.abs,
                             .neg = modifiers.neg});
  }
  inst->outputScale = modifiers.outputScale;
  inst->Set(InstFlag::Clamp, modifiers.clamp);
  return inst;
}

TEST(ChannelNumbering, AConstantSourceIsTheConstantItsModifiersMake) {
  struct Case {
    const char* name;
    IrOp op;
    std::vector<u32> bits;
    Swizzle swizzle;
    Modifiers modifiers;
    std::array<u32, kNumChannels> read;  // By position.
  };
  const u32 one = FloatBits(1.0f), minusOne = FloatBits(-1.0f), two = FloatBits(2.0f);
  const u32 plusZero = FloatBits(0.0f), minusZero = FloatBits(-0.0f);
  // The high word of the double 1.0, and of -1.0.
  constexpr u32 kDoubleOneHigh = 0x3FF00000, kDoubleMinusOneHigh = 0xBFF00000;
  const Case cases[] = {
      {"negated 1.0 through xxxx", FMul, {one, two}, kXXXX, {.neg = true}, {minusOne, minusOne, minusOne, minusOne}},
      {"absolute -0.0", FMul, {minusZero}, kXXXX, {.abs = true}, {plusZero, plusZero, plusZero, plusZero}},
      {"absolute 2.0", FMul, {two}, kXXXX, {.abs = true}, {two, two, two, two}},
      {"absolute, then negated",
       FMul,
       {minusOne},
       kXXXX,
       {.abs = true, .neg = true},
       {minusOne, minusOne, minusOne, minusOne}},
      // A double's sign is in its high word, the odd channel.
      {"negated double",
       DAdd,
       {0, kDoubleOneHigh},
       Swizzle{kX, kY, kX, kY},
       {.neg = true},
       {0, kDoubleMinusOneHigh, 0, kDoubleMinusOneHigh}},
      // A conversion to double reads floats.
      {"negated float into a double", FToD, {one}, kXXXX, {.neg = true}, {minusOne, minusOne, minusOne, minusOne}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    SCInst* const inst = ReadConstants(program, c.op, c.bits, c.swizzle, c.modifiers);
    SCValueNumbering numbering(program.unit);
    const SCSimplifyContext context(numbering, inst);
    for (const u32 position : kAllChannels) {
      const ValueNumber value = context.SrcValue(1, position);
      EXPECT_EQ(value, numbering.Table().GetConstant(c.read[position])) << position;
      EXPECT_EQ(context.SrcModifiersOf(1, value), 0u) << position;
    }
  }
}

// A move passes its constant on through its output scale and its clamp.
TEST(ChannelNumbering, AMoveOfAConstantIsTheConstantItWrites) {
  struct Case {
    const char* name;
    float constant;
    Modifiers modifiers;
    float written;
  };
  const Case cases[] = {
      {"halved 3.0", 3.0f, {.outputScale = -1}, 1.5f},
      {"doubled 3.0", 3.0f, {.outputScale = 1}, 6.0f},
      {"clamped 2.0", 2.0f, {.clamp = true}, 1.0f},
      {"clamped -2.0", -2.0f, {.clamp = true}, 0.0f},
      {"clamped 0.5", 0.5f, {.clamp = true}, 0.5f},
      {"halved and clamped 3.0", 3.0f, {.outputScale = -1, .clamp = true}, 1.0f},
      {"negated, then clamped 0.5", 0.5f, {.neg = true, .clamp = true}, 0.0f},
      // The driver's programs run in the mode that clamps a NaN to zero.
      {"clamped NaN", std::numeric_limits<float>::quiet_NaN(), {.clamp = true}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    const u32 bits = FloatBits(c.constant);
    SCInst* const move = ReadConstants(program, Mov, {&bits, 1}, kXXXX, c.modifiers);
    SCValueNumbering numbering(program.unit);
    SCSimplifyContext context(numbering, move);
    const ValueNumber written = numbering.Table().GetConstant(FloatBits(c.written));
    EXPECT_EQ(numbering.Number(context).numbers, (std::array{written, written, written, written}));
  }
}

// A clamp that changes none of the constants it is given, as the output scale makes them, goes; one that does stays,
// and its readers read what it makes: r3 = r2 * a reads 1.0 when r2 is a clamped 2.0, or a clamped 0.75 doubled. A
// float select that a constant condition decides passes its chosen constant on as a move does.
TEST(ChannelNumbering, AClampIsKeptOnlyWhereItChangesTheConstant) {
  struct Written {
    float constant;
    i32 outputScale;
  };
  for (const bool isSelect : {false, true}) {
    for (const auto [constant, outputScale] :
         {Written{0.5f, 0}, Written{2.0f, 0}, Written{0.25f, 1}, Written{0.75f, 1}}) {
      SCOPED_TRACE(testing::Message() << constant << " scaled by " << outputScale
                                      << (isSelect ? " selected" : " moved"));
      Program program;
      SCInst* const move =
          isSelect ? program.Emit(FSelectEq, program.R(2), {FloatLiteral(0), FloatLiteral(constant), program.Input(1)})
                   : program.Emit(Mov, program.R(2), {FloatLiteral(constant)});
      move->Set(InstFlag::Clamp);
      move->outputScale = outputScale;
      const float scaled = std::ldexp(constant, outputScale);
      SCInst* const product = program.Emit(FMul, program.R(3), {program.R(2), program.Input(0)});
      program.Output(program.R(3));
      ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
      EXPECT_EQ(move->Has(InstFlag::Clamp), scaled > 1.0f);
      ASSERT_TRUE(product->IsLive()) << PrintUnit(program.unit);
      const std::optional<LiteralComponent> read = product->GetSrcLiteral(1, kAllChannels);
      ASSERT_TRUE(read) << PrintUnit(program.unit);
      EXPECT_EQ(read->value, FloatBits(std::min(scaled, 1.0f))) << PrintUnit(program.unit);
    }
  }
}

// Without the simplifiers, which would fold it, a select that a constant condition decides stays a select, and keeps
// its clamp only where a constant that it chooses lies outside [0, 1]. A condition that is not known in some channel
// keeps the clamp.
TEST(ChannelNumbering, ASelectOfAConstantConditionKeepsItsClampOnlyWhereItChangesTheChoice) {
  struct Case {
    const char* name;
    std::array<float, 2> conditions;  // In x and y; NaN for a condition that is not known.
    float chosenIfZero;
    float chosenElse;
    bool keepsClamp;
  };
  constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"0.5 chosen", {0.0f, 0.0f}, 0.5f, 2.0f, false},
      {"2.0 chosen", {1.0f, 1.0f}, 0.5f, 2.0f, true},
      {"0.25 and 0.75 chosen", {0.0f, 1.0f}, 0.25f, 0.75f, false},
      {"0.25 and 3.0 chosen", {0.0f, 1.0f}, 0.25f, 3.0f, true},
      {"-0.0 chosen", {0.0f, 0.0f}, -0.0f, 0.5f, true},
      {"a condition not known", {0.0f, kUnknown}, 0.5f, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    program.compiler->Options().Set(Option::SimplifyValues, false);
    program.Input(0);
    for (const u32 channel : {kX, kY}) {
      const float condition = c.conditions[channel];
      program.Emit(Mov, {program.R(1), ChannelSet::Of(channel)},
                   {std::isnan(condition) ? SCIlSource(program.R(0)) : SCIlSource(FloatLiteral(condition))});
    }
    SCInst* const select = program.Emit(FSelectEq, {program.R(2), kChannelsXY},
                                        {program.R(1), FloatLiteral(c.chosenIfZero), FloatLiteral(c.chosenElse)});
    select->Set(InstFlag::Clamp);
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    EXPECT_EQ(select->Has(InstFlag::Clamp), c.keepsClamp) << PrintUnit(program.unit);
  }
}

// A clamp goes where the classes of the operation already hold its result within [0, 1], and floats need not be exact:
// that of the maximum of two compares goes. Their sum may be 2 and keeps its clamp, and so does a maximum whose floats
// must be exact, for the clamp makes +0.0 of -0.0 and the classes do not tell the sign of a zero.
TEST(ChannelNumbering, AClampGoesWhereTheClassesOfTheResultLieWithinIt) {
  struct Case {
    const char* name;
    IrOp op;
    bool isPrecise;
    bool exactFloats;
    bool keepsClamp;
  };
  const Case cases[] = {
      {"a maximum", FMaxLegacy, false, false, false},
      {"a sum", FAdd, false, false, true},
      {"a precise maximum", FMaxLegacy, true, false, true},
      {"a maximum where every float is exact", FMaxLegacy, false, true, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Program program;
    program.compiler->Options().Set(Option::NonIeeeMath, !test.exactFloats);
    program.Emit(FSetGe, program.R(1), {program.Input(0), program.Input(1)});
    program.Emit(FSetGt, program.R(2), {program.Input(2), program.Input(1)});
    SCInst* const result = program.Emit(test.op, program.R(3), {program.R(1), program.R(2)});
    result->Set(InstFlag::Clamp);
    result->Set(InstFlag::Precise, test.isPrecise);
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_TRUE(result->IsLive()) << PrintUnit(program.unit);
    EXPECT_EQ(result->Has(InstFlag::Clamp), test.keepsClamp) << PrintUnit(program.unit);
  }
}

class RepeatedInsts : public UnitFixture {
 protected:
  RepeatedInsts() { EnterSsaForm(); }
};

// Two instructions of one opcode and the same sources are one value only where the opcode computes from its sources
// alone: one that sends a message, copies a value between scopes, counts in a shared memory, reads a clock, writes a
// ring, lists inputs or is otherwise not a computation of the ALU gets numbers of its own every time.
TEST_F(RepeatedInsts, OnlyComputationsOfTheirSourcesAloneShareANumber) {
  struct Row {
    IrOp op;
    u32 numSrcs;
    bool isOneValue;
  };
  const Row rows[] = {
      {IrOp::FAdd, 2, true},       {IrOp::IMul, 2, true},          {IrOp::Dot4, 2, true},
      {IrOp::ScopeCopy, 1, false}, {IrOp::Op172, 3, false},        {IrOp::Op176, 1, false},
      {IrOp::Emit, 1, false},      {IrOp::GdsAppend, 1, false},    {IrOp::GdsConsume, 1, false},
      {IrOp::ReadClock, 1, false}, {IrOp::ReadRealTime, 1, false}, {IrOp::RegisterInput, 0, false},
      {IrOp::RingWrite, 1, false}, {IrOp::InputList, 0, false},
  };
  SCInst* const a = Add(IrOp::RegisterInput);
  SCInst* const b = Add(IrOp::RegisterInput);
  SCInst* const c = Add(IrOp::RegisterInput);
  for (const Row& row : rows) {
    SCOPED_TRACE(InfoOf(row.op).name);
    std::array<ValueNumber, 2> numbers{};
    SCValueNumbering numbering(unit);
    for (ValueNumber& number : numbers) {
      SCInst* const inst = Add(row.op);
      const std::array srcs{a, b, c};
      for (u32 k = 1; k <= row.numSrcs; ++k) inst->SetSrcDef(k, srcs[k - 1]);
      SCSimplifyContext context(numbering, inst);
      number = numbering.Number(context).numbers[kX];
    }
    EXPECT_GT(numbers[0], 0);
    EXPECT_EQ(numbers[0] == numbers[1], row.isOneValue);
  }
}

// Every source counts, those past the opcode's own count too: a product that reads a third value is another value
// than one that reads none or another third one.
TEST_F(RepeatedInsts, TheSourcesPastTheOpcodesCountArePartOfTheValue) {
  SCInst* const a = Add(IrOp::RegisterInput);
  SCInst* const b = Add(IrOp::RegisterInput);
  SCInst* const c = Add(IrOp::RegisterInput);
  SCInst* const d = Add(IrOp::RegisterInput);
  SCValueNumbering numbering(unit);
  const auto number = [&](SCInst* third) {
    SCInst* const product = Add(IrOp::IMul, {a, b});
    if (third) product->SetSrcDef(++product->numSrcs, third);
    SCSimplifyContext context(numbering, product);
    return numbering.Number(context).numbers[kX];
  };
  const ValueNumber two = number(nullptr);
  const ValueNumber three = number(c);
  EXPECT_NE(three, two);
  EXPECT_EQ(number(c), three);
  EXPECT_NE(number(d), three);
  EXPECT_EQ(number(nullptr), two);
}

// A merge of one value is that value; a merge of it with a source that nothing defines may hold anything, and so may
// a merge of sources that nothing defines.
TEST_F(RepeatedInsts, AMergeWithASourceThatNothingDefinesIsAValueOfItsOwn) {
  SCInst* const x = Add(IrOp::RegisterInput);
  SCValueNumbering numbering(unit);
  const auto merge = [&](SCInst* first, SCInst* second) {
    SCInst* const phi = Add(IrOp::Phi);
    phi->Set(InstFlag::DstIsSymbol);
    phi->numSrcs = 2;
    phi->SetSrcDef(1, first);
    phi->SetSrcDef(2, second);
    SCSimplifyContext context(numbering, phi);
    return numbering.Number(context).numbers;
  };
  const std::array<ValueNumber, kNumChannels> numbers = numbering.ValuesOf(x).numbers;
  EXPECT_EQ(merge(x, x), numbers);
  for (SCInst* const first : {x, static_cast<SCInst*>(nullptr)}) {
    const std::array<ValueNumber, kNumChannels> open = merge(first, nullptr);
    for (const u32 channel : kAllChannels) {
      EXPECT_GT(open[channel], 0);
      EXPECT_NE(open[channel], numbers[channel]);
    }
  }
}

// A channel that the mask writes as 0 or as 1.0 holds that constant, whatever the operation computes there, and one
// that the mask leaves holds what the previous value has there.
TEST_F(RepeatedInsts, AChannelWrittenAsAConstantHoldsTheConstant) {
  SCInst* const a = Add(IrOp::RegisterInput);
  SCInst* const b = Add(IrOp::RegisterInput);
  SCInst* const previous = Add(IrOp::RegisterInput);
  SCValueNumbering numbering(unit);
  SCInst* const sum = Add(IrOp::FAdd, {a, b});
  sum->Set(InstFlag::DstIsSymbol);
  sum->mask = ChannelMask::Of(kX);
  sum->mask.Set(kY, ChannelWrite::Zero);
  sum->mask.Set(kZ, ChannelWrite::One);
  sum->AddExtraSrc(previous);
  SCSimplifyContext context(numbering, sum);
  const std::array<ValueNumber, kNumChannels> numbers = numbering.Number(context).numbers;
  SCValueTable& table = numbering.Table();
  EXPECT_GT(numbers[kX], 0);
  EXPECT_NE(numbers[kX], numbering.ValuesOf(previous).numbers[kX]);
  EXPECT_EQ(numbers[kY], table.GetConstant(0));
  EXPECT_EQ(numbers[kZ], table.GetConstant(FloatBits(1.0f)));
  EXPECT_EQ(numbers[kW], numbering.ValuesOf(previous).numbers[kW]);
}

// The same index into two banks of registers reaches two values: an operation of sources with one number whose
// definitions index from different registers is another value than the same operation of sources that index alike.
TEST_F(RepeatedInsts, SourcesThatIndexFromDifferentRegistersMakeDifferentValues) {
  SCInst* const index = Add(IrOp::RegisterInput);
  const auto indexing = [&](u32 base) {
    SCInst* const move = Add(IrOp::Mov, {index});
    move->indexBase = base;
    return move;
  };
  SCValueNumbering numbering(unit);
  const auto number = [&](IrOp op, SCInst* src) {
    SCInst* const inst = Add(op, {src, src});
    SCSimplifyContext context(numbering, inst);
    return numbering.Number(context).numbers[kX];
  };
  for (const IrOp op : {IrOp::FAdd, IrOp::Dot4}) {
    SCOPED_TRACE(InfoOf(op).name);
    EXPECT_EQ(numbering.ValuesOf(indexing(8)).numbers, numbering.ValuesOf(index).numbers);
    EXPECT_EQ(number(op, indexing(8)), number(op, indexing(8)));
    EXPECT_NE(number(op, indexing(0)), number(op, indexing(8)));
  }
}

// A write to the output that an index register chooses is located by the index, as a store is by its address.
TEST_F(RepeatedInsts, AWriteToAnOutputThatAnIndexChoosesIsLocatedByTheIndex) {
  SCInst* const value = Add(IrOp::RegisterInput);
  SCInst* const index = Add(IrOp::RegisterInput);
  SCValueNumbering numbering(unit);
  SCInst* const write = Add(IrOp::Mov, {value, index});
  write->numSrcs = 2;
  write->SetOperandReg(0, RegType::OutputIndexed, 0);
  SCSimplifyContext context(numbering, write);
  numbering.Number(context);
  EXPECT_EQ(write->memoryLocation, numbering.ValuesOf(index).numbers[kX]);
}

// A merge of stores to one element of an array has written that element. One of stores to two elements, or one that a
// write other than a store or a merge feeds, or a store not numbered yet, may have written anywhere.
TEST_F(RepeatedInsts, AMergeOfStoresToOneElementHasWrittenThatElement) {
  SCInst* const value = Add(IrOp::RegisterInput);
  SCInst* const here = Add(IrOp::RegisterInput);
  SCInst* const there = Add(IrOp::RegisterInput);
  SCInst* const array = Add(IrOp::SymbolDef);
  array->SetOperandReg(0, RegType::Array, 0);
  SCValueNumbering numbering(unit);
  const auto number = [&](SCInst* inst) {
    SCSimplifyContext context(numbering, inst);
    numbering.Number(context);
    return inst;
  };
  const auto store = [&](SCInst* address) {
    SCInst* const write = Add(IrOp::StoreArray, {value, address});
    write->SetOperandReg(0, RegType::Array, 0);
    write->AddExtraSrc(array);
    return write;
  };
  const auto merge = [&](std::initializer_list<SCInst*> srcs) {
    SCInst* const phi = Add(IrOp::Phi, srcs);
    phi->numSrcs = srcs.size();
    phi->SetOperandReg(0, RegType::Array, 0);
    return number(phi);
  };
  const ValueNumber element = numbering.ValuesOf(here).numbers[kX];
  const ValueNumber other = numbering.ValuesOf(there).numbers[kX];
  SCInst* const both = merge({number(store(here)), number(store(here))});
  EXPECT_EQ(both->memoryLocation, element);
  EXPECT_EQ(merge({both, number(store(here))})->memoryLocation, element);

  for (SCInst* const phi : {merge({number(store(here)), number(store(there))}), merge({number(store(here)), array}),
                            merge({number(store(here)), store(here)})}) {
    EXPECT_GT(phi->memoryLocation, 0);
    EXPECT_NE(phi->memoryLocation, element);
    EXPECT_NE(phi->memoryLocation, other);
  }
}

// A second run reads a source as the first run knew it. A constant that the first run knew too stays where the other
// source is one that the first run did not take for a constant (a product, a sum), and a shift keeps it as the
// amount; elsewhere it is a value of its own, the same each time it is asked (a move, a shifted constant, a maximum).
// A constant that the first run did not know stays in a product by a value and in a move. A value that the first run
// took for a constant is that constant. A sum keeps the constant even where the other source has become one since.
TEST_F(RepeatedInsts, ASecondRunReadsEachSourceAsTheFirstRunKnewIt) {
  SCInst* const x = Add(IrOp::RegisterInput);
  const auto literal = [&](float value) {
    const LiteralComponent component = IntLiteral(FloatBits(value));
    return unit.literals.FindOrCreate({&component, 1});
  };
  const PooledLiteral three = literal(3.0f), four = literal(4.0f);
  const auto read = [&](IrOp op, std::initializer_list<SCInst*> srcs) {
    SCInst* const inst = Add(op, srcs);
    for (const u32 k : inst->Srcs()) {
      if (inst->GetSrcDef(k) == three.def) inst->SetSwizzle(k, Swizzle::Replicate(three.swizzle[kX]));
      if (inst->GetSrcDef(k) == four.def) inst->SetSwizzle(k, Swizzle::Replicate(four.swizzle[kX]));
    }
    return inst;
  };
  SCValueNumbering numbering(unit);
  SCValueTable& table = numbering.Table();
  const ValueNumber constantThree = table.GetConstant(FloatBits(3.0f));
  const ValueNumber constantFour = table.GetConstant(FloatBits(4.0f));
  numbering.ValuesOf(x);
  numbering.ValuesOf(three.def);
  SCInst* const moved = read(IrOp::Mov, {three.def});
  SCSimplifyContext firstMove(numbering, moved);
  ASSERT_EQ(numbering.Number(firstMove).numbers[kX], constantThree);

  numbering.BeginSecondRun();
  const auto srcValue = [&](SCInst* inst, u32 k) { return SCSimplifyContext(numbering, inst).SrcValue(k, kX); };
  struct Row {
    const char* name;
    SCInst* inst;
    u32 k;
    ValueNumber value;  // kNoValue for a value of its own.
  };
  const Row rows[] = {
      {"a product of a known constant", read(IrOp::FMul, {x, three.def}), 2, constantThree},
      {"a product of a new constant", read(IrOp::FMul, {x, four.def}), 2, constantFour},
      {"a sum of a known constant", read(IrOp::FAdd, {three.def, x}), 1, constantThree},
      {"a sum of a known constant and a new one", read(IrOp::FAdd, {three.def, four.def}), 1, constantThree},
      {"a move of a known constant", read(IrOp::Mov, {three.def}), 1, kNoValue},
      {"a move of a new constant", read(IrOp::Mov, {four.def}), 1, constantFour},
      {"a shift by a known constant", read(IrOp::Shl, {x, three.def}), 2, constantThree},
      {"a shift of a known constant", read(IrOp::UShr, {three.def, x}), 1, kNoValue},
      {"a maximum of a known constant", read(IrOp::FMax, {x, three.def}), 2, kNoValue},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ValueNumber value = srcValue(row.inst, row.k);
    if (row.value != kNoValue) {
      EXPECT_EQ(value, row.value);
      continue;
    }
    EXPECT_GT(value, 0);
    EXPECT_NE(value, numbering.ValuesOf(x).numbers[kX]);
    EXPECT_EQ(srcValue(row.inst, row.k), value);
  }

  SCSimplifyContext secondMove(numbering, moved);
  EXPECT_GT(numbering.Number(secondMove).numbers[kX], 0);
  EXPECT_EQ(srcValue(read(IrOp::FAdd, {moved, x}), 1), constantThree);
}

// A select whose condition is a constant is the source it chooses: source 2 where the condition holds of the
// constant, else source 3. A denormal float condition chooses neither, for the compare may flush it to zero: -1e-45 is
// below zero, and its flushed -0.0 is not. A denormal integer is no float.
TEST_F(RepeatedInsts, ASelectOfAConstantConditionIsTheChosenSource) {
  struct Row {
    IrOp op;
    u32 condition;
    u32 chosen;  // 0 for neither.
  };
  constexpr u32 kSmallestDenormal = 1, kSmallestNegativeDenormal = 0x80000001;
  const Row rows[] = {
      {IrOp::FSelectEq, FloatBits(0.0f), 2},
      {IrOp::FSelectEq, FloatBits(-0.0f), 2},
      {IrOp::FSelectEq, FloatBits(1.0f), 3},
      {IrOp::FSelectGe, FloatBits(0.0f), 2},
      {IrOp::FSelectGe, FloatBits(-1.0f), 3},
      {IrOp::FSelectGt, FloatBits(0.0f), 3},
      {IrOp::FSelectGt, FloatBits(2.0f), 2},
      {IrOp::Select, 0, 2},
      {IrOp::Select, 5, 3},
      {IrOp::ISelectGt, 0xFFFFFFFF, 3},
      {IrOp::ISelectGt, 1, 2},
      {IrOp::ISelectGe, 0, 2},
      {IrOp::ISelectGe, 0x80000000, 3},
      {IrOp::FSelectEq, kSmallestDenormal, 0},
      {IrOp::FSelectGe, kSmallestNegativeDenormal, 0},
      {IrOp::FSelectGt, kSmallestDenormal, 0},
      {IrOp::Select, kSmallestDenormal, 3},
  };
  SCInst* const x = Add(IrOp::RegisterInput);
  SCInst* const y = Add(IrOp::RegisterInput);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << InfoOf(row.op).name << " of " << std::hex << row.condition);
    const LiteralComponent condition = IntLiteral(row.condition);
    const PooledLiteral literal = unit.literals.FindOrCreate({&condition, 1});
    SCInst* const select = Add(row.op, {literal.def, x, y});
    select->SetSwizzle(1, Swizzle::Replicate(literal.swizzle[kX]));
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, select);
    const std::array<ValueNumber, kNumChannels> numbers = numbering.Number(context).numbers;
    if (row.chosen == 0) {
      EXPECT_NE(numbers, numbering.ValuesOf(x).numbers);
      EXPECT_NE(numbers, numbering.ValuesOf(y).numbers);
    } else {
      EXPECT_EQ(numbers, numbering.ValuesOf(row.chosen == 2 ? x : y).numbers);
    }
  }
}

}  // namespace
}  // namespace qor::sc
