// The reciprocal that unsigned 32-bit division starts from, in the middle IR and on the machine alike.
#pragma once

#include "common/bits.h"

namespace qor::sc {

// A float reciprocal of the divisor times this scale, truncated, estimates 2^32 / d. The scale is 2^32 and three units
// in its last place: the divisor's conversion, the reciprocal and the product may each lose about a unit, and a
// product under 2^32 / d could truncate to an estimate a whole unit short, which leaves the quotient two short where
// one step mends only one (4294967287 / 165191049 came out as 25). An estimate above 2^32 / d is brought down by the
// correction that follows it, to within a unit; then the quotient is at most one away, either way.
inline constexpr u32 kReciprocalScaleBits = 0x4F800003;
inline constexpr float kReciprocalScale = FloatFromBits(kReciprocalScaleBits);

}  // namespace qor::sc
