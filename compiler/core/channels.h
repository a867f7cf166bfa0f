// The four channels of a middle-IR value: sets of channels, write masks and swizzles.
#pragma once

#include <array>
#include <bit>

#include "common/bits.h"
#include "common/types.h"

namespace qor::sc {

inline constexpr u32 kNumChannels = 4;
inline constexpr u32 kX = 0, kY = 1, kZ = 2, kW = 3;

// for (u32 channel : set) ...
class ChannelSet {
 public:
  constexpr ChannelSet() = default;
  static constexpr ChannelSet FromBits(u32 bits) { return ChannelSet(bits & 0xF); }
  static constexpr ChannelSet All() { return ChannelSet(0xF); }
  static constexpr ChannelSet FirstN(u32 count) { return FromBits(LowMask(count)); }
  template <typename... Channel>
  static constexpr ChannelSet Of(Channel... channels) {
    return FromBits(((1u << channels) | ...));
  }

  constexpr u32 Bits() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr u32 Count() const { return u32(std::popcount(bits_)); }

  // False for anything that is no channel, so a selector can be asked about as it is.
  constexpr bool Has(u32 channel) const { return channel < kNumChannels && (bits_ >> channel & 1) != 0; }
  constexpr bool HasAll(ChannelSet other) const { return (other - *this).Empty(); }
  constexpr bool HasAny(ChannelSet other) const { return !(other & *this).Empty(); }

  // The set must not be empty.
  constexpr u32 First() const { return u32(std::countr_zero(bits_)); }
  constexpr u32 Last() const { return Log2(bits_); }

  constexpr void Set(u32 channel, bool on = true) { *this = on ? *this | Of(channel) : *this - Of(channel); }
  constexpr void Clear(u32 channel) { Set(channel, false); }

  constexpr SetBits begin() const { return SetBits(bits_); }
  constexpr SetBits end() const { return SetBits(0); }

  friend constexpr ChannelSet operator|(ChannelSet a, ChannelSet b) { return ChannelSet(a.bits_ | b.bits_); }
  friend constexpr ChannelSet operator&(ChannelSet a, ChannelSet b) { return ChannelSet(a.bits_ & b.bits_); }
  friend constexpr ChannelSet operator-(ChannelSet a, ChannelSet b) { return ChannelSet(a.bits_ & ~b.bits_); }
  constexpr ChannelSet operator~() const { return All() - *this; }
  constexpr ChannelSet& operator|=(ChannelSet other) { return *this = *this | other; }
  constexpr ChannelSet& operator&=(ChannelSet other) { return *this = *this & other; }
  constexpr ChannelSet& operator-=(ChannelSet other) { return *this = *this - other; }
  friend constexpr bool operator==(ChannelSet, ChannelSet) = default;

 private:
  explicit constexpr ChannelSet(u32 bits) : bits_(u8(bits)) {}

  u8 bits_ = 0;
};

inline constexpr ChannelSet kAllChannels = ChannelSet::All();
inline constexpr ChannelSet kChannelsX = ChannelSet::Of(kX);
inline constexpr ChannelSet kChannelsXY = ChannelSet::Of(kX, kY);
inline constexpr ChannelSet kChannelsZW = ChannelSet::Of(kZ, kW);
inline constexpr ChannelSet kChannelsXYZ = ChannelSet::Of(kX, kY, kZ);

// What an instruction does to one channel of its destination.
enum class ChannelWrite : u8 { Computed = 0, Unwritten = 1, Zero = 2, One = 3 };

// The write mask of a destination. A ChannelSet converts to the mask that computes exactly its channels.
class ChannelMask {
 public:
  constexpr ChannelMask() = default;  // Computes every channel.
  constexpr ChannelMask(ChannelSet computed) {
    for (u32 channel : ~computed) writes_[channel] = ChannelWrite::Unwritten;
  }
  static constexpr ChannelMask All() { return {}; }
  static constexpr ChannelMask None() { return ChannelSet(); }
  template <typename... Channel>
  static constexpr ChannelMask Of(Channel... channels) {
    return ChannelSet::Of(channels...);
  }

  constexpr ChannelWrite operator[](u32 channel) const { return writes_[channel]; }
  constexpr void Set(u32 channel, ChannelWrite write) { writes_[channel] = write; }
  constexpr void Add(ChannelSet channels) {
    for (u32 channel : channels) writes_[channel] = ChannelWrite::Computed;
  }
  constexpr void Remove(ChannelSet channels) {
    for (u32 channel : channels) writes_[channel] = ChannelWrite::Unwritten;
  }

  // "Written" includes the channels that are set to zero or one.
  constexpr bool Writes(u32 channel) const {
    return channel < kNumChannels && writes_[channel] != ChannelWrite::Unwritten;
  }
  constexpr ChannelSet Written() const { return ~Unwritten(); }
  constexpr ChannelSet Unwritten() const { return With(ChannelWrite::Unwritten); }
  constexpr ChannelSet Computed() const { return With(ChannelWrite::Computed); }
  constexpr bool HasConstantChannel() const { return Written() != Computed(); }

  // The channel of a mask that computes one and leaves the others alone, or -1.
  constexpr i32 SingleChannel() const {
    return Written().Count() == 1 && !HasConstantChannel() ? i32(Written().First()) : -1;
  }

  constexpr ChannelMask RestrictedTo(ChannelSet keep) const {
    ChannelMask result = *this;
    result.Remove(~keep);
    return result;
  }

  // Without the channels that both masks compute.
  constexpr ChannelMask Minus(ChannelMask other) const { return RestrictedTo(~(Computed() & other.Computed())); }

  constexpr u32 Word() const { return std::bit_cast<u32>(writes_); }
  friend constexpr bool operator==(ChannelMask, ChannelMask) = default;

 private:
  // A byte a channel, x lowest: the bytes that equal `write` become zero, each zero byte gives 0x80, and one multiply
  // gathers the four high bits into bits 21 to 24, in the order of the channels.
  constexpr ChannelSet With(ChannelWrite write) const {
    static_assert(std::endian::native == std::endian::little);
    constexpr u32 kLowBits = 0x7F7F7F7F;
    const u32 differ = Word() ^ (0x01010101u * u32(write));
    const u32 zeroBytes = ~(((differ & kLowBits) + kLowBits) | differ | kLowBits);
    return ChannelSet::FromBits(((zeroBytes >> 7) * 0x00204081u) >> 21);
  }

  std::array<ChannelWrite, kNumChannels> writes_{};
};

// For each position (channel of the operation), the selector: the channel of the source value that it reads.
class Swizzle {
 public:
  // The selectors that name no channel.
  static constexpr u32 kUnused = 4, kZero = 5, kOne = 6;

  constexpr Swizzle() = default;  // The identity.
  constexpr Swizzle(u32 x, u32 y, u32 z, u32 w) : selectors_{u8(x), u8(y), u8(z), u8(w)} {}
  static constexpr Swizzle Identity() { return {}; }
  static constexpr Swizzle Replicate(u32 selector) { return {selector, selector, selector, selector}; }
  static constexpr Swizzle Unused() { return Replicate(kUnused); }
  static constexpr Swizzle IdentityOn(ChannelSet positions) { return Identity().RestrictedTo(positions); }

  constexpr u32 operator[](u32 position) const { return selectors_[position]; }
  constexpr void Set(u32 position, u32 selector) { selectors_[position] = u8(selector); }

  constexpr ChannelSet UsedPositions() const {
    ChannelSet used;
    for (u32 position = 0; position < kNumChannels; ++position) used.Set(position, selectors_[position] != kUnused);
    return used;
  }

  // The channels of the source value that the given positions read.
  constexpr ChannelSet ChannelsRead(ChannelSet positions = kAllChannels) const {
    u32 bits = 0;
    for (u32 position : positions) bits |= selectors_[position] < kNumChannels ? 1u << selectors_[position] : 0;
    return ChannelSet::FromBits(bits);
  }

  // -1 if no position is used.
  constexpr i32 FirstUsedSelector() const {
    const ChannelSet used = UsedPositions();
    return used.Empty() ? -1 : selectors_[used.First()];
  }

  // These two hold for a swizzle that uses no position, too.
  constexpr bool IsIdentity() const { return IsCompatibleWith(Identity()); }
  constexpr bool IsUniform() const { return IsCompatibleWith(Replicate(u32(FirstUsedSelector()))); }

  // The selector of all used positions; -1 if they differ or there are none.
  constexpr i32 UniformSelector() const { return IsUniform() ? FirstUsedSelector() : -1; }

  // Whether the two agree at every position that both use.
  constexpr bool IsCompatibleWith(Swizzle other) const { return Covers(other.RestrictedTo(UsedPositions())); }

  // Whether this has the other's selector at every position that the other uses.
  constexpr bool Covers(Swizzle other) const { return RestrictedTo(other.UsedPositions()) == other; }

  // A selector a byte, x lowest: one multiply spreads the four bits of the positions to the low bits of their bytes.
  constexpr Swizzle RestrictedTo(ChannelSet positions) const {
    static_assert(std::endian::native == std::endian::little);
    const u32 kept = ((positions.Bits() * 0x00204081u) & 0x01010101u) * 0xFF;
    return std::bit_cast<Swizzle>((Word() & kept) | (0x01010101u * kUnused & ~kept));
  }

  // The unused positions take the first used selector.
  constexpr Swizzle WithUnusedFilled() const {
    Swizzle result = *this;
    if (const i32 first = FirstUsedSelector(); first >= 0) {
      for (u32 position : ~UsedPositions()) result.Set(position, u32(first));
    }
    return result;
  }

  constexpr u32 Word() const { return std::bit_cast<u32>(selectors_); }
  friend constexpr bool operator==(Swizzle, Swizzle) = default;

 private:
  std::array<u8, kNumChannels> selectors_{kX, kY, kZ, kW};
};

inline constexpr Swizzle kXXXX = Swizzle::Replicate(kX);
inline constexpr Swizzle kYYYY = Swizzle::Replicate(kY);
inline constexpr Swizzle kZZZZ = Swizzle::Replicate(kZ);
inline constexpr Swizzle kWWWW = Swizzle::Replicate(kW);

// Reading through `outer` a value that was itself read through `inner`.
constexpr Swizzle ComposeSwizzle(Swizzle inner, Swizzle outer) {
  Swizzle result = outer;
  for (u32 position = 0; position < kNumChannels; ++position) {
    if (outer[position] < kNumChannels) result.Set(position, inner[outer[position]]);
  }
  return result;
}

// An opcode with the scalar layout computes one value, and reads source k (1 to 4) at this position only.
constexpr u32 ScalarSrcPosition(u32 k) { return std::array{kW, kX, kZ, kY}[k - 1]; }

// The first used selector of `swizzle` alone, at the position that `place` names: w for 1, x for 2, y for 3.
// Any other place gives the all-unused swizzle. With no used position the place holds kNoSelector.
inline constexpr u32 kNoSelector = 0xFF;
constexpr Swizzle PlaceFirstSelector(Swizzle swizzle, u32 place) {
  constexpr std::array kPlacePositions{kW, kX, kY};
  Swizzle result = Swizzle::Unused();
  if (place < 1 || place > kPlacePositions.size()) return result;
  const i32 first = swizzle.FirstUsedSelector();
  result.Set(kPlacePositions[place - 1], first >= 0 ? u32(first) : kNoSelector);
  return result;
}

}  // namespace qor::sc
