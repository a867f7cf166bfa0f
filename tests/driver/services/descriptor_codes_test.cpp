// The runtime's anisotropies, sample counts and component mappings as the descriptors want them.
#include <gtest/gtest.h>

#include "driver/services/descriptor_codes.h"

namespace qor {
namespace {

// Checks that Log2UpTo16 rounds down, as 7 gives 2, and gives 0 for 0 and above 16, and that
// MapComponentMapping turns packed 3-bit codes into selects.
TEST(DescriptorCodes, CountsUpTo16HaveTheirLog2AndOthersZero) {
  const std::pair<u32, u32> kCases[] = {{0, 0}, {1, 0},  {2, 1},  {3, 1},  {4, 2}, {7, 2},
                                        {8, 3}, {15, 3}, {16, 4}, {17, 0}, {32, 0}};
  for (const auto& [count, code] : kCases) EXPECT_EQ(Log2UpTo16(count), code) << count;
}

TEST(DescriptorCodes, ComponentMappingsLeaveTheUnnamedSelectsAlone) {
  using enum ComponentSelect;
  // Red takes the lowest three bits: (4, 5, 4, 5) packs to 4 + 40 + 256 + 2560 = 2860.
  const auto mapping = [](u32 r, u32 g, u32 b, u32 a) { return r | g << 3 | b << 6 | a << 9; };
  const std::pair<u32, std::array<ComponentSelect, 4>> kCases[] = {
      {mapping(0, 1, 2, 3), {X, Y, Z, W}},
      {mapping(3, 2, 1, 0), {W, Z, Y, X}},
      {mapping(4, 5, 4, 5), {Zero, One, Zero, One}},
      {mapping(6, 0, 7, 5), {Zero, X, Zero, One}},
  };
  for (const auto& [bits, expected] : kCases) {
    // Codes 6 and 7 leave their select as it was, so Zero in the result is this starting value.
    std::array<ComponentSelect, 4> selects{Zero, Zero, Zero, Zero};
    MapComponentMapping(bits, selects);
    EXPECT_EQ(selects, expected) << bits;
  }
  static_assert(ToUnderlying(X) == 0x1802 && ToUnderlying(Zero) == 0x1800 && ToUnderlying(W) == 0x1805);
}

}  // namespace
}  // namespace qor
