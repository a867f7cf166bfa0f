// Conversions between floats and fixed point, small floats and sRGB.
#include "driver/formats/number_conversion.h"

#include <algorithm>
#include <cmath>

#include "common/bits.h"

namespace qor {
namespace {

constexpr u32 kFloatMantissaBits = 23;
constexpr u32 kFloatSign = 0x80000000;
constexpr u32 kFloatInfinity = 0x7F800000;
constexpr u32 kSmallExponentBits = 5;
// What the exponent field loses on the way to a small float: 1.0 has 127 in a float and 127 - 112
// = 15 in a small one.
constexpr u32 kBiasDifference = 127 - 15;

// The two limits are the same point on either side of the curve: 0.0031308 * 12.92 is about
// 0.04045.
constexpr float kSrgbLinearLimit = 0.0031308f;
constexpr float kSrgbEncodedLimit = 0.04045f;
constexpr float kSrgbLinearSlope = 12.92f;
constexpr float kSrgbScale = 1.055f;
constexpr float kSrgbOffset = 0.055f;
constexpr float kSrgbEncodeExponent = 0.41666666f;  // 1 / 2.4, rounded to float
constexpr double kSrgbDecodeExponent = 2.4;

// NaN has to go first, since it fails every comparison and would reach the cast. The cast cuts
// towards zero, so adding half a step with the value's sign sends 2.5 to 3 and -2.5 to -3.
i64 Quantize(float scaled, i64 lowest, i64 highest, Rounding rounding) {
  if (std::isnan(scaled)) return 0;
  if (rounding == Rounding::Nearest) scaled += scaled > 0 ? 0.5f : -0.5f;
  // Clamping comes before the cast because a float outside the range of an integer type has no
  // defined conversion. For 32 bits float(highest) rounds up to 2^32, and the `>=` still returns
  // the exact `highest`.
  if (scaled >= float(highest)) return highest;
  if (scaled <= float(lowest)) return lowest;
  return i64(scaled);
}

u32 FixedWidth(u32 integerBits, u32 fractionBits) { return std::min(32u, integerBits + fractionBits); }

// Normalised numbers scale by the top code, so 1.0 becomes 255 in 8 unsigned bits and 127 in 8
// signed ones. With integer bits the scale is a power of two: 1.5 in 16.8 is 1.5 * 256 = 384.
float FixedScale(u32 integerBits, u32 fractionBits, i64 highest) {
  if (integerBits == 0) return float(highest);
  return integerBits == 32 ? 1.0f : float(u64{1} << fractionBits);
}

}  // namespace

u32 FloatToUnsignedFixed(float value, u32 integerBits, u32 fractionBits, Rounding rounding) {
  const i64 highest = LowMask(FixedWidth(integerBits, fractionBits));
  return u32(Quantize(value * FixedScale(integerBits, fractionBits, highest), 0, highest, rounding));
}

u32 FloatToSignedFixed(float value, u32 integerBits, u32 fractionBits, Rounding rounding) {
  const u32 mask = LowMask(FixedWidth(integerBits, fractionBits));
  const i64 highest = mask >> 1;
  // In 8 bits a normalised -1.0 becomes -127, which the mask cuts to 0x81; with integer bits the
  // range goes down to -128.
  const i64 lowest = integerBits == 0 ? -highest : -highest - 1;
  return u32(Quantize(value * FixedScale(integerBits, fractionBits, highest), lowest, highest, rounding)) & mask;
}

u32 FloatToSmallFloat(float value, SmallFloatLayout layout) {
  const u32 width = kSmallExponentBits + layout.mantissaBits;
  const u32 infinity = LowMask(kSmallExponentBits) << layout.mantissaBits;
  const u32 droppedBits = kFloatMantissaBits - layout.mantissaBits;
  const u32 magnitude = FloatBits(value) & ~kFloatSign;
  const bool negative = FloatBits(value) & kFloatSign;

  // NaN comes before the sign test, so a negative NaN stays NaN even in an unsigned layout,
  // whereas negative infinity becomes 0 there.
  if (magnitude > kFloatInfinity) return LowMask(width);
  if (negative && !layout.isSigned) return 0;
  const u32 sign = u32{negative} << width;
  if (magnitude == kFloatInfinity) return sign | infinity;

  const u32 exponent = magnitude >> kFloatMantissaBits;
  if (exponent > kBiasDifference) {
    // Exponent and mantissa move down together. For a half, 1.0 gives (0x3F800000 - 0x38000000) >>
    // 13 = 0x3C00. 65536.0 would give 0x7C00, the code of infinity, and is held at 0x7BFF.
    return sign | std::min((magnitude - (kBiasDifference << kFloatMantissaBits)) >> droppedBits, infinity - 1);
  }
  // Too small for a normal result, so the implied leading one is written out and shifted down. For
  // a half, 2^-15 has exponent 112 and a shift of 14, which gives 0x200. Zero and tiny values
  // reach shifts of 32 or more, which C++ leaves undefined, hence the test.
  const u32 significand = (magnitude & LowMask(kFloatMantissaBits)) | 1u << kFloatMantissaBits;
  const u32 shift = kBiasDifference + 1 - exponent + droppedBits;
  return sign | (shift < 32 ? significand >> shift : 0);
}

float SmallFloatToFloat(u32 bits, SmallFloatLayout layout) {
  const u32 mantissa = ExtractBits(bits, 0, layout.mantissaBits);
  const u32 exponent = ExtractBits(bits, layout.mantissaBits, kSmallExponentBits);
  const u32 sign = layout.isSigned ? ExtractBits(bits, layout.mantissaBits + kSmallExponentBits, 1) << 31 : 0;
  // Without an exponent there is no implied one: the smallest half is 1 / 2^24. The sign is added
  // as a bit, so negative zero survives.
  if (exponent == 0) return FloatFromBits(sign | FloatBits(float(mantissa) / float(1u << (14 + layout.mantissaBits))));
  const u32 wideExponent =
      exponent == LowMask(kSmallExponentBits) ? kFloatInfinity : (exponent + kBiasDifference) << kFloatMantissaBits;
  // An exponent of all ones keeps its mantissa, so NaN stays NaN and does not turn into infinity.
  return FloatFromBits(sign | wideExponent | mantissa << (kFloatMantissaBits - layout.mantissaBits));
}

float HalfToFloat(u16 bits) { return SmallFloatToFloat(bits, kHalf16Layout); }

// Both powers are taken in double and rounded to float; the scaling around them stays in float. A power in float
// differs in the last bit for tens of thousands of inputs, and clears and copies would then disagree with the GPU.
float LinearToSrgb(float value) {
  // Negative input takes this straight part too, so the power never sees a negative base.
  if (value <= kSrgbLinearLimit) return kSrgbLinearSlope * value;
  const float power = float(std::pow(double(value), double(kSrgbEncodeExponent)));
  return kSrgbScale * power - kSrgbOffset;
}

float SrgbToLinear(float value) {
  if (value <= kSrgbEncodedLimit) return value / kSrgbLinearSlope;
  return float(std::pow(double((value + kSrgbOffset) / kSrgbScale), kSrgbDecodeExponent));
}

}  // namespace qor
