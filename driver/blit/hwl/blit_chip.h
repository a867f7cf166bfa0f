// What the blit library needs to know of a chip.
#pragma once

#include <optional>

#include "interface/adapter_info.h"

namespace qor {

struct BlitChip {
  ChipFamily family;
  // The generation's bits (kLaterChipFlag, kNewestChipFlag, kFamilies125And135Flag) and one bit that names which of
  // its family's chips it is.
  u32 chipFlags;
  bool isLater;   // family 120 and after
  bool isNewest;  // families 130 and 135
  u32 sliceCost;  // the dwords that a slice costs beyond its draw
  // Family 130 sets bit 1 (kChip130Flag), and its revision 1 bit 0 (kChip130Revision1Flag) as well.
  u32 chipFlags2;
};
inline constexpr u32 kChip130Revision1Flag = 1 << 0, kChip130Flag = 1 << 1;
inline constexpr u32 kLaterChipFlag = 0x20, kNewestChipFlag = 0x400, kFamilies125And135Flag = 0x4000;

// No value for a chip that the library does not serve.
std::optional<BlitChip> ClassifyChip(ChipFamily family, u32 revision);

}  // namespace qor
