// Bit manipulations that the scalar and the vector ALU both have.
#pragma once

#include "common/bits.h"

namespace qor::gpu {

inline constexpr u32 kNoBit = ~0u;

template <typename T>
constexpr T ReverseBits(T value) {
  T reversed = 0;
  for (u32 bit : SetBits(value)) reversed |= T{1} << (8 * sizeof(T) - 1 - bit);
  return reversed;
}

template <typename T>
constexpr u32 LowestSetBit(T value) {
  return value ? std::countr_zero(value) : kNoBit;
}

template <typename T>
constexpr u32 LeadingZeros(T value) {
  return value ? std::countl_zero(value) : kNoBit;
}

template <typename T>
constexpr u32 LeadingSignBits(T value) {
  return LeadingZeros(std::make_signed_t<T>(value) < 0 ? T(~value) : value);
}

// A field that reaches past the top of the word ends there.
template <typename T>
constexpr T BitFieldOf(T value, u32 offset, u32 width, bool isSigned) {
  constexpr u32 kBits = 8 * sizeof(T);
  offset %= kBits;
  if (width == 0) return 0;
  if (width > kBits - offset) width = kBits - offset;
  const T atTop = value << (kBits - offset - width);
  return isSigned ? T(std::make_signed_t<T>(atTop) >> (kBits - width)) : atTop >> (kBits - width);
}

}  // namespace qor::gpu
