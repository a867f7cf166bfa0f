// A typed set of flags.
#pragma once

#include <initializer_list>

#include "common/types.h"

namespace qor {

// A set of the enumerators of E, whose values are masks. It has the size and layout of E's underlying type, so it may
// stand in a byte-exact record.
template <typename E>
class Flags {
 public:
  using Word = std::underlying_type_t<E>;

  constexpr Flags() = default;
  constexpr Flags(E flag) : bits_(ToUnderlying(flag)) {}
  constexpr Flags(std::initializer_list<E> flags) {
    for (E flag : flags) Set(flag);
  }
  static constexpr Flags FromBits(Word bits) { return Flags(static_cast<E>(bits)); }

  constexpr Word Bits() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool Has(E flag) const { return HasAny(flag); }
  constexpr bool HasAny(Flags flags) const { return (bits_ & flags.bits_) != 0; }
  constexpr bool HasAll(Flags flags) const { return (bits_ & flags.bits_) == flags.bits_; }
  constexpr Flags Without(Flags flags) const { return FromBits(Word(bits_ & ~flags.bits_)); }

  constexpr void Set(Flags flags, bool on = true) { *this = on ? *this | flags : Without(flags); }
  constexpr void Clear(Flags flags) { Set(flags, false); }

  friend constexpr Flags operator|(Flags a, Flags b) { return FromBits(Word(a.bits_ | b.bits_)); }
  friend constexpr Flags operator&(Flags a, Flags b) { return FromBits(Word(a.bits_ & b.bits_)); }
  constexpr Flags& operator|=(Flags other) { return *this = *this | other; }
  constexpr Flags& operator&=(Flags other) { return *this = *this & other; }
  friend constexpr bool operator==(Flags, Flags) = default;

 private:
  Word bits_ = 0;
};

}  // namespace qor

// Lets `E::A | E::B` make a Flags<E>. Goes after the enumeration, in its namespace, which may be a file's own.
#define QOR_FLAGS(E) \
  [[maybe_unused]] constexpr ::qor::Flags<E> operator|(E a, E b) { return ::qor::Flags<E>(a) | b; }
