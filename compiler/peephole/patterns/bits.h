// The bit arithmetic that the shift and bit-field rules share. The 32-bit shifts and extracts read an immediate
// amount, offset or width modulo 32.
#pragma once

#include "common/types.h"

namespace qor::sc {

inline constexpr u32 kWordBits = 32;
inline constexpr u32 kAllBits = 0xFFFFFFFF;

constexpr u32 Mod32(u64 value) { return u32(value) & 31; }

// 2^(n mod 64) - 1, for the tests that count an amount modulo 64: 32 to 63 then reach past bit 31.
constexpr u64 LowBits64(u64 n) {
  const u32 bits = u32(n) & 63;
  return bits == 0 ? 0 : ~u64{0} >> (64 - bits);
}

// The bits of v_bfe_u32's field at `offset` of `width`, cut at bit 31 as the extract cuts it.
constexpr u32 FieldMask32(u64 offset, u64 width) { return u32(((u64{1} << Mod32(width)) - 1) << Mod32(offset)); }

// Byte i of a dword, and the dword with byte i replaced.
constexpr u32 ByteOf(u32 value, u32 i) { return value >> (8 * i) & 0xFF; }
constexpr u32 WithByte(u32 value, u32 i, u32 byte) { return (value & ~(u32{0xFF} << (8 * i))) | byte << (8 * i); }

// Every byte 0x00 or 0xFF.
constexpr bool IsByteMask(u32 mask) {
  for (u32 i = 0; i < 4; ++i) {
    if (ByteOf(mask, i) != 0 && ByteOf(mask, i) != 0xFF) return false;
  }
  return true;
}

}  // namespace qor::sc
