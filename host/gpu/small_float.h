// The floating-point formats with five exponent bits: halves, and the unsigned 11- and 10-bit floats of packed texels.
#pragma once

#include "common/types.h"

namespace qor::gpu {

// In the order of the mode register's codes.
enum class Rounding { NearestEven, Up, Down, TowardZero };

inline constexpr u32 kHalfMantissaBits = 10;

// The sign bit lies above the exponent.
double FromSmallFloat(u32 bits, u32 mantissaBits);
u32 ToSmallFloat(double value, u32 mantissaBits, Rounding rounding);

inline double FromHalf(u32 bits) { return FromSmallFloat(bits, kHalfMantissaBits); }
inline u32 ToHalf(double value, Rounding rounding = Rounding::NearestEven) {
  return ToSmallFloat(value, kHalfMantissaBits, rounding);
}

// Whatever the host's rounding mode is.
double RoundToEven(double value);

// To and from the normalised integers of `bits` bits; a NaN gives 0.
u32 ToUnorm(double value, u32 bits);
u32 ToSnorm(double value, u32 bits);
float FromUnorm(u32 value, u32 bits);
float FromSnorm(u32 value, u32 bits);

}  // namespace qor::gpu
