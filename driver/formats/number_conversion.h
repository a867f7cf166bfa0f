// Conversions between floats and the numbers that formats store.
#pragma once

#include "common/types.h"

namespace qor {

enum class Rounding { Truncate, Nearest };  // Ties go away from zero.

// Fixed point of `integerBits`.`fractionBits`; without integer bits, a normalised number of `fractionBits` bits. Both
// saturate and turn NaN into 0. The signed result is cut to its width, and is never the most negative normalised code.
u32 FloatToUnsignedFixed(float value, u32 integerBits, u32 fractionBits, Rounding rounding);
u32 FloatToSignedFixed(float value, u32 integerBits, u32 fractionBits, Rounding rounding);

// A float with five bits of exponent.
struct SmallFloatLayout {
  u32 mantissaBits;
  bool isSigned;
};

inline constexpr SmallFloatLayout kHalf16Layout{10, true};
inline constexpr SmallFloatLayout kFloat11Layout{6, false};
inline constexpr SmallFloatLayout kFloat10Layout{5, false};

constexpr SmallFloatLayout SmallFloatOfWidth(u32 width) {
  return width == 16 ? kHalf16Layout : width == 11 ? kFloat11Layout : kFloat10Layout;
}

// Truncates; a finite value never becomes infinite.
u32 FloatToSmallFloat(float value, SmallFloatLayout layout);
float SmallFloatToFloat(u32 bits, SmallFloatLayout layout);
float HalfToFloat(u16 bits);

// Neither clamps.
float LinearToSrgb(float value);
float SrgbToLinear(float value);

}  // namespace qor
