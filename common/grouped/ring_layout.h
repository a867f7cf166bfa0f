// How the earlier generations (1 to 6) lay out the ring that a geometry program writes and its copy program reads.
// No description of these chips gives these facts: they are chosen here, and the code generator, the test decoder and
// the executor all read them from this one table.
#pragma once

#include "common/types.h"

namespace qor::grouped {

struct RingLayout {
  // Each output of a vertex takes one element of this many dwords: the copy program reads ring register r at byte
  // 16 r of its vertex, and a vertex takes an element for each output.
  u32 outputDwords;
  // The target's value behind the ring scale of a ring write at an address in a register: the scale is the value plus
  // 1, the dwords of an output, so that the ring's stride in outputs times the scale is its size in dwords.
  u32 scaleValue;
};

inline constexpr RingLayout kRingLayout{.outputDwords = 4, .scaleValue = 3};

// The buffer id by which the copy program's vertex fetches read the ring.
inline constexpr u32 kRingBufferId = 159;

}  // namespace qor::grouped
