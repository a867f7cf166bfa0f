// The read cycles of an ALU group of the earlier generations. A group reads its registers in three cycles; in each
// cycle the bank of a channel delivers one register. A word's bank swizzle picks the cycle in which each of its three
// sources is read: one of six orders in the vector slots, one of four in the fifth slot, whose constant operands take
// its first cycles.
#pragma once

#include <array>

#include "common/types.h"

namespace qor::grouped {

inline constexpr u32 kReadCycles = 3;
inline constexpr u32 kSourcesPerWord = 3;

using ReadCycleOrder = std::array<u8, kSourcesPerWord>;

inline constexpr std::array<ReadCycleOrder, 6> kVectorReadCycles{
    {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}}};
inline constexpr std::array<ReadCycleOrder, 4> kFifthSlotReadCycles{{{2, 1, 0}, {1, 2, 2}, {2, 1, 2}, {2, 2, 1}}};

}  // namespace qor::grouped
