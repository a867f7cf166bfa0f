// The conditions of the compare opcodes, and their evaluation on two constants.
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "compiler/ir/condition.h"
#include "compiler/ir/inst.h"
#include "gtest/gtest.h"

namespace qor::sc {
namespace {

TEST(CompareCondition, EachCompareOpcodeCarriesItsCondition) {
  using enum Condition;
  // Opcodes are listed by number beside the condition they test. The last row holds opcodes that
  // carry no condition and must answer None.
  const std::pair<std::vector<u16>, Condition> table[] = {
      {{31, 35, 38, 182}, FEq}, {{34, 41, 185}, FNe}, {{32, 37, 39, 183}, FGt}, {{33, 36, 40, 184}, FGe},
      {{203, 219, 254}, IEq},   {{208, 220}, INe},    {{204, 209, 255}, IGt},   {{205, 210, 256}, IGe},
      {{206, 211}, UGt},        {{207, 212}, UGe},    {{17, 48, 179}, None},
  };
  for (const auto& [opcodes, condition] : table) {
    for (const u16 opcode : opcodes) EXPECT_EQ(GetCompareCondition(IrOp(opcode)), condition) << opcode;
  }
}

TEST(CompareCondition, NaNsFailAllButInequality) {
  using enum Condition;
  // Operands are passed as raw 32-bit patterns, and the condition decides whether they are read as
  // floats or integers.
  const u32 nan = FloatBits(std::numeric_limits<float>::quiet_NaN()), one = FloatBits(1);
  EXPECT_TRUE(EvaluateCompare(FNe, nan, nan));
  // NaN is tried on both sides, then first, then second, since a test on one operand alone would
  // miss a case.
  for (const Condition ordered : {FEq, FGt, FGe, FLt, FLe}) {
    EXPECT_FALSE(EvaluateCompare(ordered, nan, nan)) << u32(ordered);
    EXPECT_FALSE(EvaluateCompare(ordered, nan, one)) << u32(ordered);
    EXPECT_FALSE(EvaluateCompare(ordered, one, nan)) << u32(ordered);
  }
  // By their bits, two equal NaNs are equal.
  EXPECT_TRUE(EvaluateCompare(IEq, nan, nan));
  EXPECT_FALSE(EvaluateCompare(INe, nan, nan));
  EXPECT_FALSE(EvaluateCompare(None, one, one));
}

TEST(CompareCondition, IntegerConditionsReadSignedOrUnsigned) {
  using enum Condition;
  // The same bits are -1 when signed and 4294967295 when unsigned, so the less-than results below
  // differ by signedness alone.
  constexpr u32 kMinusOne = ~0u;
  EXPECT_TRUE(EvaluateCompare(ILt, kMinusOne, 0));
  EXPECT_FALSE(EvaluateCompare(ULt, kMinusOne, 0));
  EXPECT_TRUE(EvaluateCompare(UGt, kMinusOne, 0));
  EXPECT_TRUE(EvaluateCompare(ILe, 3, 3));
  EXPECT_FALSE(EvaluateCompare(IGt, 3, 3));
  EXPECT_TRUE(EvaluateCompare(UGe, 3, 3));
}

TEST(ScaleFactor, PowersOfTwoUpToEightGiveTheirExponent) {
  // 0.125 is 2 to the power -3 and gives -3, and 8 gives 3. Factors outside that range, negative
  // ones, zero, NaN and values that are no power of two give 0. As a factor of 1 gives 0 too, the
  // result alone does not tell a caller that the factor can be written as a shift.
  const std::pair<float, i32> cases[] = {{0.125f, -3},
                                         {0.25f, -2},
                                         {0.5f, -1},
                                         {1, 0},
                                         {2, 1},
                                         {4, 2},
                                         {8, 3},
                                         {3, 0},
                                         {16, 0},
                                         {0.0625f, 0},
                                         {-2, 0},
                                         {0, 0},
                                         {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [factor, shift] : cases) EXPECT_EQ(ScaleFactorToShift(factor), shift) << factor;
}

}  // namespace
}  // namespace qor::sc
