// The numbers of constants and of computed values.
#include <gtest/gtest.h>

#include "compiler/middle/numbering/value_table.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

TEST(ValueTable, ConstantsAndValuesStartPastTheReservedNumbers) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCValueTable table(compiler->PassArena());

  // Every table has these first, in this order.
  const float seeded[] = {-1.0f, -0.5f, 0.5f, 0.0f, 1.0f, 2.0f, 4.0f};
  ValueNumber expected = kFirstConstant;
  for (const float constant : seeded) EXPECT_EQ(table.GetConstant(FloatBits(constant)), expected--) << constant;
  EXPECT_EQ(kFirstConstant, -3);

  // The same bits are the same constant; the two zeros are two constants.
  const ValueNumber three = table.GetConstant(3);
  EXPECT_EQ(three, expected);
  EXPECT_EQ(table.GetConstant(3), three);
  EXPECT_NE(table.GetConstant(FloatBits(-0.0f)), table.GetConstant(FloatBits(0.0f)));
  EXPECT_EQ(table.BitsOf(three), 3u);
  EXPECT_EQ(table.BitsOf(table.GetConstant(FloatBits(-0.0f))), FloatBits(-0.0f));

  EXPECT_EQ(table.NewValues(), 5);
  EXPECT_EQ(table.NewValues(2), 6);
  EXPECT_EQ(table.NewValues(), 8);
}

// A computation described by its words in full: equal words are one computation, and a key that another starts
// with, or that ends in a zero the other lacks, is another.
TEST(ValueTable, KeysOfDifferentLengthsAreDifferentComputations) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCValueTable table(compiler->PassArena());
  const u32 shorter[] = {7, 1, 2};
  const u32 longer[] = {7, 1, 2, 0};
  const ValueNumber first = table.FindOrCreateKeyed(shorter, 4);
  EXPECT_EQ(table.FindOrCreateKeyed(shorter, 4), first);
  const ValueNumber second = table.FindOrCreateKeyed(longer, 4);
  EXPECT_EQ(second, first + 4);
  EXPECT_EQ(table.FindOrCreateKeyed(longer, 4), second);
  EXPECT_EQ(table.FindOrCreateKeyed(std::span(shorter).first(2), 1), second + 4);
}

// The constants that may stand inline carry the target's mark and stand for themselves; the others carry nothing until
// a literal produces them.
TEST(ValueTable, OnlyZeroAndOneAreMarkedToStandInline) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCValueTable table(compiler->PassArena());
  for (const float constant : {-1.0f, -0.5f, 0.5f, 0.0f, 1.0f, 2.0f, 4.0f, 3.0f, -0.0f}) {
    SCOPED_TRACE(constant);
    const SCConstantRecord& record = table.GetConstantRecord(FloatBits(constant));
    EXPECT_EQ(record.number, table.GetConstant(FloatBits(constant)));
    EXPECT_EQ(record.bits, FloatBits(constant));
    const bool isInline = FloatBits(constant) == FloatBits(0.0f) || constant == 1.0f;
    EXPECT_EQ(record.marker, isInline ? SCConstantRecord::kInline : 0);
    EXPECT_EQ(record.markedValue, isInline ? record.bits : 0u);
    EXPECT_FALSE(record.IsDerived());
  }
}

}  // namespace
}  // namespace qor::sc
