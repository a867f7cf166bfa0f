/*
 * Checks the bit helpers at their edges: fields as wide as the word, values too wide for their
 * field, rounding near the top and numbers without an exact logarithm.
 */
#include "common/bits.h"

#include <gmock/gmock.h>

namespace qor {
namespace {

TEST(Bits, FieldsMaySpanTheWholeWord) {
  EXPECT_EQ(ExtractBits(0xDEADBEEFu, 0, 32), 0xDEADBEEFu);
  EXPECT_EQ(InsertBits(~u64{0}, 60, 4, 0x15), 0x5FFFFFFFFFFFFFFFu);
  EXPECT_EQ(SignExtend(0x80000000, 32), INT32_MIN);
  // Only the low 12 bits, 0x800, count; the 0xF0 above them is dropped.
  EXPECT_EQ(SignExtend(0xF0800, 12), -2048);
}

TEST(Bits, AFieldCutsItsValueAndLeavesItsNeighbours) {
  constexpr BitField kField{4, 3};
  u32 word = ~0u;
  kField.Set(word, 0xA);
  EXPECT_EQ(word, 0xFFFFFFAFu);
  EXPECT_EQ(kField.Get(word), 2u);
}

TEST(Bits, RoundingUpDoesNotOverflowNearTheTop) {
  // Adding 15 before the division would wrap to 14 and give 0.
  EXPECT_EQ(DivRoundUp(0xFFFFFFFFu, 16), 0x10000000u);
  EXPECT_EQ(AlignUp(13u, 12), 24u);
  EXPECT_EQ(Log2Ceil((u64{1} << 63) + 1), 64u);
}

TEST(Bits, AnExactLogarithmIsOnlyOfAPowerOfTwo) {
  EXPECT_EQ(ExactLog2(64), 6u);
  EXPECT_EQ(ExactLog2(1), 0u);
  EXPECT_EQ(ExactLog2(0x80000000u), 31u);
  EXPECT_EQ(ExactLog2(0), 32u);
  EXPECT_EQ(ExactLog2(12), 32u);
}

}  // namespace
}  // namespace qor
