// Bit fields, alignment and powers of two.
#pragma once

#include <bit>
#include <concepts>

#include "common/types.h"

namespace qor {

// A mask of the lowest `count` bits; `count` may be the whole width.
template <std::unsigned_integral T = u32>
constexpr T LowMask(u32 count) {
  return count >= 8 * sizeof(T) ? T(~T{0}) : T((T{1} << count) - 1);
}

template <std::unsigned_integral T>
constexpr T ExtractBits(T word, u32 first, u32 count) {
  return T(word >> first) & LowMask<T>(count);
}

// Byte `index` of the value, counting from the lowest.
constexpr u32 ByteOf(u64 value, u32 index) { return u32(ExtractBits(value, 8 * index, 8)); }

template <std::unsigned_integral T>
constexpr T InsertBits(T word, u32 first, u32 count, std::type_identity_t<T> value) {
  const T mask = T(LowMask<T>(count) << first);
  return T((word & ~mask) | (T(value << first) & mask));
}

template <u32 First, u32 Count, std::unsigned_integral T>
constexpr T Bits(T word) {
  static_assert(First + Count <= 8 * sizeof(T));
  return ExtractBits(word, First, Count);
}

template <u32 Index, std::unsigned_integral T>
constexpr bool Bit(T word) {
  return Bits<Index, 1>(word) != 0;
}

// A named field of a 32-bit word:
//   constexpr BitField kCount{16, 14};
//   word = kCount(3) | kOpcode(op);  count = kCount.Get(word);
struct BitField {
  u32 first;
  u32 count = 1;

  constexpr u32 Max() const { return LowMask(count); }
  constexpr u32 Mask() const { return Max() << first; }
  constexpr u32 Get(u32 word) const { return ExtractBits(word, first, count); }

  // The value, cut to the field's width and moved into its place. Takes integers, truth values and enumerators.
  template <typename T>
  constexpr u32 operator()(T value) const {
    return (static_cast<u32>(value) & Max()) << first;
  }

  template <typename T>
  constexpr void Set(u32& word, T value) const {
    word = (word & ~Mask()) | (*this)(value);
  }
};

// The lowest `count` bits (1 to 32) as a signed number.
constexpr i32 SignExtend(u32 value, u32 count) { return i32(value << (32 - count)) >> (32 - count); }

constexpr u32 Low32(u64 value) { return u32(value); }
constexpr u32 High32(u64 value) { return u32(value >> 32); }
constexpr u64 Make64(u32 low, u32 high) { return u64{high} << 32 | low; }

template <std::integral T>
constexpr T DivRoundUp(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor != 0);
}

// The alignment may be any positive number.
template <std::integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  return DivRoundUp(value, alignment) * alignment;
}

template <std::integral T>
constexpr T AlignDown(T value, std::type_identity_t<T> alignment) {
  return value - value % alignment;
}

// Rounded down; 0 for 0.
constexpr u32 Log2(u64 value) { return value == 0 ? 0 : u32(std::bit_width(value)) - 1; }

// The exponent of a power of two; 32 for any other value, 0 among them.
constexpr u32 ExactLog2(u32 value) { return std::has_single_bit(value) ? u32(std::countr_zero(value)) : 32; }

// Rounded up; 0 for 0.
constexpr u32 Log2Ceil(u64 value) { return value == 0 ? 0 : u32(std::bit_width(value - 1)); }

constexpr u32 FloatBits(float value) { return std::bit_cast<u32>(value); }
constexpr float FloatFromBits(u32 bits) { return std::bit_cast<float>(bits); }

// The positions of the set bits of a mask, lowest first: for (u32 slot : SetBits(dirtySlots)) ...
class SetBits {
 public:
  explicit constexpr SetBits(u64 mask) : mask_(mask) {}
  constexpr SetBits begin() const { return *this; }
  constexpr SetBits end() const { return SetBits(0); }
  constexpr u32 operator*() const { return u32(std::countr_zero(mask_)); }
  constexpr void operator++() { mask_ &= mask_ - 1; }
  constexpr bool operator==(const SetBits&) const = default;

 private:
  u64 mask_;
};

}  // namespace qor
