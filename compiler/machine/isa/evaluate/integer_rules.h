// The integer rules that the scalar and the vector ALU share: bit counts, field extracts and division by zero.
#pragma once

#include "common/bits.h"
#include "common/types.h"

namespace qor::sc {

// Bits set in any of the 4-bit groups become the whole group.
inline u64 WholeQuadMode(u64 value, u32 groups) {
  u64 result = 0;
  for (u32 i = 0; i < groups; ++i) {
    if (ExtractBits(value, 4 * i, 4)) result |= u64{0xF} << (4 * i);
  }
  return result;
}

inline u64 ReverseBits(u64 value, u32 bits) {
  u64 result = 0;
  for (u32 i = 0; i < bits; ++i) result |= ((value >> i) & 1) << (bits - 1 - i);
  return result;
}

// The count of leading bits equal to the sign bit, or -1 when all are.
inline u32 LeadingSignBits(u64 value, u32 bits) {
  const u64 top = (value >> (bits - 1)) & 1;
  for (u32 i = 1; i < bits; ++i) {
    if (((value >> (bits - 1 - i)) & 1) != top) return i;
  }
  return ~0u;
}

inline u64 BitFieldExtract(u64 value, u64 control, u32 bits, bool isSigned) {
  const u32 offset = u32(control) & (bits - 1);
  const u32 width = u32(control >> 16) & 0x7F;
  if (width == 0) return 0;
  const u64 field = (value >> offset) & LowMask<u64>(width);
  if (!isSigned) return field;
  const u32 signBit = offset + width < bits ? width - 1 : bits - 1 - offset;
  const u64 mask = LowMask<u64>(signBit + 1);
  const u64 kept = field & mask;
  return (kept >> signBit) & 1 ? (kept | ~mask) & LowMask<u64>(bits) : kept;
}

inline u32 DivideSigned(u32 dividend, u32 divisor, bool remainder) {
  const i32 x = i32(dividend), y = i32(divisor);
  if (y == 0) return x < 0 ? 0x80000000 : 0x7FFFFFFF;
  if (x == INT32_MIN && y == -1) return remainder ? 0 : 0x7FFFFFFF;
  return u32(remainder ? x % y : x / y);
}

}  // namespace qor::sc
