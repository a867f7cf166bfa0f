// The model of the transcendental unit: its exact cases, and its distance from the true functions.
#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>

#include "compiler/machine/isa/evaluate/approximation.h"

namespace qor::sc {
namespace {

// Checks the unit from its tables outwards: first the record behind each function, then arguments
// whose results must match bit for bit, then random arguments held to an error bound. Operands and
// results pass as raw bit patterns, so Bits and Float translate between these and the values that
// a row or the host's arithmetic works with. Each test builds its own unit and shares no state
// with the others. The random tests seed their generators with constants, so a failure comes back
// on the next run.
u32 Bits(float value) { return std::bit_cast<u32>(value); }
float Float(u32 bits) { return std::bit_cast<float>(bits); }

// Both sides are bit patterns, so a row can state an infinity or the smallest normal number
// directly. A plain 0 is the pattern of +0.
struct ExactCase {
  ApproxKind kind;
  u32 argument;
  u32 result;
};

// The widths and shifts that place each function's coefficients and operands.
TEST(ApproximationTest, BuildsTheRecordOfEachFunction) {
  struct Row {
    ApproxFunction function;
    u32 precision, indexBits;
    // Signed, since some shifts are negative. The order must match the array gathered from the
    // record below, or the wrong fields are compared.
    std::array<i32, 8> placement;  // w1, w2, w3, s1, s2, s3, e2, e3.
    // The lowest set bit of the mask stands at the shift: 0x7C0000 covers bits 18 to 22, so
    // masking and shifting by 18 gives 0 to 31.
    u32 indexMask, indexShift;
  };
  using enum ApproxFunction;
  const Row rows[] = {
      {Rcp, 26, 5, {21, 16, 11, -3, 2, 7, 5, 5}, 0x7C0000, 18},
      {Rsq, 26, 6, {20, 15, 10, -2, 3, 8, 5, 5}, 0xFC0000, 18},
      {Log2, 26, 5, {20, 15, 9, -2, 3, 9, 6, 6}, 0x7C0000, 18},
      {Exp2, 29, 5, {24, 24, 6, 0, 1, 8, 7, 7}, 0x1F000000, 24},
      {Sqrt, 26, 5, {22, 16, 10, -3, 3, 9, 6, 5}, 0xF80000, 19},
      {SinRising, 25, 4, {20, 16, 10, 0, 4, 10, 5, 6}, 0x1F00000, 20},
      {SinFalling, 25, 4, {20, 16, 10, 0, 4, 10, 5, 6}, 0x1F00000, 20},
      {RcpF64, 26, 5, {21, 16, 11, -3, 2, 7, 5, 5}, 0x7C0000, 18},
      {RsqF64, 26, 6, {20, 15, 10, -2, 3, 8, 5, 5}, 0xFC0000, 18},
      {SqrtF64, 26, 5, {22, 16, 10, -3, 3, 9, 6, 5}, 0xF80000, 19},
  };
  const SCApproximationUnit unit;
  for (const Row& row : rows) {
    const SCApproxRecord& record = unit.Record(row.function);
    const std::array<i32, 8> placement = {record.w1, record.w2, record.w3, record.s1,
                                          record.s2, record.s3, record.e2, record.e3};
    // The function's number in the message tells which row failed, since the loop goes on after a
    // mismatch.
    EXPECT_EQ(record.precision, row.precision) << int(row.function);
    EXPECT_EQ(record.indexBits, row.indexBits) << int(row.function);
    EXPECT_EQ(placement, row.placement) << int(row.function);
    EXPECT_EQ(record.indexMask, row.indexMask) << int(row.function);
    EXPECT_EQ(record.indexShift, row.indexShift) << int(row.function);
  }
}

TEST(ApproximationTest, GivesTheExactCasesExactly) {
  using enum ApproxKind;
  const SCApproximationUnit unit;
  // Sine and cosine take their argument in turns, not radians: 0.25 is a quarter turn with sine 1,
  // and 300 is whole turns with sine 0. The powers of two probe the range: 2^-126 is the smallest
  // normal single, 2^-126.5 comes out as zero and 2^128 as infinity.
  const ExactCase cases[] = {
      {Rcp, Bits(2), Bits(0.5f)},
      {Rcp, Bits(0.25f), Bits(4)},
      {Rsq, Bits(4), Bits(0.5f)},
      {Rsq, Bits(1), Bits(1)},
      {Sqrt, Bits(16), Bits(4)},
      {Log2, Bits(1), 0},
      {Log2, Bits(2), Bits(1)},
      {Log2, Bits(4), Bits(2)},
      {Log2, Bits(0.5f), Bits(-1)},
      {Exp2, Bits(3), Bits(8)},
      {Exp2, Bits(-1), Bits(0.5f)},
      {Exp2, Bits(128), 0x7F800000},
      {Exp2, Bits(-126), 0x00800000},
      {Exp2, Bits(-126.5f), 0},
      {Exp2, Bits(0x1p-25f), Bits(1)},
      {Sin, Bits(0.25f), Bits(1)},
      {Sin, Bits(-0.25f), Bits(-1)},
      {Sin, Bits(0.5f), 0},
      {Sin, Bits(1), 0},
      {Cos, Bits(0.25f), 0},
      {Cos, 0, Bits(1)},
      {Sin, Bits(300), 0},
      {Cos, Bits(300), Bits(1)},
  };
  for (const ExactCase& c : cases) {
    // Comparing patterns rather than floats makes -0 fail where +0 is expected.
    EXPECT_EQ(unit.Evaluate(c.kind, false, c.argument), c.result)
        << "kind " << int(c.kind) << " of " << Float(c.argument) << " gave "
        << Float(unit.Evaluate(c.kind, false, c.argument));
  }
}

TEST(ApproximationTest, GivesTheExactDoubleCasesExactly) {
  using enum ApproxKind;
  const SCApproximationUnit unit;
  // Each row is the argument, then the result. 2^-1023 is denormal and its reciprocal 2^1023 still
  // fits, while 2^-1024 gives infinity. The double just above 1 must give the largest double below
  // 1.
  const std::pair<ApproxKind, std::pair<u64, u64>> cases[] = {
      {RcpF64, {0x3FF0000000000001, 0x3FEFFFFFFFFFFFFF}}, {RcpF64, {0x3FF0000000000000, 0x3FF0000000000000}},
      {RcpF64, {0x0008000000000000, 0x7FE0000000000000}}, {RcpF64, {0x7FE0000000000000, 0x0008000000000000}},
      {RcpF64, {0x0004000000000000, 0x7FF0000000000000}}, {RsqF64, {0x4010000000000000, 0x3FE0000000000000}},
      {RsqF64, {0x4010000000000001, 0x3FDFFFFFFFFFFFFF}},
  };
  for (const auto& [kind, values] : cases) {
    EXPECT_EQ(unit.EvaluateF64(kind, values.first), values.second) << std::hex << values.first;
  }
}

// How far each function may lie from the truth, in units of the result's last place, or absolutely for the
// logarithm, sine and cosine, whose results near zero carry no relative precision.
struct Bound {
  ApproxKind kind;
  // A positive low also selects logarithmic drawing, so a range that reaches zero or below is
  // drawn evenly.
  double low, high;  // The arguments drawn.
  double (*truth)(double);
  // Counted in last places of a single, whose fraction has 23 bits, although the comparison is
  // done in doubles.
  double ulps;
  double absolute;
};

TEST(ApproximationTest, StaysWithinItsErrorBounds) {
  using enum ApproxKind;
  const SCApproximationUnit unit;
  const Bound bounds[] = {
      {Rcp, 1e-30, 1e30, [](double x) { return 1 / x; }, 1, 0},
      {Rsq, 1e-30, 1e30, [](double x) { return 1 / std::sqrt(x); }, 1, 0},
      {Sqrt, 1e-30, 1e30, [](double x) { return std::sqrt(x); }, 1, 0},
      {Exp2, -120, 120, [](double x) { return std::exp2(x); }, 1, 0},
      {Log2, 1e-30, 1e30, [](double x) { return std::log2(x); }, 2, 0x1p-21},
      {Sin, -200, 200, [](double x) { return std::sin(2 * std::numbers::pi * x); }, 0, 0x1p-22},
      {Cos, -200, 200, [](double x) { return std::cos(2 * std::numbers::pi * x); }, 0, 0x1p-22},
  };
  // One generator serves all the rows in turn, so adding or reordering rows changes the arguments
  // that later ones draw.
  std::mt19937_64 random(16);
  for (const Bound& bound : bounds) {
    for (int i = 0; i < 20000; ++i) {
      const bool logarithmic = bound.low > 0;
      const double draw = std::uniform_real_distribution<double>(0, 1)(random);
      // An even draw from 1e-30 to 1e30 would almost never fall below 1e20. Drawing the exponent
      // evenly covers all magnitudes: a draw of 0.5 gives about 1.
      const double x = logarithmic ? std::exp(std::log(bound.low) + draw * std::log(bound.high / bound.low))
                                   : bound.low + draw * (bound.high - bound.low);
      const float argument = float(x);
      const double result = Float(unit.Evaluate(bound.kind, false, Bits(argument)));
      // The truth is taken of the rounded argument, not of x, so that rounding to a single is not
      // counted as the unit's error.
      const double truth = bound.truth(argument);
      // Zero has no exponent to take, so only the absolute bound applies there. A truth of 0.75
      // has exponent -1 and a last place of 2^-24.
      const double lastPlace = truth == 0 ? 0 : std::ldexp(1.0, std::ilogb(truth) - 23);
      // The looser bound holds. For the logarithm, a truth of 1 allows the absolute 2^-21, since
      // two last places are only 2^-22; a truth of 5 allows 2^-20.
      const double allowed = std::max(bound.absolute, bound.ulps * lastPlace);
      const double error = std::abs(result - truth);
      ASSERT_LE(error, allowed) << "kind " << int(bound.kind) << " of " << argument << ": " << result << " against "
                                << truth;
    }
  }
}

// The f64 forms give the unit's 26 or so bits, not a double's 53.
TEST(ApproximationTest, DoubleFormsKeepTheirBitsOfPrecision) {
  using enum ApproxKind;
  const SCApproximationUnit unit;
  const std::pair<ApproxKind, double (*)(double)> functions[] = {
      {RcpF64, [](double x) { return 1 / x; }},
      {RsqF64, [](double x) { return 1 / std::sqrt(x); }},
      {SqrtF64, [](double x) { return std::sqrt(x); }},
  };
  std::mt19937_64 random(26);
  for (const auto& [kind, truth] : functions) {
    for (int i = 0; i < 20000; ++i) {
      // A fraction from 1 to 2 with an exponent from -800 to 799 keeps the argument, its
      // reciprocal and its roots normal doubles, so neither overflow nor denormals disturb the
      // comparison.
      const double x = std::ldexp(1 + std::uniform_real_distribution<double>(0, 1)(random), int(random() % 1600) - 800);
      const double result = std::bit_cast<double>(unit.EvaluateF64(kind, std::bit_cast<u64>(x)));
      // The bound is relative, because results spread over hundreds of powers of two and no
      // absolute bound would suit them all.
      ASSERT_LE(std::abs(result - truth(x)), 0x1p-23 * std::abs(truth(x))) << "kind " << int(kind) << " of " << x;
    }
  }
}

}  // namespace
}  // namespace qor::sc
