// Conversions of small floats and normalised integers.
#include "host/gpu/small_float.h"

#include <algorithm>
#include <cmath>

#include "common/bits.h"

namespace qor::gpu {
namespace {

constexpr u32 kExponentBits = 5, kSpecialExponent = 31;
constexpr int kBias = 15, kMinExponent = 1 - kBias;
constexpr u32 kDoubleMantissaBits = 52;

}  // namespace

// For halves, 0x3C00 has exponent 15 and significand 1024, hence 1024 * 2^-10 = 1.
double FromSmallFloat(u32 bits, u32 mantissaBits) {
  const u32 mantissa = bits & LowMask(mantissaBits);
  const u32 exponent = ExtractBits(bits, mantissaBits, kExponentBits);
  double magnitude;
  if (exponent == kSpecialExponent) {
    // The mantissa goes to the top of a double's infinity: zero keeps it infinite, anything else
    // makes a NaN with that payload.
    magnitude =
        std::bit_cast<double>(std::bit_cast<u64>(HUGE_VAL) | u64{mantissa} << (kDoubleMantissaBits - mantissaBits));
  } else {
    const u32 significand = exponent ? mantissa | 1 << mantissaBits : mantissa;
    // Exponent 0 has no leading one and shares the scale of exponent 1, so half 0x0001 is 2^-24.
    magnitude = std::ldexp(significand, std::max(int(exponent) - kBias, kMinExponent) - int(mantissaBits));
  }
  return ExtractBits(bits, mantissaBits + kExponentBits, 1) ? -magnitude : magnitude;
}

u32 ToSmallFloat(double value, u32 mantissaBits, Rounding rounding) {
  const bool negative = std::signbit(value);
  const u32 sign = u32(negative) << (mantissaBits + kExponentBits);
  const u32 infinity = kSpecialExponent << mantissaBits;
  if (!std::isfinite(value)) {
    const u64 payload = ExtractBits(std::bit_cast<u64>(value), kDoubleMantissaBits - mantissaBits, mantissaBits);
    // The top mantissa bit keeps a NaN from turning into infinity when its payload is cut to zero.
    return sign | infinity | u32(payload) | u32(std::isnan(value)) << (mantissaBits - 1);
  }
  if (value == 0) return sign;

  const int exponent = std::max(std::ilogb(value), kMinExponent);
  // Scaled so that one unit is the last mantissa bit of the result.
  const double scaled = std::ldexp(std::abs(value), int(mantissaBits) - exponent);
  const bool nearest = rounding == Rounding::NearestEven;
  // Rounding works on the magnitude, so for a negative value Down leads away from zero.
  const bool away = rounding == (negative ? Rounding::Down : Rounding::Up);
  const double significand = nearest ? RoundToEven(scaled) : away ? std::ceil(scaled) : std::floor(scaled);
  // The significand's leading one, and a carry out of it, add themselves to the exponent field.
  const u32 magnitude = (u32(exponent - kMinExponent) << mantissaBits) + u32(significand);
  // 65520 as a half scales to 2047.5: nearest carries into infinity, 0x7C00, while rounding toward
  // zero stops at 0x7BFF.
  return sign | std::min(magnitude, nearest || away ? infinity : infinity - 1);
}

double RoundToEven(double value) {
  const double rounded = std::round(value);
  // Only ties need the second form: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 4.
  return std::abs(value - std::trunc(value)) == 0.5 ? std::copysign(2 * std::round(value / 2), value) : rounded;
}

u32 ToUnorm(double value, u32 bits) {
  return std::isnan(value) ? 0 : u32(RoundToEven(std::clamp(value, 0.0, 1.0) * LowMask(bits)));
}

u32 ToSnorm(double value, u32 bits) {
  if (std::isnan(value)) return 0;
  // With 8 bits, -1 becomes -127, stored as 0x81.
  return u32(i32(RoundToEven(std::clamp(value, -1.0, 1.0) * LowMask(bits - 1)))) & LowMask(bits);
}

float FromUnorm(u32 value, u32 bits) { return float(double(value) / LowMask(bits)); }

float FromSnorm(u32 value, u32 bits) {
  // The lowest code would fall below -1, as -128 / 127 does, and is raised to it.
  return float(std::max(double(SignExtend(value, bits)) / LowMask(bits - 1), -1.0));
}

}  // namespace qor::gpu
