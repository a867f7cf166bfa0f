// Half, single and double precision arithmetic in integers, rounded and flushed as the GPU does it. The host's
// floating-point unit computes no result here: its rounding mode and its denormal rules are not the GPU's.
#pragma once

#include "common/types.h"
#include "compiler/machine/ir/attributes.h"

namespace qor::sc {

enum class Precision : u8 { Half = 0, Single = 1, Double = 2 };

// The layout of one IEEE format.
struct FloatFormat {
  Precision precision;
  u32 fractionBits;
  u32 exponentBits;

  constexpr u32 Bias() const { return (1u << (exponentBits - 1)) - 1; }
  constexpr u32 MaxExponent() const { return (1u << exponentBits) - 1; }
  constexpr u32 SignShift() const { return fractionBits + exponentBits; }
  constexpr u64 SignBit() const { return u64{1} << SignShift(); }
  constexpr u64 HiddenBit() const { return u64{1} << fractionBits; }
  constexpr u64 FractionMask() const { return HiddenBit() - 1; }
  constexpr u64 QuietBit() const { return u64{1} << (fractionBits - 1); }
  constexpr u64 Infinity() const { return u64{MaxExponent()} << fractionBits; }
  constexpr u64 One() const { return u64{Bias()} << fractionBits; }
  constexpr u64 LargestFinite() const { return Infinity() - 1; }
  // The result of an invalid operation: the negative quiet NaN.
  constexpr u64 DefaultNan() const { return SignBit() | Infinity() | QuietBit(); }

  constexpr bool Sign(u64 x) const { return (x >> SignShift()) & 1; }
  constexpr u32 Exponent(u64 x) const { return u32(x >> fractionBits) & MaxExponent(); }
  constexpr u64 Fraction(u64 x) const { return x & FractionMask(); }
  constexpr u64 Magnitude(u64 x) const { return x & (SignBit() - 1); }
  constexpr bool IsNan(u64 x) const { return Exponent(x) == MaxExponent() && Fraction(x) != 0; }
  constexpr bool IsSignalingNan(u64 x) const { return IsNan(x) && !(x & QuietBit()); }
  constexpr bool IsInf(u64 x) const { return Magnitude(x) == Infinity(); }
  constexpr bool IsZero(u64 x) const { return Magnitude(x) == 0; }
  constexpr bool IsDenormal(u64 x) const { return Exponent(x) == 0 && Fraction(x) != 0; }
  constexpr u64 Zero(bool negative) const { return negative ? SignBit() : 0; }
  constexpr u64 Pack(bool negative, u32 exponent, u64 fraction) const {
    return Zero(negative) | u64{exponent} << fractionBits | fraction;
  }
};
inline constexpr FloatFormat kF16{Precision::Half, 10, 5};
inline constexpr FloatFormat kF32{Precision::Single, 23, 8};
inline constexpr FloatFormat kF64{Precision::Double, 52, 11};

// The class of a value, in the order of the number line, with NaN last.
enum class FloatClass : u8 {
  NegInf = 0,
  NegNormal,
  NegDenormal,
  NegZero,
  PosZero,
  PosDenormal,
  PosNormal,
  PosInf,
  Nan,
};

// What a sum of absolute differences adds up and how it reports an overflow.
enum class SadMode : u8 {
  Bytes = 0,
  BytesHigh = 1,         // Each difference lands in the high half.
  BytesMasked = 2,       // A zero reference byte adds nothing.
  Words16Low = 4,        // A 16-bit accumulator.
  Words16High = 5,       // The sum in the high half.
  Words16LowMasked = 6,  //
  Words16HighMasked = 7,
  Halves = 8,
  Words = 9,
};

// How an integer result left its range.
enum class Overflow : u8 { None = 0, Below = 1, Above = 2 };

// The integer types that saturation knows.
enum class SaturationKind : u8 { U16 = 8, I16 = 5, U32 = 9, I32 = 6, U64 = 10, I64 = 7 };

// The GPU's floating-point environment while one instruction is evaluated, and the arithmetic that obeys it.
class SCSoftFloat {
 public:
  explicit SCSoftFloat(bool halfPrecision) : halfPrecision_(halfPrecision) {}
  virtual ~SCSoftFloat() = default;

  // --- The environment. ---

  RoundMode currentRounding = RoundMode::NearestEven;  // Half-precision results.
  RoundMode singleRounding = RoundMode::NearestEven;
  RoundMode doubleRounding = RoundMode::NearestEven;
  bool keepInputDenormals[3] = {};  // By Precision; clear: a denormal source is a zero of its sign.
  bool keepOutputDenormals[3] = {};
  bool strictNan = false;  // The IEEE mode: signaling NaNs become quiet and output modifiers are not applied.
  bool integerClamp = false;
  bool sixteenBitMode = false;  // A half-precision overflow saturates.
  bool strictMinMax = false;    // The half minimum and maximum choose and answer the flushed, quietened operands.

  bool KeepsInput(const FloatFormat& format) const { return keepInputDenormals[ToUnderlying(format.precision)]; }
  bool KeepsOutput(const FloatFormat& format) const { return keepOutputDenormals[ToUnderlying(format.precision)]; }
  RoundMode RoundingOf(const FloatFormat& format) const;
  // Whether the generation flushes half-precision results as it does the others.
  bool FlushesHalfResults() const { return halfPrecision_; }

  // --- Rounding. ---

  // `sig` holds the significand with its hidden bit; `round`, `guard` and `sticky` are the bits below it. Updates
  // the biased exponent and answers the fraction.
  u64 RoundPack(const FloatFormat& format, u64 sig, bool round, bool guard, bool sticky, bool negative,
                i32& exponent) const;
  // Rounds sig * 2^(scale) to the format; sticky stands for further bits below sig.
  u64 RoundExact(const FloatFormat& format, bool negative, i32 scale, unsigned __int128 sig, bool sticky) const;

  // --- Special values. ---

  u64 QuietNan(const FloatFormat& format, u64 x) const;
  u64 FlushDenorm(const FloatFormat& format, u64 x) const;
  // Flushed and quietened, as every arithmetic source is.
  u64 Prepare(const FloatFormat& format, u64 x) const { return QuietNan(format, FlushDenorm(format, x)); }
  u64 FlushOutput(const FloatFormat& format, u64 x) const;
  FloatClass Classify(const FloatFormat& format, u64 x) const;
  bool IsNegativeZeroPairF32(u32 a, u32 b) const;

  // --- The output stage. ---

  // Codes 1, 2 and 3 multiply by 2, 4 and 0.5.
  u64 ApplyOutputModifier(const FloatFormat& format, u64 x, u32 code);
  u64 Clamp(const FloatFormat& format, u64 x, bool clamp, bool nanToZero, bool saturateInfinity = false) const;
  u64 SaturateInt(u64 x, bool enable, SaturationKind kind, Overflow overflow) const;

  // --- Conversions. ---

  u64 Convert(const FloatFormat& from, const FloatFormat& to, u64 x) const;
  u32 ConvertF16ToF32(u16 x) const { return u32(Convert(kF16, kF32, x)); }
  u64 ConvertF32ToF64(u32 x) const { return Convert(kF32, kF64, x); }
  u16 ConvertF32ToF16(u32 x) const { return u16(Convert(kF32, kF16, x)); }
  u32 ConvertF64ToF32(u64 x) const { return u32(Convert(kF64, kF32, x)); }
  // Toward zero, saturating; `bits` is 16 or 32.
  u64 ConvertToInt(const FloatFormat& format, u64 x, bool isSigned, u32 bits) const;
  u32 ConvertF32ToInt32(u32 x, bool isSigned) const { return u32(ConvertToInt(kF32, x, isSigned, 32)); }
  u32 ConvertF64ToInt32(u64 x, bool isSigned) const { return u32(ConvertToInt(kF64, x, isSigned, 32)); }
  u16 ConvertF16ToInt16(u16 x, bool isSigned) const { return u16(ConvertToInt(kF16, x, isSigned, 16)); }
  u64 ConvertFromInt(const FloatFormat& format, u64 x, bool isSigned, u32 bits) const;
  u32 ConvertInt32ToF32(u32 x, bool isSigned) const { return u32(ConvertFromInt(kF32, x, isSigned, 32)); }
  u16 ConvertInt16ToF16(u16 x, bool isSigned) const { return u16(ConvertFromInt(kF16, x, isSigned, 16)); }
  u16 ConvertF32ToNorm16(u32 x, bool isSigned) const;
  u64 Floor(const FloatFormat& format, u64 x) const;
  u64 FractF64(u64 x) const;
  u64 Ldexp(const FloatFormat& format, u64 x, i32 exponent) const;
  // Answers the mantissa in [0.5, 1) and sets the exponent.
  u64 Frexp(const FloatFormat& format, u64 x, i32& exponent) const;
  // Bits 53 * segment on of 2/pi, scaled for the reduction of x; rounds toward zero from here on.
  u64 TrigPreopF64(u64 x, u32 segment);

  // --- Arithmetic. ---

  // a * b + c rounded once. `ieee` clear: a zero factor makes a zero product whatever the other is. `divScale`
  // moves the result by 2^64 (2^128 for doubles) toward the range of c.
  u64 Fma(const FloatFormat& format, u64 a, u64 b, u64 c, bool ieee = true, bool divScale = false) const;
  u32 ZeroSignOfProductF32(u32 r, u32 a, u32 b) const;
  u32 FmaZeroAndNanRulesF32(u32 r, u32 a, u32 b, u32 c) const;
  u64 MinNanRule(const FloatFormat& format, u64 chosen, u64 a, u64 b) const;
  u64 MaxNanRule(const FloatFormat& format, u64 chosen, u64 a, u64 b) const;
  u16 MinF16(u16 a, u16 b) const;
  u16 MaxF16(u16 a, u16 b) const;
  u16 Med3F16(u16 a, u16 b, u16 c) const;
  // Mode 0 the maximum, 1 the median, 2 the minimum.
  u32 Select3F32(u32 mode, u32 a, u32 b, u32 c) const;
  u32 SumAbsDiff(u64 a, u64 b, u64 c, SadMode mode, Overflow& overflow) const;

  // An exact host double of the value, for comparisons. NaNs stay NaNs.
  double ToHostDouble(const FloatFormat& format, u64 x) const;

 private:
  u64 FmaSpecialValues(const FloatFormat& format, u64 a, u64 b, u64 c, bool ieee, bool& computed) const;
  bool FmaSpecialCasesF32(u32 a, u32 b, u32 c, u32& result, bool ieee) const;
  u64 FmaExact(const FloatFormat& format, u64 a, u64 b, u64 c, bool zeroProduct, bool divScale,
               FloatClass& zeroClass) const;
  u64 MinMaxNanRule(const FloatFormat& format, u64 chosen, u64 a, u64 b, bool minimum) const;

  bool halfPrecision_;
};

// The exact host value of a half, for the compare of constants: NaNs keep sign and payload, nothing is flushed.
float HalfToHostFloat(u16 half);

}  // namespace qor::sc
