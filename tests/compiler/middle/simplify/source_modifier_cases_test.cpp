// Which absolute values the sign of their source makes idle, where floats must be exact and where they need not be.
#include "compiler/cfg/binding/binding.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

enum class Sign { Positive, Negative, NonNegative, Unknown };

struct Read {
  bool abs;
  bool neg;
};

// The modifiers left on y's source in m(v) + y, and whether the results stayed, for four signs of the inputs.
struct Outcome {
  bool keepsResults;
  std::optional<Read> modifiers;
};

// The value v: (a >= b) + 1 is positive, its negation negative, (a >= b) alone is 0 or 1, and an input is anything.
SCIlSource ValueOfSign(Program& program, Sign sign) {
  const SCIlSource a(program.Input(0), kXXXX), b(program.Input(1), kXXXX);
  if (sign == Sign::Unknown) return a;
  program.Emit(FSetGe, {program.R(1), kChannelsX}, {a, b});
  if (sign == Sign::NonNegative) return {program.R(1), kXXXX};
  program.Emit(FAdd, {program.R(2), kChannelsX}, {{program.R(1), kXXXX}, FloatLiteral(1)});
  SCIlSource positive(program.R(2), kXXXX);
  positive.neg = sign == Sign::Negative;
  program.Emit(FMul, {program.R(3), kChannelsX}, {positive, FloatLiteral(1)});
  return {program.R(3), kXXXX};
}

Outcome Simplify(Sign sign, Read read, bool isExact) {
  Program program;
  program.compiler->Options().Set(Option::NonIeeeMath, !isExact);
  SCIlSource v = ValueOfSign(program, sign);
  v.abs = read.abs, v.neg = read.neg;
  program.Emit(FAdd, {program.R(4), kChannelsX}, {v, {program.Input(5), kXXXX}});
  program.Output(program.R(4), kChannelsX);
  program.EndMain();
  const auto run = [&] {
    std::vector<u32> results;
    for (const float value : {-3.0f, -0.5f, 0.5f, 3.0f}) {
      const auto input = [&](u32 number, u32) { return FloatBits(value * float(number + 1)); };
      results.push_back(Interpreter(input).Run(program.unit)[0]);
    }
    return results;
  };
  const std::vector<u32> before = run();
  BindPartialWrites(program.unit);
  EXPECT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  Outcome outcome{run() == before, std::nullopt};
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(FAdd)) continue;
      // The sum may have taken v second.
      for (const u32 k : {1u, 2u}) {
        const SCInst* const y = inst->GetSrcDef(3 - k);
        if (y && y->Is(RegisterInput) && y->RegisterInput().number == 5) {
          outcome.modifiers = Read{inst->GetSrcAbs(k), inst->GetSrcNeg(k)};
        }
      }
    }
  }
  if (!outcome.modifiers) ADD_FAILURE() << PrintUnit(program.unit);
  return outcome;
}

// |x| is x for x > 0, and |x| of an unknown x stays. A value of 0 or 1 may be +0 only, yet a class that takes in
// zero tells no sign bit where floats must be exact, so there its absolute value stays.
TEST(SourceModifierCases, TheSignClassOfAValueDecidesItsModifiers) {
  struct Case {
    Sign sign;
    Read read;
    bool isExact;
    Read left;
  };
  const Case cases[] = {
      {Sign::Positive, {true, false}, true, {false, false}},
      {Sign::Positive, {true, true}, true, {false, true}},
      // The negation of v = -w goes into its reader, which then reads w > 0: -|-w| is -w, and |-w| is w.
      {Sign::Negative, {true, true}, true, {false, true}},
      {Sign::Negative, {true, false}, true, {false, false}},
      {Sign::NonNegative, {true, false}, false, {false, false}},
      {Sign::NonNegative, {true, false}, true, {true, false}},
      {Sign::Unknown, {true, false}, false, {true, false}},
      {Sign::Unknown, {true, true}, true, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    const Outcome outcome = Simplify(c.sign, c.read, c.isExact);
    EXPECT_TRUE(outcome.keepsResults);
    ASSERT_TRUE(outcome.modifiers.has_value());
    EXPECT_EQ(outcome.modifiers->abs, c.left.abs);
    EXPECT_EQ(outcome.modifiers->neg, c.left.neg);
  }
}

}  // namespace
}  // namespace qor::sc
