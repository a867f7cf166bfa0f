// The simplifiers leave fewer instructions, which compute the same.
#include <cmath>
#include <random>

#include "compiler/cfg/binding/binding.h"
#include "compiler/middle/simplify/conditions.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr u32 kIntegers[] = {0, 1, 2, 3, 4, 7, 13, 32, 640, 641, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
constexpr float kFloats[] = {0.0f, -0.0f, 1, -1, 2, 0.5f, -3, 0.1f, 1e30f, kInfinity, -kInfinity, NAN};
constexpr u32 kNumFiniteFloats = 8;

u32 Pick(u32 seed, u32 number, u32 channel) { return u32(SCHashU32(Make64(seed, number * kNumChannels + channel))); }

u32 AnyInteger(u32 random) { return random % 3 == 0 ? random : kIntegers[random % std::size(kIntegers)]; }
u32 AnyFloat(u32 random) { return FloatBits(kFloats[random % std::size(kFloats)]); }
u32 FiniteFloat(u32 random) { return FloatBits(kFloats[random % kNumFiniteFloats]); }
u32 SmallIndex(u32 random) { return random % 3; }

u32 Bits(u32 bits) { return bits; }
u32 AnyNaN(u32 bits) { return std::isnan(FloatFromBits(bits)) ? kFoldedNaN : bits; }
u32 AnyZero(u32 bits) { return FloatFromBits(bits) == 0 ? 0 : bits; }

// Runs the program before and after the middle end. Results that `canonical` maps to the same count as equal.
testing::AssertionResult KeepsResults(Program& program, u32 (*input)(u32), u32 (*canonical)(u32) = Bits,
                                      u32 runs = 24) {
  const auto run = [&] {
    std::vector<u32> results;
    for (u32 seed = 0; seed < runs; ++seed) {
      Interpreter interpreter([&](u32 number, u32 channel) { return input(Pick(seed, number, channel)); });
      for (const u32 bits : interpreter.Run(program.unit)) results.push_back(canonical(bits));
    }
    return results;
  };
  program.EndMain();
  const std::string before = PrintUnit(program.unit);
  const std::vector<u32> expected = run();
  BindPartialWrites(program.unit);
  if (const testing::AssertionResult result = program.RunMiddleEnd(); !result) return result;
  if (run() == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << before << "became\n" << PrintUnit(program.unit);
}

SCIlSource Absolute(SCIlSource source) {
  source.abs = true;
  return source;
}

// The values come through a register, as they do from a program.
SCIlSymbol* Constants(Program& program, i32 number, std::array<u32, kNumChannels> values) {
  for (const u32 c : kAllChannels) program.Emit(Mov, {program.R(number), ChannelMask::Of(c)}, {IntLiteral(values[c])});
  return program.R(number);
}

TEST(Simplify, AppliesIdentities) {
  enum Operand { X, MinusX, Y, Zero, One, Eight, AllOnes, FloatOne, MinusOne, Tenth, Three, AbsX, MinusAbsX };
  struct Case {
    IrOp op;
    std::vector<Operand> srcs;
    IrOp exact;  // What is left of it.
    IrOp relaxed = exact;
  };
  const Case cases[] = {
      {IAdd, {X, Zero}, Mov},
      {Xor, {Zero, X}, Mov},
      {And, {X, AllOnes}, Mov},
      {And, {X, Zero}, Mov},
      {UShr, {X, Zero}, Mov},
      {ISub, {Eight, One}, Mov},
      {IMul, {Eight, X}, Shl},
      {UMul, {X, One}, Mov},
      {UGe, {X, X}, Mov},
      {Select, {Eight, X, Y}, Mov},
      {Select, {X, Y, Y}, Mov},
      {UDivByConstant, {X, Eight, Y}, UShr},
      {UModByConstant, {X, Eight, Y}, And},
      {FEq, {X, X}, FEq, Mov},
      {FAdd, {X, MinusX}, FAdd, Mov},
      {FAdd, {AbsX, MinusAbsX}, FAdd, Mov},
      {FAdd, {X, MinusAbsX}, FAdd},
      {FAdd, {X, Zero}, FAdd, Mov},
      {FMul, {X, Zero}, FMul, Mov},
      {FMul, {MinusX, MinusOne}, FMul, Mov},
      {FMulLegacy, {X, Zero}, Mov},
      {FMad, {X, Y, Zero}, FMad, FMul},
      {FMad, {MinusOne, X, Y}, FAdd},
      {FMad, {Three, Three, Y}, FAdd},
      {FMad, {Three, Tenth, Y}, FMad, FAdd},
      {FMad, {MinusOne, MinusX, Y}, FAdd},
      {FMad, {Zero, X, Y}, FMad, Mov},
      {FMadLegacy, {X, FloatOne, Y}, FAdd},
      {FMadLegacy, {X, Y, Zero}, FMulLegacy},
      {FMaxLegacy, {X, MinusX}, FMaxLegacy, Mov},
      {FSelectGe, {X, MinusX, X}, FSelectGe, Mov},
  };
  for (const Case& test : cases) {
    for (const bool isExact : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case " << &test - cases << (isExact ? ", exact" : ", relaxed"));
      Program program;
      if (!isExact) program.compiler->Options().Set(Option::NonIeeeMath);
      const SCIlSource x(program.Input(0), {kW, kZ, kY, kX});
      const SCIlSource operands[] = {x,
                                     x.Negated(),
                                     program.Input(1),
                                     IntLiteral(0),
                                     IntLiteral(1),
                                     IntLiteral(8),
                                     IntLiteral(UINT32_MAX),
                                     FloatLiteral(1),
                                     FloatLiteral(-1),
                                     FloatLiteral(0.1f),
                                     FloatLiteral(3),
                                     Absolute(x),
                                     Absolute(x).Negated()};
      SCInst* const inst = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
      for (u32 i = 0; i < test.srcs.size(); ++i) operands[test.srcs[i]].BindTo(inst, i + 1);
      const bool isInteger = inst->Has(TargetOpFlag::Integer);
      program.build.Append(inst);
      program.Output(program.R(2), ChannelSet::Of(kY, kW));

      ASSERT_TRUE(KeepsResults(program, isInteger ? AnyInteger : FiniteFloat, isInteger || isExact ? Bits : AnyZero));
      const IrOp left = isExact ? test.exact : test.relaxed;
      EXPECT_EQ(program.Count(test.op), left == test.op) << PrintUnit(program.unit);
      EXPECT_TRUE(left == Mov || program.Count(left) == 1) << PrintUnit(program.unit);
    }
  }
}

// A multiply by 2^n becomes the output modifier of a move: the legacy multiply always, the others where the shader's
// float results need not be exact. The hardware scales by 1/2, 2 and 4, and not where denormal results are kept.
TEST(Simplify, TakesPowersOfTwoIntoTheOutputScale) {
  struct Case {
    IrOp op;
    float factor;  // NaN: the source itself.
    i8 scaleBefore;
    Option option;
    std::optional<i32> exact, relaxed;  // The move's output scale, or none if the instruction stays.
  };
  constexpr Option kNone = Option::NonIeeeMath;
  const Case cases[] = {
      {FMulLegacy, 4, 0, kNone, 2, 2},
      {FMulLegacy, -0.5f, 0, kNone, -1, -1},
      {FMulLegacy, 2, 1, kNone, 2, 2},
      {FMulLegacy, 2, 2, kNone, {}, {}},
      {FMulLegacy, 8, 0, kNone, {}, {}},
      {FMulLegacy, 16, 0, kNone, {}, {}},
      {FMulLegacy, 4, 0, Option::KeepDenormals32, {}, {}},
      {FMul, 2, 0, kNone, {}, 1},
      {FMul, 0.5f, 0, kNone, {}, -1},
      {FMul, 0.25f, 0, kNone, {}, {}},
      {FAdd, NAN, 0, kNone, {}, 1},
      {FAdd, NAN, 2, kNone, {}, {}},
  };
  for (const Case& test : cases) {
    for (const bool isExact : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case " << &test - cases << (isExact ? ", exact" : ", relaxed"));
      Program program;
      if (!isExact) program.compiler->Options().Set(Option::NonIeeeMath);
      if (test.option != kNone) program.compiler->Options().Set(test.option);
      const SCIlSource x(program.Input(0), {kW, kZ, kY, kX});
      const SCIlSource factor = std::isnan(test.factor) ? x : FloatLiteral(test.factor);
      SCInst* const inst = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
      x.BindTo(inst, 1);
      factor.BindTo(inst, 2);
      inst->outputScale = test.scaleBefore;
      program.build.Append(inst);
      program.Output(program.R(2), ChannelSet::Of(kY, kW));

      // Only a precise legacy product promises the sign of a zero.
      ASSERT_TRUE(KeepsResults(program, FiniteFloat, isExact && test.op != FMulLegacy ? Bits : AnyZero));
      const std::optional<i32> expected = isExact ? test.exact : test.relaxed;
      EXPECT_EQ(program.Count(test.op), expected ? 0u : 1u) << PrintUnit(program.unit);
      if (!expected) continue;
      i32 scale = 0;
      for (const SCBlock* const block : program.unit.Blocks()) {
        for (const SCInst* const each : block->Insts()) scale += each->Is(Mov) ? each->outputScale : 0;
      }
      EXPECT_EQ(scale, *expected) << PrintUnit(program.unit);
    }
  }
}

// Channels with other factors part ways: each becomes a move with its own scale.
TEST(Simplify, TakesAPowerOfTwoOfEachChannelIntoItsOwnScale) {
  Program program;
  SCIlSymbol* const factors = Constants(program, 3, {FloatBits(2), FloatBits(4), FloatBits(16), FloatBits(-0.5f)});
  program.Emit(FMulLegacy, program.R(2), {program.Input(0), factors});
  program.Output(program.R(2));
  ASSERT_TRUE(KeepsResults(program, FiniteFloat, AnyZero));
  std::vector<i32> scales;
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(Mov) && inst->outputScale != 0) scales.push_back(inst->outputScale);
    }
  }
  std::ranges::sort(scales);
  EXPECT_THAT(scales, testing::ElementsAre(-1, 1, 2)) << PrintUnit(program.unit);
  EXPECT_EQ(program.Count(FMulLegacy), 1u) << PrintUnit(program.unit);  // Times 16 stays a multiply.
}

TEST(Simplify, KeepsExactFloatsToTheBit) {
  constexpr IrOp kOps[] = {Mov,       FAdd,      FMul,      FMad,       FMadLegacy, FSetGe,    FSetEq,
                           FSelectGe, FSelectGt, FSelectEq, FMaxLegacy, FMinLegacy, FMulLegacy};
  for (u32 seed = 0; seed < 400; ++seed) {
    std::mt19937 random(seed);
    const auto below = [&](u32 limit) { return u32(random() % limit); };
    Program program;
    program.Input(0), program.Input(1);
    Constants(program, 2, {AnyFloat(below(8)), AnyFloat(below(8)), AnyFloat(below(8)), AnyFloat(below(12))});
    const auto source = [&] {
      SCIlSource src(program.R(i32(below(3))), below(2) ? Swizzle() : Swizzle(below(4), below(4), below(4), below(4)));
      src.neg = below(3) == 0, src.abs = below(4) == 0;
      return src;
    };
    for (u32 i = 0; i < 6; ++i) {
      const IrOp op = kOps[below(std::size(kOps))];
      SCInst* const inst =
          program.build.NewInst(op, {program.R(i32(below(2))), ChannelSet::FromBits(1 + below(15))}, {});
      for (const u32 k : inst->FixedSrcs()) source().BindTo(inst, k);
      inst->Set(InstFlag::Clamp, below(4) == 0);
      // Only precise legacy forms promise the sign of a zero result.
      inst->Set(InstFlag::Precise, inst->Is(Mov, FMadLegacy, FMulLegacy, FMaxLegacy, FMinLegacy));
      program.build.Append(inst);
    }
    program.Output(program.R(0)), program.Output(program.R(1));
    // The interpreter needs the previous values from the start.
    BindPartialWrites(program.unit);
    ASSERT_TRUE(KeepsResults(program, AnyFloat, AnyNaN, 8)) << "seed " << seed;
  }
}

TEST(Simplify, KeepsPreciseInstructionsExactWhereTheShaderIsNot) {
  enum Operand { X, MinusX, Zero };
  // x - x, x * 0, max(x, -x), (x >= 0 ? -x : x) and x * -x + 0 differ from their simpler forms for some x.
  const std::pair<IrOp, std::vector<Operand>> cases[] = {{FAdd, {X, MinusX}},
                                                         {FMul, {X, Zero}},
                                                         {FMaxLegacy, {X, MinusX}},
                                                         {FSelectGe, {X, MinusX, X}},
                                                         {FMad, {X, MinusX, Zero}}};
  for (const auto& [op, srcs] : cases) {
    SCOPED_TRACE(testing::Message() << "opcode " << ToUnderlying(op));
    Program program;
    program.compiler->Options().Set(Option::NonIeeeMath);
    const SCIlSource x(program.Input(0), {kW, kZ, kY, kX});
    const SCIlSource operands[] = {x, x.Negated(), IntLiteral(0)};
    SCInst* const inst = program.build.NewInst(op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
    for (u32 i = 0; i < srcs.size(); ++i) operands[srcs[i]].BindTo(inst, i + 1);
    inst->Set(InstFlag::Precise);
    program.build.Append(inst);
    program.Output(program.R(2), ChannelSet::Of(kY, kW));
    ASSERT_TRUE(KeepsResults(program, AnyFloat, AnyNaN));
    EXPECT_EQ(program.Count(op), 1u) << PrintUnit(program.unit);
  }
}

// The legacy product of a zero factor is +0 whatever the other factor, an infinity or a NaN included.
TEST(Simplify, APreciseLegacyProductOfZeroIsZero) {
  for (const float zero : {0.0f, -0.0f}) {
    for (const u32 k : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "zero " << zero << " as source " << k);
      Program program;
      SCInst* const inst = program.build.NewInst(FMulLegacy, {program.R(2), ChannelMask::Of(kX, kZ)}, {});
      SCIlSource(FloatLiteral(zero)).BindTo(inst, k);
      SCIlSource(program.Input(0), {kW, kZ, kY, kX}).BindTo(inst, 3 - k);
      inst->Set(InstFlag::Precise);
      program.build.Append(inst);
      program.Output(program.R(2), ChannelSet::Of(kX, kZ));
      ASSERT_TRUE(KeepsResults(program, AnyFloat));
      EXPECT_EQ(program.Count(FMulLegacy), 0u) << PrintUnit(program.unit);
    }
  }
}

TEST(Simplify, APreciseTestTakesNoSignFromARelaxedValue) {
  Program program;
  program.compiler->Options().Set(Option::NonIeeeMath);
  SCIlSource magnitude(program.Input(0));
  magnitude.abs = true;
  // |x| is not negative unless x is a NaN, which the relaxed move may ignore but the precise select may not.
  program.Emit(Mov, program.R(1), {magnitude});
  program.Emit(FSelectGe, program.R(2), {program.R(1), program.Input(1), program.Input(2)})->Set(InstFlag::Precise);
  program.Output(program.R(2));
  ASSERT_TRUE(KeepsResults(program, AnyFloat, AnyNaN));
  EXPECT_EQ(program.Count(FSelectGe), 1u);
}

TEST(Simplify, FoldsConstantsAsTheHardwareWould) {
  const auto fold = [](IrOp op, u32 a, u32 b, bool clamps) -> std::optional<u32> {
    Program program;
    program.Emit(op, program.R(0), {IntLiteral(a), IntLiteral(b)})->Set(InstFlag::Clamp, clamps);
    program.Output(program.R(0), kChannelsX);
    EXPECT_TRUE(program.RunMiddleEnd());
    return program.Count(op) == 0 ? std::optional(Interpreter(Machine{}).Run(program.unit)[0]) : std::nullopt;
  };
  EXPECT_EQ(fold(FAdd, FloatBits(0.75f), FloatBits(0.5f), true), FloatBits(1.0f));
  EXPECT_EQ(fold(FAdd, FloatBits(kInfinity), FloatBits(-kInfinity), true), 0u);
  EXPECT_EQ(fold(FMul, FloatBits(1e-20f), FloatBits(1e-20f), false), std::nullopt);
  EXPECT_EQ(fold(FGt, 1, 0, false), std::nullopt);
  EXPECT_EQ(fold(IAdd, 5, 0, true), std::nullopt);
  EXPECT_EQ(fold(Dot4, FloatBits(2.0f), FloatBits(3.0f), false), FloatBits(24.0f));
  // The doubles have the same word in both halves.
  EXPECT_EQ(fold(DMax, 0x40000000, 0x40100000, false), 0x40100000u);
}

// A source becomes a literal only where every channel that is read holds a constant.
TEST(Simplify, KeepsASourceThatIsOnlyPartlyConstant) {
  Program program;
  SCIlSymbol* const x = program.Input(0);
  program.Emit(Mov, {program.R(1), kChannelsX}, {IntLiteral(5)});
  program.Emit(Mov, {program.R(1), ChannelMask::Of(kY)}, {{program.Input(2), kYYYY}});
  program.Emit(IAdd, {program.R(2), kChannelsXY}, {program.R(1), x});
  program.Output(program.R(2), kChannelsXY);
  ASSERT_TRUE(KeepsResults(program, AnyInteger));
}

TEST(Simplify, DividesByConstantsWithoutADivision) {
  std::vector<std::array<u32, kNumChannels>> divisors = {{0, 1, 2, 3},
                                                         {7, 14, 641, 8},
                                                         {10, 10, 10, 10},
                                                         {0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF},
                                                         {28, 6700417, 19, 112}};
  for (u32 seed = 0; seed < 40; ++seed) {
    divisors.push_back({Pick(seed, 0, 0), Pick(seed, 0, 1) >> 8, Pick(seed, 0, 2) >> 20, Pick(seed, 0, 3) >> 24 << 20});
  }
  for (const auto& divisor : divisors) {
    Program program;
    const SCIlSource x(program.Input(0), {kY, kX, kW, kZ}), d = Constants(program, 1, divisor);
    program.Input(2), program.Input(3);
    program.Emit(UDivByConstant, program.R(2), {x, d, x});
    program.Emit(UModByConstant, {program.R(3), kChannelsXYZ}, {x, d, x});
    program.Output(program.R(2)), program.Output(program.R(3));
    ASSERT_TRUE(KeepsResults(program, AnyInteger, Bits, 100));
  }
}

// Without the option a division by a constant is left to the division that the translation computed beside it.
TEST(Simplify, WithoutTheOptionADivisionByAConstantTakesItsThirdSource) {
  for (const u32 divisor : {0u, 1u, 8u, 7u}) {
    SCOPED_TRACE(testing::Message() << "divisor " << divisor);
    Program program;
    program.compiler->Options().Clear(Option::DivideByConstant);
    program.Emit(UDivByConstant, program.R(2), {program.Input(0), IntLiteral(divisor), program.Input(1)});
    program.Emit(UModByConstant, program.R(3), {program.Input(0), IntLiteral(divisor), program.Input(4)});
    program.Output(program.R(2)), program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd());
    for (const IrOp op : {UDivByConstant, UModByConstant, UShr, UMulHi, And}) EXPECT_EQ(program.Count(op), 0u);
    EXPECT_EQ(Interpreter([](u32 number, u32 channel) { return number * 10 + channel; }).Run(program.unit),
              (std::vector<u32>{10, 11, 12, 13, 40, 41, 42, 43}));
  }
}

TEST(Simplify, ClassesNeverDecideWrongly) {
  for (u32 code = 0; code < ToUnderlying(Condition::None); ++code) {
    const Condition condition = Condition(code);
    const NumberKind kind = IsFloatCondition(condition) ? NumberKind::Float : NumberKind::Integer;
    std::vector<std::pair<u32, ValueClasses>> values;
    const auto add = [&](u32 bits) {
      const ValueClasses own = ClassifyConstant(bits, kind);
      values.insert(values.end(), {{bits, own}, {bits, {.kind = kind}}});
      const auto addIf = [&](bool holds, SignClass sign) {
        if (holds) values.push_back({bits, {.sign = sign, .kind = kind}});
      };
      addIf(own.sign != SignClass::Zero, SignClass::NonZero);
      addIf(own.sign == SignClass::Zero || own.sign == SignClass::Positive, SignClass::NonNegative);
      addIf(own.sign == SignClass::Zero || own.sign == SignClass::Negative, SignClass::NonPositive);
      addIf(kind == NumberKind::Integer && bits != UINT32_MAX, SignClass::NotAllOnes);
    };
    for (const u32 bits : kIntegers) kind == NumberKind::Integer ? add(bits) : void();
    for (const float value : kFloats) add(FloatBits(value));

    for (const auto& [a, aClasses] : values) {
      for (const auto& [b, bClasses] : values) {
        const std::optional<bool> decided = DecideCondition(condition, aClasses, bClasses);
        ASSERT_TRUE(!decided || *decided == EvaluateCompare(condition, a, b)) << code << ": " << a << ", " << b;
      }
    }
  }
  EXPECT_EQ(DecideCondition(Condition::FGe, {SignClass::NonNegative}, {SignClass::Zero}), true);
  EXPECT_EQ(DecideCondition(Condition::FEq, {SignClass::NonZero}, {SignClass::Zero}), false);
}

// The conditions that the sign classes decide, as a table of {condition, class of the first value, class of the
// second, outcome} rows (1 holds, 2 fails), with the classes numbered 1 negative, 2 negative or zero, 3 zero, 4 not
// zero, 5 zero or positive, 6 positive, 7 minus one, 8 not minus one, and 9 and 10 two single values; nothing yields
// 7, 9 or 10. The sampling of the classes decides every row as the table does, and more pairs besides, which
// ClassesNeverDecideWrongly holds to the values. It leaves one row undecided: a value other than all ones may be
// zero, so its equality with zero is not known.
TEST(Simplify, ClassesDecideConditionsAsTheTableSays) {
  struct Row {
    u32 condition, a, b, outcome;
  };
  const Row kDecided[] = {
      {0, 3, 3, 1},  {0, 7, 7, 1},  {0, 9, 9, 1},  {0, 1, 3, 2},  {0, 1, 5, 2},  {0, 1, 6, 2},  {0, 2, 6, 2},
      {0, 3, 1, 2},  {0, 3, 4, 2},  {0, 3, 6, 2},  {0, 4, 3, 2},  {0, 5, 1, 2},  {0, 6, 1, 2},  {0, 6, 2, 2},
      {0, 6, 3, 2},  {0, 7, 3, 2},  {0, 7, 8, 2},  {0, 7, 9, 2},  {0, 8, 3, 2},  {0, 8, 7, 2},  {0, 9, 3, 2},
      {0, 9, 7, 2},  {0, 9, 10, 2}, {0, 10, 9, 2}, {1, 1, 3, 1},  {1, 1, 5, 1},  {1, 1, 6, 1},  {1, 2, 6, 1},
      {1, 3, 1, 1},  {1, 3, 4, 1},  {1, 3, 6, 1},  {1, 4, 3, 1},  {1, 5, 1, 1},  {1, 6, 1, 1},  {1, 6, 2, 1},
      {1, 6, 3, 1},  {1, 7, 3, 1},  {1, 7, 8, 1},  {1, 7, 9, 1},  {1, 8, 3, 1},  {1, 8, 7, 1},  {1, 9, 3, 1},
      {1, 9, 7, 1},  {1, 9, 10, 1}, {1, 10, 9, 1}, {1, 3, 3, 2},  {1, 7, 7, 2},  {1, 9, 9, 2},  {2, 3, 1, 1},
      {2, 5, 1, 1},  {2, 6, 1, 1},  {2, 6, 2, 1},  {2, 6, 3, 1},  {2, 1, 3, 2},  {2, 1, 5, 2},  {2, 1, 6, 2},
      {2, 2, 3, 2},  {2, 2, 5, 2},  {2, 2, 6, 2},  {2, 3, 3, 2},  {2, 3, 5, 2},  {2, 3, 6, 2},  {3, 3, 1, 1},
      {3, 3, 2, 1},  {3, 3, 3, 1},  {3, 5, 1, 1},  {3, 5, 2, 1},  {3, 5, 3, 1},  {3, 6, 1, 1},  {3, 6, 2, 1},
      {3, 6, 3, 1},  {3, 1, 3, 2},  {3, 1, 5, 2},  {3, 1, 6, 2},  {3, 2, 6, 2},  {3, 3, 6, 2},  {4, 1, 3, 1},
      {4, 1, 5, 1},  {4, 1, 6, 1},  {4, 2, 6, 1},  {4, 3, 6, 1},  {4, 3, 1, 2},  {4, 3, 2, 2},  {4, 3, 3, 2},
      {4, 5, 1, 2},  {4, 5, 2, 2},  {4, 5, 3, 2},  {4, 6, 1, 2},  {4, 6, 2, 2},  {4, 6, 3, 2},  {5, 1, 3, 1},
      {5, 1, 5, 1},  {5, 1, 6, 1},  {5, 2, 3, 1},  {5, 2, 5, 1},  {5, 2, 6, 1},  {5, 3, 3, 1},  {5, 3, 5, 1},
      {5, 3, 6, 1},  {5, 3, 1, 2},  {5, 5, 1, 2},  {5, 6, 1, 2},  {5, 6, 2, 2},  {5, 6, 3, 2},  {6, 3, 3, 1},
      {6, 1, 3, 2},  {6, 1, 5, 2},  {6, 1, 6, 2},  {6, 2, 6, 2},  {6, 3, 1, 2},  {6, 3, 4, 2},  {6, 3, 6, 2},
      {6, 4, 3, 2},  {6, 5, 1, 2},  {6, 6, 1, 2},  {6, 6, 2, 2},  {6, 6, 3, 2},  {7, 1, 3, 1},  {7, 1, 5, 1},
      {7, 1, 6, 1},  {7, 2, 6, 1},  {7, 3, 1, 1},  {7, 3, 4, 1},  {7, 3, 6, 1},  {7, 4, 3, 1},  {7, 5, 1, 1},
      {7, 6, 1, 1},  {7, 6, 2, 1},  {7, 6, 3, 1},  {7, 3, 3, 2},  {8, 3, 3, 1},  {8, 7, 7, 1},  {8, 1, 3, 2},
      {8, 3, 1, 2},  {8, 3, 4, 2},  {8, 3, 6, 2},  {8, 3, 7, 2},  {8, 4, 3, 2},  {8, 6, 3, 2},  {8, 7, 3, 2},
      {8, 7, 8, 2},  {8, 8, 7, 2},  {9, 1, 3, 1},  {9, 3, 1, 1},  {9, 3, 4, 1},  {9, 3, 6, 1},  {9, 3, 7, 1},
      {9, 4, 3, 1},  {9, 6, 3, 1},  {9, 7, 3, 1},  {9, 7, 8, 1},  {9, 8, 7, 1},  {9, 3, 3, 2},  {9, 7, 7, 2},
      {10, 3, 3, 2}, {10, 7, 3, 2}, {10, 7, 7, 2}, {11, 3, 3, 1}, {11, 7, 7, 1}, {11, 7, 3, 2}, {12, 7, 3, 1},
      {12, 3, 3, 2}, {12, 7, 7, 2}, {13, 3, 3, 1}, {13, 7, 3, 1}, {13, 7, 7, 1}, {14, 3, 3, 2}, {15, 3, 3, 1},
      {16, 3, 3, 2}, {17, 3, 3, 1}};
  const auto classesOf = [](u32 number, NumberKind kind) -> std::optional<ValueClasses> {
    constexpr SignClass kSigns[] = {SignClass::Unknown, SignClass::Negative,    SignClass::NonPositive, SignClass::Zero,
                                    SignClass::NonZero, SignClass::NonNegative, SignClass::Positive};
    if (number < std::size(kSigns)) return ValueClasses{.sign = kSigns[number], .kind = kind};
    if (number == 8) return ValueClasses{.sign = SignClass::NotAllOnes, .kind = kind};
    return std::nullopt;
  };
  u32 checked = 0;
  for (const Row& row : kDecided) {
    const Condition condition = Condition(row.condition);
    const NumberKind kind = IsFloatCondition(condition) ? NumberKind::Float : NumberKind::Integer;
    const std::optional<ValueClasses> first = classesOf(row.a, kind), second = classesOf(row.b, kind);
    if (!first || !second) continue;
    ++checked;
    const bool mayBeZero = row.a == 8 && row.b == 3;
    EXPECT_EQ(DecideCondition(condition, *first, *second),
              mayBeZero ? std::nullopt : std::optional<bool>(row.outcome == 1))
        << "condition " << row.condition << ", classes " << row.a << " and " << row.b;
  }
  EXPECT_GT(checked, 100u);
}

// Which source a maximum or a minimum of values of two sign classes is, as a table over the classes 0 to 6 of the
// first source: 1 or 2, or 0 where the classes do not decide. The rules take a source where it is at least, or at most,
// the other one for every pair of values of the classes.
TEST(Simplify, ClassesPickTheSourceOfAMaximumOrMinimumAsTheTableSays) {
  constexpr SignClass kSigns[] = {SignClass::Unknown, SignClass::Negative,    SignClass::NonPositive, SignClass::Zero,
                                  SignClass::NonZero, SignClass::NonNegative, SignClass::Positive};
  constexpr std::string_view kMaximum[] = {"0000000", "0002022", "0002022", "0111022", "0000000", "0111000", "0111000"};
  constexpr std::string_view kMinimum[] = {"0000000", "0001011", "0001011", "0222011", "0000000", "0222000", "0222000"};
  for (u32 a = 0; a < std::size(kSigns); ++a) {
    for (u32 b = 0; b < std::size(kSigns); ++b) {
      const ValueClasses first{.sign = kSigns[a]}, second{.sign = kSigns[b]};
      const bool isAtLeast = DecideCondition(Condition::FGe, first, second) == true;
      const bool isAtMost = DecideCondition(Condition::FLe, first, second) == true;
      EXPECT_EQ(isAtLeast ? 1 : isAtMost ? 2 : 0, kMaximum[a][b] - '0') << "maximum of classes " << a << " and " << b;
      EXPECT_EQ(isAtLeast ? 2 : isAtMost ? 1 : 0, kMinimum[a][b] - '0') << "minimum of classes " << a << " and " << b;
    }
  }
}

// The same bits are another number read as an integer than read as a float.
TEST(Simplify, ClassifiesConstantsByHowTheyAreRead) {
  using S = SignClass;
  using R = RangeClass;
  constexpr NumberKind kInteger = NumberKind::Integer, kFloat = NumberKind::Float;
  struct Case {
    u32 bits;
    NumberKind kind;
    S sign;
    R range;
  };
  const Case cases[] = {
      {0, kInteger, S::Zero, R::Zero},
      {0, kFloat, S::Zero, R::Zero},
      {FloatBits(-0.0f), kFloat, S::Zero, R::Zero},
      {FloatBits(NAN), kFloat, S::Unknown, R::Unknown},
      {FloatBits(kInfinity), kFloat, S::Positive, R::Unknown},
      {UINT32_MAX, kInteger, S::Negative, R::MinusOne},
      {FloatBits(-1), kFloat, S::Negative, R::MinusOne},
      {2, kInteger, S::Positive, R::Unknown},
      {FloatBits(1), kInteger, S::Positive, R::Unknown},
      {FloatBits(1), kFloat, S::Positive, R::One},
      {FloatBits(0.5f), kFloat, S::Positive, R::Unit},
      {1, kFloat, S::NonNegative, R::Unit},  // A denormal may be taken for zero.
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    const ValueClasses classes = ClassifyConstant(test.bits, test.kind);
    EXPECT_EQ(classes.sign, test.sign);
    EXPECT_EQ(classes.range, test.range);
  }
}

TEST(Simplify, DecidesANestedTestByTheOuterOne) {
  Program program;
  SCIlSymbol* const x = program.Input(0);
  program.If(x);
  program.If(x, Condition::Zero);
  program.Output(IntLiteral(1));
  program.build.CloseIf();
  program.Output(x);
  program.build.CloseIf();
  ASSERT_TRUE(KeepsResults(program, SmallIndex));
  EXPECT_EQ(program.Count(IfTest), 1u);
}

// A test that the sign of its value decides takes one arm, whichever it is.
TEST(Simplify, DecidesATestBySignOfItsValue) {
  struct Case {
    Condition condition;
    bool isPositive;
    bool isDecided;
  };
  const Case cases[] = {
      {Condition::FGt, true, true},
      {Condition::FEq, true, true},
      {Condition::FLe, true, true},
      {Condition::FGt, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Program program;
    program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
    program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
    program.If(test.isPositive ? program.R(4) : program.Input(5), test.condition);
    program.Output(IntLiteral(1));
    program.build.CloseIf();
    program.Output(IntLiteral(2));
    ASSERT_TRUE(KeepsResults(program, FiniteFloat));
    EXPECT_EQ(program.Count(IfTest), test.isDecided ? 0u : 1u) << PrintUnit(program.unit);
  }
}

// An arm knows what its test found: a value equal to a constant, through a difference with it, or the arm that
// gave a phi the value that the test found.
TEST(Simplify, AnArmKnowsWhatItsTestFound) {
  {
    Program program;
    const SCIlSource x = program.Input(0);
    program.If(program.build.Compute(Xor, kChannelsX, {x, IntLiteral(5)}), Condition::Zero);
    program.Output(program.build.Compute(IAdd, kChannelsX, {x, IntLiteral(1)}));
    program.build.CloseIf();
    ASSERT_TRUE(KeepsResults(program, SmallIndex));
    EXPECT_EQ(program.Count(IAdd), 0u) << PrintUnit(program.unit);  // x + 1 == 6
  }
  {
    Program program;
    const SCIlSource y = program.Input(0);
    program.If(y);
    program.Emit(Mov, program.R(7), {IntLiteral(0)});
    program.build.OpenElse();
    program.Emit(Mov, program.R(7), {IntLiteral(5)});
    program.build.CloseIf();
    program.If(program.R(7), Condition::Zero);
    program.If(y);  // The value 0 came from the arm where y is not zero.
    program.Output(IntLiteral(1));
    program.build.CloseIf();
    program.build.CloseIf();
    ASSERT_TRUE(KeepsResults(program, SmallIndex));
    EXPECT_EQ(program.Count(IfTest), 2u) << PrintUnit(program.unit);
  }
}

TEST(Simplify, ALoopMayLoseItsOnlyBreak) {
  Program program;
  SCIlSymbol* const x = program.Input(0);
  program.build.OpenLoop();
  program.Emit(IAdd, x, {x, IntLiteral(1)});
  program.If(program.build.Compute(And, kChannelsX, {x, IntLiteral(0)}));
  program.build.BreakLoop();
  program.build.CloseIf();
  program.build.CloseLoop();
  program.Output(x);
  EXPECT_TRUE(program.RunMiddleEnd("BuildExportCollectors"));
}

TEST(Simplify, AConstantIndexNamesItsOutput) {
  Program program;
  SCIlTranslationContext& build = program.build;
  SCIlSymbol* const access = build.Symbol(RegType::InputIndexed, 1);
  SCIlSymbol* const outputs = build.Symbol(RegType::OutputIndexed);
  const SCIlSource index = build.ComputeScalar(IAdd, {IntLiteral(3), IntLiteral(UINT32_MAX)});
  build.Emit(SecondaryResult, access, {index})->SecondaryResult() = {.isIntegerIndex = true, .isScalarIndex = true};
  build.Emit(Mov, {outputs, kChannelsXY}, {program.Input(0), access});
  for (const i32 number : {1, 2}) {
    program.Emit(SecondaryResult, {program.Input(number), kChannelsXY}, {outputs})->indexBase = u32(number);
  }
  program.Output(program.R(1), ChannelSet::Of(kY, kZ)), program.Output(program.R(2), ChannelSet::Of(kY, kZ));
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_EQ(program.Count(SecondaryResult), 0u) << PrintUnit(program.unit);
  EXPECT_EQ(Interpreter([](u32 number, u32) { return number; }).Run(program.unit), (std::vector<u32>{1, 1, 0, 2}));
}

TEST(Simplify, TakesAComponentForADotProductWithAnAxis) {
  for (const bool isNegated : {false, true}) {
    Program program;
    SCIlSource axis = Constants(program, 1, {0, 0, FloatBits(1.0f), 0});
    SCIlSource vector(program.Input(0), {kW, kZ, kY, kX});
    // (-v) . (-a) == v . a
    if (isNegated) axis = axis.Negated(), vector = vector.Negated();
    program.Emit(Dot4Legacy, program.R(2), {vector, axis});
    program.Output(program.R(2), kChannelsX);
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(FMadLegacy) + program.Count(FMulLegacy) + program.Count(FAdd), 0u)
        << PrintUnit(program.unit);
    EXPECT_EQ(Interpreter([](u32, u32 channel) { return FloatBits(float(channel + 1)); }).Run(program.unit),
              std::vector{FloatBits(2)});
  }
}

// A constant vector makes a dot product a component, a scaled one or a shorter product. What is left is expanded
// into products and sums, which `arithmetic` counts.
TEST(Simplify, ShortensDotProductsWithConstantVectors) {
  constexpr u32 kOne = FloatBits(1), kTwo = FloatBits(2), kFour = FloatBits(4), kMinusFour = FloatBits(-4);
  constexpr u32 kUnknown = ~0u;  // The channel comes from the input.
  struct Case {
    IrOp op;
    std::array<u32, kNumChannels> constant;
    u32 constantSrc;
    std::optional<u32> arithmetic;
    i32 scale;
  };
  const Case cases[] = {
      {Dot3Legacy, {0, 0, kOne, 0}, 2, 0, 0},
      {Dot3Legacy, {0, kTwo, 0, 0}, 1, 0, 1},
      {Dot3Legacy, {0, FloatBits(-1), 0, 0}, 2, {}, 0},  // -1 is no power of two the scale can take.
      {Dot4Legacy, {0, 0, 0, kOne}, 2, 0, 0},
      {Dot4Legacy, {0, 0, 0, FloatBits(0.5f)}, 2, 0, -1},  // A lone power of two is taken into the scale as well.
      {Dot4Legacy, {kFour, kFour, kFour, kFour}, 2, 4, 2},
      {Dot4Legacy, {kMinusFour, kMinusFour, kMinusFour, kMinusFour}, 1, 4, 2},
      {Dot4Legacy, {kUnknown, kUnknown, kUnknown, 0}, 2, 3, 0},
  };
  // Sums of these are exact in any order.
  const auto exactlyAdded = [](u32 random) { return FloatBits(kFloats[random % 7]); };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Program program;
    const SCIlSource vector(program.Input(0), {kW, kZ, kY, kX});
    SCIlSymbol* const constant = program.Input(1);
    for (const u32 c : kAllChannels) {
      if (test.constant[c] != kUnknown) {
        program.Emit(Mov, {constant, ChannelMask::Of(c)}, {IntLiteral(test.constant[c])});
      }
    }
    SCInst* const dot = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
    vector.BindTo(dot, 3 - test.constantSrc);
    SCIlSource(constant).BindTo(dot, test.constantSrc);
    program.build.Append(dot);
    program.Output(program.R(2), ChannelSet::Of(kY, kW));

    ASSERT_TRUE(KeepsResults(program, exactlyAdded, AnyZero));
    i32 scale = 0;
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) scale += inst->outputScale;
    }
    EXPECT_EQ(scale, test.scale) << PrintUnit(program.unit);
    const u32 arithmetic = program.Count(FMulLegacy) + program.Count(FMadLegacy) + program.Count(FAdd) +
                           program.Count(Dot3Legacy) + program.Count(Dot4Legacy);
    if (test.arithmetic) {
      EXPECT_EQ(arithmetic, *test.arithmetic) << PrintUnit(program.unit);
    }
  }
}

// A select whose condition the sign of source 1 decides, or whose outcomes agree, becomes a move.
TEST(Simplify, DecidesSelectsBySignAndAgreement) {
  enum Operand { X, MinusX, Y, Unknown, Zero, NonNegative, Positive, Negative };
  struct Case {
    IrOp op;
    std::array<Operand, 3> srcs;
    bool isMove;
  };
  const Case cases[] = {
      {FSelectGe, {NonNegative, X, Y}, true}, {FSelectGe, {Negative, X, Y}, true},
      {FSelectGe, {Unknown, X, Y}, false},    {FSelectEq, {Zero, X, Y}, true},
      {FSelectEq, {Positive, X, Y}, true},    {FSelectGt, {Unknown, Y, Y}, true},
      {FSelectGe, {X, X, MinusX}, true},      {FSelectGe, {MinusX, X, MinusX}, true},
      {FSelectGe, {MinusX, MinusX, X}, true}, {FSelectGe, {Y, X, MinusX}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Program program;
    program.compiler->Options().Set(Option::NonIeeeMath);
    const SCIlSource x(program.Input(0), {kW, kZ, kY, kX});
    program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
    program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
    const SCIlSource operands[] = {x,
                                   x.Negated(),
                                   program.Input(5),
                                   program.Input(6),
                                   FloatLiteral(0),
                                   program.R(3),
                                   program.R(4),
                                   SCIlSource(program.R(4)).Negated()};
    SCInst* const select = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
    for (u32 i = 0; i < test.srcs.size(); ++i) operands[test.srcs[i]].BindTo(select, i + 1);
    program.build.Append(select);
    program.Output(program.R(2), ChannelSet::Of(kY, kW));

    ASSERT_TRUE(KeepsResults(program, FiniteFloat, AnyZero));
    EXPECT_EQ(program.Count(test.op), test.isMove ? 0u : 1u) << PrintUnit(program.unit);
  }
}

// An integer multiply by 0, 1 or a power of two needs no multiplier.
TEST(Simplify, MultipliesByPowersOfTwoWithShifts) {
  struct Case {
    IrOp op;
    std::array<u32, kNumChannels> factor;
    u32 factorSrc;
    u32 multiplies, shifts;  // What is left.
  };
  const Case cases[] = {
      {IMul, {1, 1, 1, 1}, 2, 0, 0},
      {UMul, {1, 1, 1, 1}, 1, 0, 0},
      {IMul, {0, 0, 0, 0}, 2, 0, 0},
      {IMul, {8, 8, 8, 8}, 2, 0, 1},
      {UMul, {8, 8, 8, 8}, 1, 0, 1},
      {IMul, {6, 6, 6, 6}, 2, 1, 0},
      {IMul, {0x80000000, 0x80000000, 0x80000000, 0x80000000}, 2, 0, 1},
      {IMul, {4, 6, 6, 6}, 2, 0, 1},  // The multiply reads source 2 in x alone,
      {IMul, {6, 6, 6, 4}, 1, 0, 1},  // and source 1 in w.
      {IMul, {6, 4, 4, 4}, 2, 1, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Program program;
    const SCIlSource x(program.Input(0), {kW, kZ, kY, kX});
    const SCIlSource factor = Constants(program, 1, test.factor);
    SCInst* const multiply = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
    x.BindTo(multiply, 3 - test.factorSrc);
    factor.BindTo(multiply, test.factorSrc);
    program.build.Append(multiply);
    program.Output(program.R(2), ChannelSet::Of(kY, kW));

    ASSERT_TRUE(KeepsResults(program, AnyInteger));
    EXPECT_EQ(program.Count(test.op), test.multiplies) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(Shl), test.shifts) << PrintUnit(program.unit);
  }
}

// A minimum or maximum that the signs of its sources decide, or whose sources are equal or opposite, needs no compare.
TEST(Simplify, DecidesMinimaAndMaximaBySign) {
  enum Operand { X, MinusX, AbsX, MinusAbsX, Unknown, Zero, MinusTwo, NonNegative, Positive };
  struct Case {
    IrOp op;
    std::array<Operand, 2> srcs;
    bool exact, relaxed;  // Whether it becomes a move.
  };
  const Case cases[] = {
      {FMaxLegacy, {Positive, Zero}, true, true},
      {FMaxLegacy, {NonNegative, Zero}, true, true},
      {FMaxLegacy, {Unknown, Zero}, false, false},
      {FMinLegacy, {AbsX, MinusTwo}, false, true},  // |NaN| is no number to compare.
      {FMaxLegacy, {Zero, Zero}, true, true},
      {FMaxLegacy, {X, MinusX}, false, true},  // Which zero comes out differs.
      {FMinLegacy, {X, MinusX}, false, true},
      {FMaxLegacy, {MinusAbsX, AbsX}, false, true},
      {FMaxLegacy, {X, X}, false, true},  // Where exact, only what a float operation wrote passes on.
      {FMinLegacy, {MinusAbsX, MinusAbsX}, false, true},
      {FMaxLegacy, {X, AbsX}, false, false},
  };
  for (const Case& test : cases) {
    for (const bool isExact : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case " << &test - cases << (isExact ? ", exact" : ", relaxed"));
      Program program;
      if (!isExact) program.compiler->Options().Set(Option::NonIeeeMath);
      const SCIlSource x(program.Input(0), {kW, kZ, kY, kX}), absX = Absolute(x);
      program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
      program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
      const SCIlSource operands[] = {x,
                                     x.Negated(),
                                     absX,
                                     absX.Negated(),
                                     program.Input(5),
                                     FloatLiteral(0),
                                     FloatLiteral(-2),
                                     program.R(3),
                                     program.R(4)};
      SCInst* const inst = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
      for (u32 i = 0; i < test.srcs.size(); ++i) operands[test.srcs[i]].BindTo(inst, i + 1);
      program.build.Append(inst);
      program.Output(program.R(2), ChannelSet::Of(kY, kW));

      ASSERT_TRUE(KeepsResults(program, isExact ? AnyFloat : FiniteFloat, isExact ? AnyNaN : AnyZero));
      const bool isMove = isExact ? test.exact : test.relaxed;
      EXPECT_EQ(program.Count(test.op), isMove ? 0u : 1u) << PrintUnit(program.unit);
    }
  }
}

// A minimum or maximum with result modes is decided like any other, and the move keeps the modes.
TEST(Simplify, DecidesAMaximumWithResultModes) {
  Program program;
  program.compiler->Options().Set(Option::NonIeeeMath);
  program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
  program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
  program.Emit(FMaxLegacy, {program.R(2), kChannelsXY}, {program.R(4), FloatLiteral(0)})->modes.rounding = 1;
  program.Output(program.R(2), kChannelsXY);
  ASSERT_TRUE(KeepsResults(program, FiniteFloat, AnyZero));
  EXPECT_EQ(program.Count(FMaxLegacy), 0u) << PrintUnit(program.unit);
}

// The signs decide a minimum or maximum for all its channels or not at all: where they decide its channels differently,
// no channel is split off, though splitting is allowed. A channel whose sources are equal is.
TEST(Simplify, SplitsAMaximumOffOnlyForAChannelOfEqualSources) {
  struct Case {
    const char* name;
    bool isSecondEqualInX;
    ChannelSet computed;  // By the maximum that stays.
  };
  for (const Case& test :
       {Case{"decided differently", false, kChannelsXY}, Case{"equal in x", true, ChannelSet::Of(kY)}}) {
    SCOPED_TRACE(test.name);
    Program program;
    program.compiler->Options().Set(Option::NonIeeeMath);
    program.compiler->Options().Set(Option::PresplitChannels);
    program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
    program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
    // x: (positive, zero), y: (zero, positive), or x: (positive, the same) and y: (zero, unknown).
    const SCIlSource zero = FloatLiteral(0), positive = program.R(4), unknown = program.Input(7);
    program.Emit(Mov, {program.R(5), ChannelMask::Of(kX)}, {positive});
    program.Emit(Mov, {program.R(5), ChannelMask::Of(kY)}, {zero});
    program.Emit(Mov, {program.R(6), ChannelMask::Of(kX)}, {test.isSecondEqualInX ? positive : zero});
    program.Emit(Mov, {program.R(6), ChannelMask::Of(kY)}, {test.isSecondEqualInX ? unknown : positive});
    program.Emit(FMaxLegacy, {program.R(2), kChannelsXY}, {program.R(5), program.R(6)});
    program.Output(program.R(2), kChannelsXY);
    ASSERT_TRUE(KeepsResults(program, FiniteFloat, AnyZero));
    const std::vector<SCInst*> maxima = program.Find(FMaxLegacy);
    ASSERT_EQ(maxima.size(), 1u) << PrintUnit(program.unit);
    EXPECT_EQ(maxima[0]->mask.Computed(), test.computed) << PrintUnit(program.unit);
  }
}

// A precise minimum or maximum is still decided by the signs of its sources, but not by the class of a computed value
// under a modifier where floats are exact, and it keeps max(x, -x), whose zero may differ from |x|'s: max(-0, +0) is
// -0.
TEST(Simplify, DecidesPreciseMinimaAndMaximaBySignAlone) {
  enum Operand { X, MinusX, Zero, NonNegative, Positive, MinusPositive };
  struct Case {
    IrOp op;
    std::array<Operand, 2> srcs;
    bool exact, relaxed;  // Whether it becomes a move.
  };
  const Case cases[] = {
      {FMaxLegacy, {Positive, Zero}, true, false},  // Relaxed, a computed value may be a NaN whatever its class.
      {FMaxLegacy, {NonNegative, Zero}, true, false}, {FMaxLegacy, {Positive, MinusPositive}, false, false},
      {FMaxLegacy, {X, MinusX}, false, false},        {FMinLegacy, {X, MinusX}, false, false},
  };
  for (const Case& test : cases) {
    for (const bool isExact : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case " << &test - cases << (isExact ? ", exact" : ", relaxed"));
      Program program;
      if (!isExact) program.compiler->Options().Set(Option::NonIeeeMath);
      const SCIlSource x(program.Input(0), {kW, kZ, kY, kX});
      // What the instruction passes on must be exact too.
      program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)})->Set(InstFlag::Precise);
      program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)})->Set(InstFlag::Precise);
      const SCIlSource operands[] = {
          x, x.Negated(), FloatLiteral(0), program.R(3), program.R(4), SCIlSource(program.R(4)).Negated()};
      SCInst* const inst = program.build.NewInst(test.op, {program.R(2), ChannelMask::Of(kY, kW)}, {});
      for (u32 i = 0; i < test.srcs.size(); ++i) operands[test.srcs[i]].BindTo(inst, i + 1);
      inst->Set(InstFlag::Precise);
      program.build.Append(inst);
      program.Output(program.R(2), ChannelSet::Of(kY, kW));

      ASSERT_TRUE(KeepsResults(program, AnyFloat, AnyNaN));
      const bool isMove = isExact ? test.exact : test.relaxed;
      EXPECT_EQ(program.Count(test.op), isMove ? 0u : 1u) << PrintUnit(program.unit);
    }
  }
}

// The unit counts the rewrites that the sign of a computed value decided, and no other.
TEST(Simplify, CountsTheDecisionsOfSignClasses) {
  enum Operand { Unknown, Zero, Two, Positive };
  struct Case {
    IrOp op;
    std::array<Operand, 2> srcs;
    u32 decisions;
    u32 remaining;
  };
  const Case cases[] = {
      {FMaxLegacy, {Positive, Zero}, 1, 0},                                         // max(x, 0) == x for x > 0
      {FMinLegacy, {Zero, Positive}, 1, 0},   {FMaxLegacy, {Unknown, Zero}, 0, 1},  // Undecided.
      {FMaxLegacy, {Unknown, Unknown}, 0, 0},                                       // Equal values decide it.
      {FMaxLegacy, {Two, Zero}, 0, 0},                                              // Constants decide it.
      {FSetGe, {Positive, Zero}, 1, 0},       {FSetGe, {Zero, Two}, 0, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Program program;
    program.compiler->Options().Set(Option::NonIeeeMath);
    program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
    program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
    const SCIlSource operands[] = {program.Input(5), FloatLiteral(0), FloatLiteral(2), program.R(4)};
    program.Emit(test.op, program.R(2), {operands[test.srcs[0]], operands[test.srcs[1]]});
    program.Output(program.R(2));
    ASSERT_TRUE(KeepsResults(program, FiniteFloat, AnyZero));
    EXPECT_EQ(program.Count(test.op), test.remaining) << PrintUnit(program.unit);
    EXPECT_EQ(program.unit.signClassDecisions, test.decisions) << PrintUnit(program.unit);
  }
  {
    SCOPED_TRACE("a test");
    Program program;
    program.Emit(FSetGe, program.R(3), {program.Input(1), program.Input(2)});
    program.Emit(FAdd, program.R(4), {program.R(3), FloatLiteral(1)});
    program.If(program.R(4), Condition::FGt);
    program.Output(IntLiteral(1));
    program.build.CloseIf();
    ASSERT_TRUE(KeepsResults(program, FiniteFloat));
    EXPECT_EQ(program.unit.signClassDecisions, 1u) << PrintUnit(program.unit);
  }
}

// x + 0 carries nothing: the read of its carry becomes the constant 0, and the add a move.
TEST(Simplify, AnAddOfZeroCarriesNothing) {
  Program program;
  program.Emit(IAdd, program.R(2), {program.Input(0), IntLiteral(0)});
  program.Emit(SecondaryResult, program.R(3), {program.R(2)});
  program.Output(program.R(2)), program.Output(program.R(3));
  ASSERT_TRUE(program.RunMiddleEnd());
  EXPECT_EQ(program.Count(IAdd) + program.Count(SecondaryResult), 0u) << PrintUnit(program.unit);
  EXPECT_EQ(Interpreter([](u32, u32 channel) { return channel + 7; }).Run(program.unit),
            (std::vector<u32>{7, 8, 9, 10, 0, 0, 0, 0}));
}

// A shared register keeps what is written to it, even where the value would be the same without the instruction.
TEST(Simplify, KeepsIdentitiesThatWriteASharedRegister) {
  for (const RegType type : {RegType::Shared, RegType::Temp}) {
    for (const IrOp op : {And, Or, IAdd, Shl}) {
      SCOPED_TRACE(testing::Message() << "opcode " << u32(op) << (type == RegType::Shared ? ", shared" : ""));
      Program program;
      SCIlSymbol* const dst = program.build.Symbol(type, 2);
      program.Emit(op, dst, {program.Input(0), IntLiteral(op == And ? UINT32_MAX : 0)});
      program.Output(dst);
      ASSERT_TRUE(program.RunMiddleEnd());
      EXPECT_EQ(program.Count(op), type == RegType::Shared ? 1u : 0u) << PrintUnit(program.unit);
    }
  }
}

// A dot product becomes products and sums: term by term from the last, or, where floats need not be exact, with a
// replicated source taken out as a common factor.
TEST(Simplify, ExpandsDotProducts) {
  struct Case {
    IrOp op;
    Swizzle a, b;
    bool isExact;
    u32 multiplies, multiplyAdds, adds;
  };
  const Swizzle xyzw = Swizzle::Identity(), xxxx = Swizzle::Replicate(kX), yyyy = Swizzle::Replicate(kY);
  const Case cases[] = {
      {Dot3Legacy, xyzw, xyzw, true, 1, 2, 0},
      {Dot4Legacy, xyzw, xyzw, true, 1, 3, 0},
      {Dot4Legacy, xxxx, yyyy, true, 1, 3, 0},
      {Dot4Legacy, xxxx, yyyy, false, 1, 0, 0},  // Times 4 is an output scale.
      {Dot4Legacy, xyzw, Swizzle::Replicate(kZ), false, 1, 0, 3},
      {Dot3Legacy, {kX, kY, kZ, kZ}, {kY, kY, kY, kW}, false, 1, 0, 2},
  };
  const auto exactlyAdded = [](u32 random) { return FloatBits(kFloats[random % 7]); };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Program program;
    if (!test.isExact) program.compiler->Options().Set(Option::NonIeeeMath);
    program.Emit(test.op, program.R(2), {SCIlSource(program.Input(0), test.a), SCIlSource(program.Input(1), test.b)});
    program.Output(program.R(2), kChannelsX);
    ASSERT_TRUE(KeepsResults(program, exactlyAdded, AnyZero));
    EXPECT_EQ(program.Count(FMulLegacy), test.multiplies) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(FMadLegacy), test.multiplyAdds) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(FAdd), test.adds) << PrintUnit(program.unit);
  }
}

// The earlier generations' groups compute a dot product in their vector slots at once: they take it whole, unless the
// client asks for the terms.
TEST(Simplify, TheEarlierGenerationsExpandDotProductsOnlyWhenAsked) {
  for (const bool isAsked : {false, true}) {
    SCOPED_TRACE(isAsked ? "asked" : "not asked");
    Program program(SCStage::Compute, 5);
    if (isAsked) program.compiler->Options().Set(Option::ExpandDotProducts);
    program.Emit(Dot4Legacy, program.R(2), {program.Input(0), program.Input(1)});
    program.Output(program.R(2), kChannelsX);
    ASSERT_TRUE(KeepsResults(
        program, [](u32 random) { return FloatBits(kFloats[random % 7]); }, AnyZero));
    EXPECT_EQ(program.Count(Dot4Legacy), isAsked ? 0u : 1u) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(FMadLegacy), isAsked ? 3u : 0u) << PrintUnit(program.unit);
  }
}

TEST(Simplify, ForwardsStoresUnlessAnotherMayComeBetween) {
  for (const bool isOtherIndexKnown : {true, false}) {
    Program program;
    SCIlSymbol* const array = program.build.Symbol(RegType::Array, 0);
    const SCIlSource other = isOtherIndexKnown ? SCIlSource(IntLiteral(2)) : SCIlSource(program.Input(3), kXXXX);
    program.build.Emit(StoreArray, {array, ChannelMask::Of(kY, kZ, kW)}, {program.Input(0), IntLiteral(1)});
    program.build.Emit(StoreArray, array, {program.Input(1), other});
    program.build.Emit(StoreArray, {array, kChannelsXY}, {program.Input(2), IntLiteral(1)});
    program.Emit(LoadArray, program.R(4), {array, IntLiteral(1)});
    program.Output(program.R(4));
    ASSERT_TRUE(KeepsResults(program, SmallIndex));
    EXPECT_EQ(program.Count(LoadArray), isOtherIndexKnown ? 0u : 1u);
  }
}

// The earlier generations have no 24-bit multiply for data-share addresses: they keep the full one.
TEST(Simplify, LoadsFromLdsShareTheirScaledBase) {
  for (const u32 generation : {14u, 6u}) {
    Program program(SCStage::Compute, generation);
    SCIlTranslationContext& build = program.build;
    // Known to be narrow, as a clamped index is.
    const SCIlSource index = build.ComputeScalar(And, {SCIlSource(program.Input(0), kYYYY), IntLiteral(0xFFFF)});
    const auto element = [&](u32 distance) {
      return build.ComputeScalar(IMul, {build.ComputeScalar(IAdd, {index, IntLiteral(distance)}), IntLiteral(12)});
    };
    for (u32 i = 0; i < 6; ++i)
      build.Emit(LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(12 * i), IntLiteral(100 + i)});
    for (u32 distance = 1; distance < 4; ++distance) program.Output(build.ComputeScalar(LdsRead, {element(distance)}));
    program.Output(build.ComputeScalar(LdsRead, {IntLiteral(24)}));
    ASSERT_TRUE(KeepsResults(program, SmallIndex)) << generation;
    const bool isScalarVector = generation >= SCCompiler::kFirstScalarVectorGeneration;
    EXPECT_EQ(program.Count(LdsRead), 3u) << generation;
    EXPECT_EQ(program.Count(IMul24), isScalarVector ? 1u : 0u) << generation;
    EXPECT_EQ(program.Count(IMul), isScalarVector ? 0u : 1u) << generation;
  }
}

// A value that a hardware register holds is where the address's arithmetic stops: its own is not taken apart.
TEST(Simplify, AnAddressIsNotTakenApartPastAValueInAHardwareRegister) {
  for (const bool isInRegister : {false, true}) {
    Program program;
    SCIlTranslationContext& build = program.build;
    SCInst* const sum = program.Emit(IAdd, {program.R(5), kChannelsX}, {{program.Input(0), kXXXX}, IntLiteral(4)});
    if (isInRegister) sum->Set(InstFlag::TargetDstReg);
    build.Emit(LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(60), IntLiteral(7)});
    program.Output(build.ComputeScalar(LdsRead, {build.ComputeScalar(IMul, {{program.R(5), kXXXX}, IntLiteral(12)})}));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues")) << isInRegister;
    // Taken apart, the address is x * 12 + 48.
    const SCInst* read = nullptr;
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) read = inst->Is(LdsRead) ? inst : read;
    }
    ASSERT_TRUE(read) << PrintUnit(program.unit);
    const SCInst* const address = read->GetSrcDef(1);
    const bool addsTheOffset = address->Is(IAdd) && (address->GetSrcLiteral(1, kChannelsX) == IntLiteral(48) ||
                                                     address->GetSrcLiteral(2, kChannelsX) == IntLiteral(48));
    EXPECT_EQ(addsTheOffset, !isInRegister) << PrintUnit(program.unit);
  }
}

// A constant register is no value of the program: a scaled addition of a literal to one is taken apart, and the
// constant is scaled beside its definition, where a temporary goes on to what computes it.
TEST(Simplify, AScaledSumOfAConstantRegisterStopsAtTheConstant) {
  for (const bool isConstant : {false, true}) {
    Program program;
    SCIlTranslationContext& build = program.build;
    SCIlSymbol* const base = isConstant ? build.Symbol(RegType::FloatConst, 3) : program.Input(3);
    if (isConstant) build.AppendTo(program.unit.Entry(), build.NewInst(IrOp::RegisterInput, base));
    build.Emit(LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(60), IntLiteral(7)});
    const SCIlSource sum = build.ComputeScalar(IAdd, {{base, kXXXX}, IntLiteral(4)});
    program.Output(build.ComputeScalar(LdsRead, {build.ComputeScalar(Shl, {sum, IntLiteral(2)})}));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues")) << isConstant;
    const SCInst* read = nullptr;
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) read = inst->Is(LdsRead) ? inst : read;
    }
    ASSERT_TRUE(read) << PrintUnit(program.unit);
    // (c + 4) << 2 is (c << 2) + 16.
    const SCInst* const address = read->GetSrcDef(1);
    ASSERT_TRUE(address->Is(IAdd)) << PrintUnit(program.unit);
    const u32 k = address->GetSrcLiteral(1, kChannelsX) == IntLiteral(16) ? 2 : 1;
    EXPECT_EQ(address->GetSrcLiteral(3 - k, kChannelsX), IntLiteral(16)) << PrintUnit(program.unit);
    const SCInst* const scaled = address->GetSrcDef(k);
    ASSERT_TRUE(scaled && scaled->Is(Shl)) << PrintUnit(program.unit);
    EXPECT_EQ(scaled->GetSrcDef(1)->DstType(), isConstant ? RegType::FloatConst : RegType::Temp)
        << PrintUnit(program.unit);
  }
}

TEST(Simplify, UndoesAByteAddressOnlyIfItCannotOverflow) {
  for (const u32 mask : {0xFFu, 0x7FFFFFFFu}) {
    Program program;
    SCIlTranslationContext& build = program.build;
    const SCIlSource index = build.ComputeScalar(And, {program.Input(0), IntLiteral(mask)});
    const SCIlSource bytes =
        build.ComputeScalar(IAdd, {build.ComputeScalar(Shl, {index, IntLiteral(2)}), IntLiteral(12)});
    SCIlSymbol* const address = build.Compute(UShr, kChannelsX, {bytes, IntLiteral(2)});
    SCInst* const store = build.Emit(UavStore, build.Symbol(RegType::Uav), {program.R(0), address});
    BindPartialWrites(program.unit);
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(UShr), mask == 0xFF ? 0u : 1u);
    if (mask == 0xFF) {
      EXPECT_EQ(store->GetSrcDef(2)->GetSrcLiteral(2, kChannelsX), IntLiteral(3)) << PrintUnit(program.unit);
    }
  }
}

}  // namespace
}  // namespace qor::sc
