// Which class each chip code belongs to.
#include "compiler/core/chip_class.h"

#include <gtest/gtest.h>

namespace qor::sc {
namespace {

TEST(ChipClass, EachCodeBelongsToItsClassAndOthersToNone) {
  constexpr u32 kClassOfCode[] = {0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6, 8, 8, 10, 10, 0, 0};
  for (u32 code = 0; code < std::size(kClassOfCode); ++code)
    EXPECT_EQ(MapChipCodeToClass(code), kClassOfCode[code]) << code;
  EXPECT_EQ(MapChipCodeToClass(~0u), 0u);
}

}  // namespace
}  // namespace qor::sc
