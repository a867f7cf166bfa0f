// The selector of v_perm_b32, each byte of which says where the same byte of the result comes from.
#pragma once

#include "common/types.h"

namespace qor::sc::perm {

// Byte 0 of each source; its other bytes follow.
inline constexpr u32 kSrc1 = 0, kSrc0 = 4;
inline constexpr u32 kZero = 12;

constexpr u32 Selector(u32 byte0, u32 byte1, u32 byte2, u32 byte3) {
  return byte0 | byte1 << 8 | byte2 << 16 | byte3 << 24;
}

constexpr u32 HalfSelector(u32 low, u32 high) { return Selector(low, low + 1, high, high + 1); }

// The low half comes from source 1 and the high half from source 0, each from the given byte offset.
constexpr u32 JoinHalves(u32 lowOffset, u32 highOffset) {
  return HalfSelector(kSrc1 + lowOffset % 4, kSrc0 + highOffset % 4);
}

inline constexpr u32 kWholeSrc0 = HalfSelector(kSrc0, kSrc0 + 2);
inline constexpr u32 kWholeSrc1 = HalfSelector(kSrc1, kSrc1 + 2);

}  // namespace qor::sc::perm
