// Constant values, as literal definitions hold them and as folding passes them around.
#pragma once

#include <array>

#include "common/bits.h"
#include "compiler/core/channels.h"

namespace qor::sc {

enum class LiteralKind : u32 {
  None = 0,
  Reference = 1,  // Names a value that the driver supplies: a class in the low half, an index in the high half.
  Float = 2,
  Integer = 3,
  Boolean = 4,
};

// The reference classes that the compiler itself looks at.
inline constexpr u32 kConstBufferReference = 20;
inline constexpr u32 kBoolConstantReference = 21;

struct LiteralComponent {
  LiteralKind kind = LiteralKind::None;
  u32 value = 0;

  constexpr u32 ReferenceClass() const { return Bits<0, 16>(value); }
  constexpr u32 ReferenceIndex() const { return Bits<16, 16>(value); }
  // The index of a value of the user data, which may lie below the first.
  constexpr i32 SignedReferenceIndex() const { return i16(Bits<16, 16>(value)); }
  friend constexpr bool operator==(LiteralComponent, LiteralComponent) = default;
};

// The bits of the component, whatever its kind.
constexpr u32 GetOperandValue(LiteralComponent component) { return component.value; }

constexpr LiteralComponent IntLiteral(u32 value) { return {LiteralKind::Integer, value}; }
constexpr LiteralComponent FloatLiteral(float value) { return {LiteralKind::Float, FloatBits(value)}; }
constexpr LiteralComponent ReferenceLiteral(u32 referenceClass, u32 index = 0) {
  return {LiteralKind::Reference, index << 16 | referenceClass};
}

using LiteralVector = std::array<LiteralComponent, kNumChannels>;

constexpr LiteralVector Splat(LiteralComponent component) { return {component, component, component, component}; }

// The bits of those channels of a value that are known at compile time.
struct ConstantVector {
  std::array<u32, kNumChannels> values{};
  ChannelSet known;

  constexpr void Set(u32 channel, u32 value) {
    values[channel] = value;
    known.Set(channel);
  }
};

// What all used channels of a float literal hold.
enum class FloatLiteralClass : i32 { Unclassified = -1, Zero = 0, One = 1, OneAndAHalf = 2, General = 4 };

}  // namespace qor::sc
