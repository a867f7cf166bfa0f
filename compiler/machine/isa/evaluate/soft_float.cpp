/*
 * Does half, single and double arithmetic on raw bit patterns with integer operations, so that
 * rounding, denormals and NaNs follow the modes set in the object and not those of the host. Most
 * finite results are formed as an exact integer times a power of two, which RoundExact normalizes
 * and RoundPack rounds once; infinities and NaNs have to be sorted out before that path. The
 * rounding, denormal, NaN and clamp members must be set before a call, since the helpers read them
 * as they stand. Comparisons widen their operands to host doubles, which loses nothing.
 */
#include "compiler/machine/isa/evaluate/soft_float.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/bits.h"

namespace qor::sc {
namespace {

using u128 = unsigned __int128;

// The position one past the highest set bit: 5 gives 3, and zero gives 0 because countl_zero of a
// zero u64 is 64.
u32 BitLength(u128 x) {
  const u64 high = u64(x >> 64);
  return high ? 128 - u32(std::countl_zero(high)) : 64 - u32(std::countl_zero(u64(x)));
}

// Positions outside the integer read as zero, which lets RoundExact ask for the bit below a shift
// of 1 or for one far above the top.
bool Bit(u128 x, i32 index) { return index >= 0 && index < 128 && ((x >> index) & 1); }

// Whether any bit below `count` is set.
bool AnyBelow(u128 x, i32 count) {
  if (count <= 0) return false;
  // A shift of a u128 by 128 is undefined, so the mask below cannot be built for such a count.
  if (count >= 128) return x != 0;
  return (x & ((u128{1} << count) - 1)) != 0;
}

// The count must not be negative; 128 or more, which C++ leaves undefined, gives 0.
u128 ShiftRight(u128 x, i32 count) { return count >= 128 ? 0 : x >> count; }

// A finite value as sig * 2^scale, the hidden bit included.
struct Unpacked {
  bool negative;
  u64 sig;
  i32 scale;
};

// The input must be finite, since an infinity or NaN would be read as an ordinary number. A
// denormal has no hidden bit but shares the scale of exponent field 1. The single 1.0 becomes
// 0x800000 with scale -23.
Unpacked Unpack(const FloatFormat& format, u64 x) {
  const u32 exponent = format.Exponent(x);
  const u64 sig = format.Fraction(x) | (exponent ? format.HiddenBit() : 0);
  return {format.Sign(x), sig, i32(std::max(exponent, 1u)) - i32(format.Bias()) - i32(format.fractionBits)};
}

// The class tables of the fused multiply-add: the class of a product by the classes of its factors, and of a sum by
// the class of the product and that of the addend.
using enum FloatClass;
// Indexed by the numeric order of FloatClass, so the enum and the tables must change together.
// Denormal rows and columns behave as zeros, which is why Fma passes a kept denormal as a normal.
constexpr FloatClass kProductClass[9][9] = {
    {PosInf, PosInf, Nan, Nan, Nan, Nan, NegInf, NegInf, Nan},
    {PosInf, PosNormal, PosZero, PosZero, NegZero, NegZero, NegNormal, NegInf, Nan},
    {Nan, PosZero, PosZero, PosZero, NegZero, NegZero, NegZero, Nan, Nan},
    {Nan, PosZero, PosZero, PosZero, NegZero, NegZero, NegZero, Nan, Nan},
    {Nan, NegZero, NegZero, NegZero, PosZero, PosZero, PosZero, Nan, Nan},
    {Nan, NegZero, NegZero, NegZero, PosZero, PosZero, PosZero, Nan, Nan},
    {NegInf, NegNormal, NegZero, NegZero, PosZero, PosZero, PosNormal, PosInf, Nan},
    {NegInf, NegInf, Nan, Nan, Nan, Nan, PosInf, PosInf, Nan},
    {Nan, Nan, Nan, Nan, Nan, Nan, Nan, Nan, Nan},
};
// The row is the product and the column the addend. A normal entry of either sign only sends Fma
// to FmaExact, which finds the real sign: a NegZero product plus a PosNormal addend reads
// NegNormal here.
constexpr FloatClass kSumClass[9][9] = {
    {NegInf, NegInf, NegInf, NegInf, NegInf, NegInf, NegInf, Nan, Nan},
    {NegInf, NegNormal, NegNormal, NegNormal, NegNormal, NegNormal, PosNormal, PosInf, Nan},
    {NegInf, NegNormal, NegZero, NegZero, PosZero, PosZero, NegNormal, PosInf, Nan},
    {NegInf, NegNormal, NegZero, NegZero, PosZero, PosZero, NegNormal, PosInf, Nan},
    {NegInf, NegNormal, PosZero, PosZero, PosZero, PosZero, NegNormal, PosInf, Nan},
    {NegInf, NegNormal, PosZero, PosZero, PosZero, PosZero, NegNormal, PosInf, Nan},
    {NegInf, NegNormal, NegNormal, NegNormal, NegNormal, NegNormal, PosNormal, PosInf, Nan},
    {Nan, PosInf, PosInf, PosInf, PosInf, PosInf, PosInf, PosInf, Nan},
    {Nan, Nan, Nan, Nan, Nan, Nan, Nan, Nan, Nan},
};

constexpr u32 Index(FloatClass c) { return ToUnderlying(c); }

// The bits of 2/pi after the binary point, most significant first.
constexpr u32 kTwoOverPi[] = {
#include "compiler/machine/isa/evaluate/two_over_pi.inc"
};

}  // namespace

// Each precision has a rounding field of its own, so TrigPreopF64 can change that of doubles
// without touching the others.
RoundMode SCSoftFloat::RoundingOf(const FloatFormat& format) const {
  switch (format.precision) {
    case Precision::Half: return currentRounding;
    case Precision::Single: return singleRounding;
    case Precision::Double: return doubleRounding;
  }
  return RoundMode::NearestEven;
}

// Takes a significand with its hidden bit and a biased exponent, and returns just the fraction
// field; the final exponent goes back through the reference. Here round is the first dropped bit,
// worth half a unit, guard is the next one, and sticky stands for the rest.
u64 SCSoftFloat::RoundPack(const FloatFormat& format, u64 sig, bool round, bool guard, bool sticky, bool negative,
                           i32& exponent) const {
  const RoundMode mode = RoundingOf(format);
  const bool inexact = round || guard || sticky;
  const bool isHalf = format.precision == Precision::Half;
  const bool beyondHalf = round && (guard || sticky);

  // A denormal that stays one after rounding is tiny, and a flushing format takes it to zero whole.
  if (exponent == 1 && sig == format.FractionMask() && inexact && !isHalf && !KeepsOutput(format)) {
    // Only the largest denormal gets here, the one that a carry would turn into the smallest
    // normal, out of reach of the flush at the end. It is tiny if rounding with one more bit of
    // precision would still leave it below that normal: to nearest, dropped bits 10 stay below and
    // 11 reach it.
    bool tiny = false;
    switch (mode) {
      case RoundMode::NearestEven: tiny = round && !guard; break;
      case RoundMode::Up: tiny = !negative && !beyondHalf; break;
      case RoundMode::Down: tiny = negative && !beyondHalf; break;
      case RoundMode::TowardZero: tiny = false; break;
    }
    if (tiny) sig = 0;
  }

  bool increment = false;
  switch (mode) {
    case RoundMode::NearestEven: increment = round && ((sig & 1) || guard || sticky); break;
    case RoundMode::Up: increment = !negative && inexact; break;
    case RoundMode::Down: increment = negative && inexact; break;
    case RoundMode::TowardZero: increment = false; break;
  }
  // A carry out of the significand renormalizes it: a single's 0xFFFFFF becomes 0x1000000, then
  // 0x800000 with the exponent one higher. A denormal that carries into the hidden bit needs no
  // step, because exponent 1 is already right for it.
  if (increment && ++sig > (format.HiddenBit() << 1) - 1) {
    sig >>= 1;
    ++exponent;
  }

  if (exponent >= i32(format.MaxExponent()) && (sig || inexact)) {
    // Overflow gives the largest finite value when the mode rounds away from that infinity, and
    // for halves in each mode under sixteenBitMode. To nearest, 65520 becomes a half infinity
    // without that flag and 65504 with it.
    const bool towardFinite = mode == RoundMode::TowardZero || (mode == RoundMode::Down && !negative) ||
                              (mode == RoundMode::Up && negative) || (isHalf && sixteenBitMode);
    exponent = i32(format.MaxExponent()) - (towardFinite ? 1 : 0);
    return towardFinite ? format.FractionMask() : 0;
  }
  if (exponent >= 2 || (sig & format.HiddenBit())) return sig & format.FractionMask();
  if (exponent == 1) {
    exponent = 0;
    // The result is a denormal here. A half is flushed only if halfPrecision_ is set as well;
    // otherwise its denormals survive whatever the output mode says. The caller packs the sign, so
    // a flushed negative becomes -0.
    const bool flushes = !KeepsOutput(format) && (!isHalf || halfPrecision_);
    return flushes ? 0 : sig;
  }
  exponent = 0;
  return 0;
}

// Rounds sig * 2^scale, with sticky telling that something nonzero lies below sig. A zero sig
// gives a signed zero whatever sticky says. For 1 * 2^0 as a single, the exponent is 127 and the
// shift -23, which gives 0x3F800000.
u64 SCSoftFloat::RoundExact(const FloatFormat& format, bool negative, i32 scale, u128 sig, bool sticky) const {
  if (sig == 0) return format.Zero(negative);
  const i32 top = i32(BitLength(sig)) - 1;
  i32 exponent = scale + top + i32(format.Bias());
  i32 shift = top - i32(format.fractionBits);
  // Below the normal range the significand moves further right and the exponent stops at 1, so a
  // denormal is rounded once, at its own precision. For the single 2^-130 the exponent is -3, the
  // shift grows by 4, and fraction bit 19 is set.
  if (exponent < 1) {
    shift += 1 - exponent;
    exponent = 1;
  }
  u64 kept;
  bool round = false, guard = false;
  if (shift > 0) {
    kept = u64(ShiftRight(sig, shift));
    round = Bit(sig, shift - 1);
    guard = Bit(sig, shift - 2);
    sticky = sticky || AnyBelow(sig, shift - 2);
  } else {
    kept = u64(sig << -shift);
  }
  // RoundPack may change the exponent, so it has to finish before Pack reads it.
  const u64 fraction = RoundPack(format, kept, round, guard, sticky, negative, exponent);
  return format.Pack(negative, u32(exponent), fraction);
}

// Without strictNan a signaling NaN passes through with its bits unchanged.
u64 SCSoftFloat::QuietNan(const FloatFormat& format, u64 x) const {
  return strictNan && format.IsSignalingNan(x) ? x | format.QuietBit() : x;
}

// Follows the input setting, where FlushOutput follows the output one. The sign survives, so a
// negative denormal becomes -0.
u64 SCSoftFloat::FlushDenorm(const FloatFormat& format, u64 x) const {
  return format.IsDenormal(x) && !KeepsInput(format) ? format.Zero(format.Sign(x)) : x;
}

u64 SCSoftFloat::FlushOutput(const FloatFormat& format, u64 x) const {
  return format.IsDenormal(x) && !KeepsOutput(format) ? format.Zero(format.Sign(x)) : x;
}

// Looks at the bits as they stand; a caller that wants the input modes respected has to apply
// Prepare first. Quiet and signaling NaNs share one class.
FloatClass SCSoftFloat::Classify(const FloatFormat& format, u64 x) const {
  const bool negative = format.Sign(x);
  if (format.IsNan(x)) return Nan;
  if (format.IsInf(x)) return negative ? NegInf : PosInf;
  if (format.IsZero(x)) return negative ? NegZero : PosZero;
  if (format.IsDenormal(x)) return negative ? NegDenormal : PosDenormal;
  return negative ? NegNormal : PosNormal;
}

// When input denormals are flushed, two negative denormals count as a pair of -0 as well; when
// they are kept, both fractions must be zero.
bool SCSoftFloat::IsNegativeZeroPairF32(u32 a, u32 b) const {
  if (!kF32.Sign(a) || !kF32.Sign(b) || kF32.Exponent(a) || kF32.Exponent(b)) return false;
  return !KeepsInput(kF32) || (kF32.Fraction(a) == 0 && kF32.Fraction(b) == 0);
}

// The modifier has no effect when output denormals are kept or NaNs are strict. Otherwise a zero
// or denormal input gives +0 whatever its sign.
u64 SCSoftFloat::ApplyOutputModifier(const FloatFormat& format, u64 x, u32 code) {
  if (code == 0 || KeepsOutput(format) || strictNan) return x;
  if (format.Exponent(x) == 0) return 0;
  // Half of a value with the lowest normal exponent would be a denormal, so it is flushed here,
  // with its sign.
  if (code == 3 && format.Exponent(x) == 1) return format.Zero(format.Sign(x));
  if (code > 3) return 0;
  // The factor is a bare power of two: codes 1 and 2 add to the bias for 2.0 and 4.0, and code 3
  // takes one off for 0.5.
  const u64 factor = format.Pack(false, format.Bias() + (code == 3 ? -1u : code), 0);
  return Fma(format, x, factor, 0);
}

// A NaN becomes 0 only with both clamp and nanToZero. A set sign gives +0, -0 included; after that
// the bits of nonnegative floats order like integers, so one comparison with One() also catches
// infinity.
u64 SCSoftFloat::Clamp(const FloatFormat& format, u64 x, bool clamp, bool nanToZero, bool saturateInfinity) const {
  if (format.IsNan(x)) return clamp && nanToZero ? 0 : x;
  if (clamp) {
    if (format.Sign(x)) return 0;
    if (x > format.One()) return format.One();
  }
  if (saturateInfinity && format.IsInf(x)) return format.Zero(format.Sign(x)) | format.LargestFinite();
  return x;
}

// The caller's enable and the integerClamp member must both be set, and the operation must have
// reported an overflow; otherwise the wrapped value stands. Narrow kinds return zero upper bits,
// such as 0x8000 for an I16 below its range.
u64 SCSoftFloat::SaturateInt(u64 x, bool enable, SaturationKind kind, Overflow overflow) const {
  if (!enable || !integerClamp || overflow == Overflow::None) return x;
  const bool above = overflow == Overflow::Above;
  switch (kind) {
    case SaturationKind::U16: return above ? 0xFFFF : 0;
    case SaturationKind::I16: return above ? 0x7FFF : 0x8000;
    case SaturationKind::U32: return above ? 0xFFFFFFFF : 0;
    case SaturationKind::I32: return above ? 0x7FFFFFFF : 0x80000000;
    case SaturationKind::U64: return above ? ~u64{0} : 0;
    case SaturationKind::I64: return above ? 0x7FFFFFFFFFFFFFFF : 0x8000000000000000;
  }
  return x;
}

u64 SCSoftFloat::Convert(const FloatFormat& from, const FloatFormat& to, u64 x) const {
  x = QuietNan(from, x);
  const bool negative = from.Sign(x);
  if (from.IsInf(x)) return to.Zero(negative) | to.Infinity();
  if (from.IsNan(x)) {
    // Widening keeps the whole payload. Narrowing drops its low bits and so must force the quiet
    // bit, or the fraction could become zero and read as infinity: the single 0x7F800001 gives the
    // half 0x7E00.
    const bool widens = to.fractionBits > from.fractionBits;
    const u64 fraction = widens ? from.Fraction(x) << (to.fractionBits - from.fractionBits)
                                : to.QuietBit() | from.Fraction(x) >> (from.fractionBits - to.fractionBits);
    return to.Zero(negative) | to.Infinity() | fraction;
  }
  if (from.IsZero(x)) return to.Zero(negative);
  const Unpacked value = Unpack(from, x);
  return RoundExact(to, negative, value.scale, value.sig, false);
}

u64 SCSoftFloat::ConvertToInt(const FloatFormat& format, u64 x, bool isSigned, u32 bits) const {
  if (format.IsNan(x)) return 0;
  const bool negative = format.Sign(x);
  const i32 exponent = i32(format.Exponent(x)) - i32(format.Bias());
  const u64 mask = LowMask<u64>(bits);
  if (exponent < 0 || format.IsZero(x)) return 0;
  // An unsigned result has no room for a negative value, however large.
  if (negative && !isSigned) return 0;
  // Catches the values that do not fit before the shift below could overflow. For signed 32 bits
  // the limit is exponent 31: 2^31 saturates to 0x7FFFFFFF, while -2^31 fits and gets its exact
  // 0x80000000 here too.
  if (exponent >= i32(bits) - (isSigned ? 1 : 0)) {
    if (negative) return u64{1} << (bits - 1);
    return isSigned ? mask >> 1 : mask;
  }
  const u64 sig = format.Fraction(x) | format.HiddenBit();
  const i32 shift = exponent - i32(format.fractionBits);
  const u64 magnitude = shift >= 0 ? sig << shift : sig >> -shift;
  return (negative ? 0 - magnitude : magnitude) & mask;
}

u64 SCSoftFloat::ConvertFromInt(const FloatFormat& format, u64 x, bool isSigned, u32 bits) const {
  x &= LowMask<u64>(bits);
  const bool negative = isSigned && (x >> (bits - 1)) & 1;
  // Negating in unsigned arithmetic gives the most negative integer its right magnitude:
  // 0x80000000 stays 0x80000000, read as 2^31.
  const u64 magnitude = negative ? (u64{0} - x) & LowMask<u64>(bits) : x;
  return RoundExact(format, negative, 0, magnitude, false);
}

u16 SCSoftFloat::ConvertF32ToNorm16(u32 x, bool isSigned) const {
  // A NaN would pass through std::clamp and make the conversion to i32 undefined.
  if (kF32.IsNan(x)) return 0;
  const double value = std::clamp(ToHostDouble(kF32, x), isSigned ? -1.0 : 0.0, 1.0);
  // The signed range is symmetric: -1.0 gives -32767, or 0x8001. Unsigned, 0.5 scales to 32767.5
  // and rounds to 32768.
  const double scaled = value * (isSigned ? 32767.0 : 65535.0);  // Exact: 24 bits times 16.
  const i32 rounded = i32(std::round(std::abs(scaled)));         // Halves away from zero.
  return u16(scaled < 0 ? -rounded : rounded);
}

u64 SCSoftFloat::Floor(const FloatFormat& format, u64 x) const {
  if (format.Exponent(x) == format.MaxExponent()) return x;
  const bool negative = format.Sign(x);
  const i32 exponent = i32(format.Exponent(x)) - i32(format.Bias());
  if (exponent < 0) {
    if (!negative) return 0;
    // A negative value between -1 and 0, denormals included, floors to -1, while -0 stays as it
    // is.
    return format.IsZero(x) ? x : format.SignBit() | format.One();
  }
  if (exponent >= i32(format.fractionBits)) return x;
  const u64 fractionMask = format.FractionMask() >> exponent;
  if (!(x & fractionMask)) return x;
  // The single -1.5 is 0xBFC00000 with mask 0x7FFFFF: truncation leaves 0xBF800000, and adding
  // 0x800000 gives 0xC0000000, which is -2.
  const u64 truncated = x & ~fractionMask;
  // The next integer away from zero: the carry runs into the exponent when it must.
  return negative ? truncated + (fractionMask + 1) : truncated;
}

// Computes x - floor(x) on the significand, so a single rounding happens at the end. An infinity
// gives a NaN, and a zero or a value with no fraction bits gives +0.
u64 SCSoftFloat::FractF64(u64 x) const {
  if (kF64.IsNan(x)) return x;
  if (kF64.IsInf(x)) return kF64.DefaultNan();
  if (kF64.IsZero(x)) return 0;
  const i32 exponent = i32(kF64.Exponent(x)) - i32(kF64.Bias());
  if (exponent >= i32(kF64.fractionBits)) return 0;
  const bool negative = kF64.Sign(x);
  if (!negative && exponent < 0) return x;
  const Unpacked value = Unpack(kF64, x);
  const i32 fractionBits = -value.scale;
  // The low bits of the significand below the binary point are the fraction. For -2.75 they hold
  // 0.75, and the subtraction below turns that into 0.25.
  const u64 fraction = fractionBits >= 64 ? value.sig : value.sig & LowMask<u64>(u32(fractionBits));
  if (!negative || fraction == 0) return RoundExact(kF64, false, value.scale, fraction, false);
  // 1 - fraction: below 2^-117 of 1 only the top bits and a sticky bit matter.
  constexpr i32 kExactLimit = 117;
  if (fractionBits <= kExactLimit) {
    return RoundExact(kF64, false, value.scale, (u128{1} << fractionBits) - fraction, false);
  }
  // All ones at scale -64 plus a sticky bit stands for a value just under 1: to nearest it rounds
  // to 1.0, toward zero to the largest double below 1.
  return RoundExact(kF64, false, -64, ~u64{0}, true);
}

u64 SCSoftFloat::Ldexp(const FloatFormat& format, u64 x, i32 exponent) const {
  if (format.Exponent(x) == format.MaxExponent() || format.IsZero(x)) return x;
  // The clamp keeps the sum of scales from overflowing an i32. Each limit exceeds the whole
  // exponent span of its format, denormals included, so a clamped exponent still overflows or
  // underflows as the full one would.
  const i32 limit = format.precision == Precision::Half ? 64 : format.precision == Precision::Single ? 1024 : 4096;
  const Unpacked value = Unpack(format, x);
  return RoundExact(format, value.negative, value.scale + std::clamp(exponent, -limit, limit), value.sig, false);
}

// Splits x into a fraction of magnitude 0.5 up to 1 and a power of two: 8.0 gives 0.5 and 4. Zero
// gives itself and 0. For NaNs and infinities the exponent is -1, or 0 for halves, and an infinity
// becomes a NaN except in halves.
u64 SCSoftFloat::Frexp(const FloatFormat& format, u64 x, i32& exponent) const {
  const bool isHalf = format.precision == Precision::Half;
  exponent = 0;
  if (format.IsNan(x)) {
    exponent = isHalf ? 0 : -1;
    return x;
  }
  if (format.IsInf(x)) {
    if (isHalf) return x;
    exponent = -1;
    return format.DefaultNan();
  }
  if (format.IsZero(x)) return x;
  const Unpacked value = Unpack(format, x);
  const i32 top = i32(BitLength(value.sig)) - 1;
  exponent = value.scale + top + 1;
  // For a denormal this shift brings the top bit up to the hidden position, where the mask drops
  // it.
  const u64 fraction = (value.sig << (format.fractionBits - u32(top))) & format.FractionMask();
  return format.Pack(value.negative, format.Bias() - 1, fraction);
}

u64 SCSoftFloat::TrigPreopF64(u64 x, u32 segment) {
  // This outlives the call: double operations round toward zero until doubleRounding is set again,
  // as LoadEnvironment does for the next vector instruction.
  doubleRounding = RoundMode::TowardZero;
  constexpr i32 kLargeExponent = 1968;
  const i32 exponent = i32(kF64.Exponent(x));
  // Each segment is the next 53 bits of 2/pi, and a large x skips leading bits: exponent field
  // 1087 with segment 1 starts at 53 + 10 = 63.
  const u32 first = 53 * segment + u32(std::max(exponent - 1077, 0));
  u64 bits = 0;
  for (u32 i = 0; i < 53; ++i) {
    const u32 position = first + i;
    const u32 chunk = position / 32;
    // Position 33 is bit 30 of the second word. Positions past the end of the table read as zero.
    const u32 bit = chunk < std::size(kTwoOverPi) ? (kTwoOverPi[chunk] >> (31 - position % 32)) & 1 : 0;
    bits = bits << 1 | bit;
  }
  const u64 value = ConvertFromInt(kF64, bits, false, 64);
  // The 53 bits were converted as an integer, so this puts them back at their place after the
  // binary point. From the large exponent on, the result is 2^128 times that.
  const i32 scale = -53 - i32(first) + (exponent >= kLargeExponent ? 128 : 0);
  return Ldexp(kF64, value, scale);
}

// Returns true when finite arithmetic remains to be done, and false when result already holds the
// answer. The operands must have been through Prepare. Without ieee a zero factor makes the
// product zero even beside a NaN or an infinity, so the checks of the factors are skipped.
bool SCSoftFloat::FmaSpecialCasesF32(u32 a, u32 b, u32 c, u32& result, bool ieee) const {
  const bool zeroFactor = kF32.IsZero(a) || kF32.IsZero(b);
  const bool productNegative = kF32.Sign(a) != kF32.Sign(b);
  bool productInfinite = false;
  if (ieee) {
    if (kF32.IsNan(a) || kF32.IsNan(b)) {
      result = kF32.IsNan(a) ? a : b;
      return false;
    }
    if ((kF32.IsInf(a) || kF32.IsInf(b)) && zeroFactor) {
      result = u32(kF32.DefaultNan());
      return false;
    }
    productInfinite = kF32.IsInf(a) || kF32.IsInf(b);
  } else if (!zeroFactor) {
    if (kF32.IsNan(a) || kF32.IsNan(b)) {
      result = kF32.IsNan(a) ? a : b;
      return false;
    }
    productInfinite = kF32.IsInf(a) || kF32.IsInf(b);
  }
  // The addend is looked at after the factors, so with ieee infinity times zero plus a NaN gives
  // the default NaN and not that of c.
  if (kF32.IsNan(c)) {
    result = c;
    return false;
  }
  if (productInfinite && kF32.IsInf(c) && kF32.Sign(c) != productNegative) {
    result = u32(kF32.DefaultNan());
    return false;
  }
  if (productInfinite) {
    result = u32(kF32.Zero(productNegative) | kF32.Infinity());
    return false;
  }
  if (kF32.IsInf(c)) {
    result = c;
    return false;
  }
  return true;
}

// Expects finite operands and adds the exact product, at most 106 bits long, to the addend before
// one rounding. zeroClass reports the sign of an exact zero and is PosNormal otherwise.
u64 SCSoftFloat::FmaExact(const FloatFormat& format, u64 a, u64 b, u64 c, bool zeroProduct, bool divScale,
                          FloatClass& zeroClass) const {
  const Unpacked x = Unpack(format, a), y = Unpack(format, b), z = Unpack(format, c);
  // The zero that a legacy multiply makes of a zero factor is +0.
  const bool productNegative = zeroProduct ? false : x.negative != y.negative;
  const u128 product = zeroProduct || format.IsZero(a) || format.IsZero(b) ? 0 : u128{x.sig} * y.sig;
  const u128 addend = format.IsZero(c) ? 0 : z.sig;
  const i32 productScale = x.scale + y.scale;
  const RoundMode mode = RoundingOf(format);
  zeroClass = FloatClass::PosNormal;

  if (product == 0 && addend == 0) {
    const bool negative = productNegative == z.negative ? z.negative : mode == RoundMode::Down;
    zeroClass = negative ? NegZero : PosZero;
    return format.Zero(negative);
  }

  // Both terms on one scale, the larger at most 126 bits long; what falls off the smaller is jammed into bit 0.
  constexpr i32 kWidth = 125;
  // A zero term gets sentinels, so it affects neither the top nor the low end of the common scale.
  const i32 productTop = product ? productScale + i32(BitLength(product)) : INT32_MIN;
  const i32 addendTop = addend ? z.scale + i32(BitLength(addend)) : INT32_MIN;
  const i32 top = std::max(productTop, addendTop);
  i32 low = std::min(product ? productScale : INT32_MAX, addend ? z.scale : INT32_MAX);
  // Limits the larger term to 125 bits, so the sum cannot overflow. For 1.0 * 1.0 + 2^-149 in
  // singles, top is 1 and low is -124; the addend falls below that and remains as a 1 in bit 0,
  // enough to make the result inexact.
  low = std::max(low, top - kWidth);
  const auto align = [&](u128 sig, i32 scale) -> u128 {
    if (!sig) return 0;
    if (scale >= low) return sig << (scale - low);
    const i32 shift = low - scale;
    return ShiftRight(sig, shift) | (AnyBelow(sig, shift) ? 1 : 0);
  };
  const u128 p = align(product, productScale), q = align(addend, z.scale);

  bool negative;
  u128 sum;
  if (productNegative == z.negative || !p || !q) {
    negative = p ? productNegative : z.negative;
    sum = p + q;
  } else if (p >= q) {
    negative = productNegative;
    sum = p - q;
  } else {
    negative = z.negative;
    sum = q - p;
  }
  // Terms that cancel exactly give +0, or -0 when rounding down, whatever their signs were.
  if (sum == 0) {
    negative = mode == RoundMode::Down;
    zeroClass = negative ? NegZero : PosZero;
    return format.Zero(negative);
  }
  i32 scale = low;
  if (divScale) {
    const i32 amount = format.precision == Precision::Double ? 128 : 64;
    // The scaling comes before the rounding, so a result that would be denormal can keep its full
    // precision. An addend of magnitude below 2 scales down, a larger one up.
    scale += format.Exponent(c) < format.Bias() + 1 ? -amount : amount;
  }
  return RoundExact(format, negative, scale, sum, false);
}

u64 SCSoftFloat::Fma(const FloatFormat& format, u64 a, u64 b, u64 c, bool ieee, bool divScale) const {
  a = Prepare(format, a);
  b = Prepare(format, b);
  c = Prepare(format, c);
  FloatClass zeroClass;
  if (format.precision == Precision::Single) {
    u32 result;
    if (!FmaSpecialCasesF32(u32(a), u32(b), u32(c), result, ieee)) return result;
    const bool zeroProduct = !ieee && (kF32.IsZero(a) || kF32.IsZero(b));
    return FmaExact(format, a, b, c, zeroProduct, divScale, zeroClass);
  }

  const auto classOf = [&](u64 x) {
    const FloatClass value = Classify(format, x);
    if (value == PosDenormal) return PosNormal;
    return value == NegDenormal ? NegNormal : value;
  };
  // Here a NaN factor wins even against a zero factor without ieee, unlike in FmaSpecialCasesF32.
  // The NaN of c comes after the check of the product, so an invalid product wins over it.
  if (format.IsNan(a)) return a;
  if (format.IsNan(b)) return b;
  const bool zeroProduct = !ieee && (format.IsZero(a) || format.IsZero(b));
  const FloatClass product = zeroProduct ? PosZero : kProductClass[Index(classOf(a))][Index(classOf(b))];
  if (product == Nan) return format.DefaultNan();
  if (format.IsNan(c)) return c;
  const FloatClass sum = kSumClass[Index(product)][Index(classOf(c))];
  switch (sum) {
    case Nan: return format.DefaultNan();
    case NegInf: return format.SignBit() | format.Infinity();
    case PosInf: return format.Infinity();
    case NegDenormal:
    case NegZero: return format.SignBit();
    case PosDenormal:
    case PosZero: {
      // Zeros of opposite signs sum to -0 only when rounding down.
      const bool opposite = (product == NegZero) != format.Sign(c);
      return opposite && format.IsZero(c) && RoundingOf(format) == RoundMode::Down ? format.SignBit() : 0;
    }
    case NegNormal:
    case PosNormal: return FmaExact(format, a, b, c, zeroProduct, divScale, zeroClass);
  }
  return format.DefaultNan();
}

// Gives -0 to a zero result whose factors differ in sign, but only if a factor is itself zero
// after flushing; a zero that came about otherwise keeps its sign.
u32 SCSoftFloat::ZeroSignOfProductF32(u32 r, u32 a, u32 b) const {
  if (kF32.Sign(a) == kF32.Sign(b) || !kF32.IsZero(r)) return r;
  const auto isZero = [&](u32 x) { return kF32.IsZero(FlushDenorm(kF32, x)); };
  return isZero(a) || isZero(b) ? u32(kF32.SignBit()) : r;
}

// Corrects a result r computed beforehand: a NaN factor replaces it, infinity times zero gives the
// default NaN, and a -0 product with a -0 addend gives -0. In the remaining cases r stands.
u32 SCSoftFloat::FmaZeroAndNanRulesF32(u32 r, u32 a, u32 b, u32 c) const {
  if (kF32.IsNan(a)) return u32(QuietNan(kF32, a));
  if (kF32.IsNan(b)) return u32(QuietNan(kF32, b));
  const u32 x = u32(FlushDenorm(kF32, a)), y = u32(FlushDenorm(kF32, b)), z = u32(FlushDenorm(kF32, c));
  const bool zeroFactor = kF32.IsZero(x) || kF32.IsZero(y);
  if (zeroFactor && (kF32.IsInf(x) || kF32.IsInf(y))) return u32(kF32.DefaultNan());
  if (zeroFactor && kF32.Sign(x) != kF32.Sign(y) && z == kF32.SignBit()) return u32(kF32.SignBit());
  return r;
}

// A signaling NaN wins when NaNs are strict, else the number beats a NaN; zeros, and denormals read as zeros, tie,
// and the sign breaks the tie: the minimum takes the negative operand, the maximum the other.
u64 SCSoftFloat::MinMaxNanRule(const FloatFormat& format, u64 chosen, u64 a, u64 b, bool minimum) const {
  if (strictNan && format.IsSignalingNan(a)) return QuietNan(format, a);
  if (strictNan && format.IsSignalingNan(b)) return QuietNan(format, b);
  if (format.IsNan(b)) return a;
  if (format.IsNan(a)) return b;
  // Opposite numbers tie here as well, and the sign still picks rightly: for -2 and 2 the minimum
  // takes -2 and the maximum 2.
  if (format.Magnitude(FlushDenorm(format, a)) == format.Magnitude(FlushDenorm(format, b))) {
    return format.Sign(a) == minimum ? a : b;
  }
  return chosen;
}

u64 SCSoftFloat::MinNanRule(const FloatFormat& format, u64 chosen, u64 a, u64 b) const {
  return MinMaxNanRule(format, chosen, a, b, true);
}

u64 SCSoftFloat::MaxNanRule(const FloatFormat& format, u64 chosen, u64 a, u64 b) const {
  return MinMaxNanRule(format, chosen, a, b, false);
}

// The choice is made on flushed, quietened copies; the answer is one of the operands' own bits unless the
// generation's minimum and maximum work on the copies throughout.
u16 SCSoftFloat::MinF16(u16 a, u16 b) const {
  const u16 preparedA = u16(Prepare(kF16, a)), preparedB = u16(Prepare(kF16, b));
  if (strictMinMax) a = preparedA, b = preparedB;
  const double x = ToHostDouble(kF16, preparedA), y = ToHostDouble(kF16, preparedB);
  // A NaN makes the host comparison false and picks b; MinNanRule then overrides that choice.
  return u16(MinNanRule(kF16, y > x ? a : b, a, b));
}

u16 SCSoftFloat::MaxF16(u16 a, u16 b) const {
  const u16 preparedA = u16(Prepare(kF16, a)), preparedB = u16(Prepare(kF16, b));
  if (strictMinMax) a = preparedA, b = preparedB;
  const double x = ToHostDouble(kF16, preparedA), y = ToHostDouble(kF16, preparedB);
  return u16(MaxNanRule(kF16, x > y ? a : b, a, b));
}

u16 SCSoftFloat::Med3F16(u16 a, u16 b, u16 c) const {
  const auto value = [&](u16 x) { return ToHostDouble(kF16, Prepare(kF16, x)); };
  if (std::isnan(value(a)) || std::isnan(value(b)) || std::isnan(value(c))) return MinF16(MinF16(a, b), c);
  // The median is the operand left over once the highest and the lowest are matched by their bits:
  // for 1, 3 and 2, b is high and a is low, so c is returned.
  const u16 high = MaxF16(MaxF16(a, b), c), low = MinF16(MinF16(a, b), c);
  if ((high == a && low == b) || (high == b && low == a)) return c;
  if ((high == a && low == c) || (high == c && low == a)) return b;
  return a;
}

// Mode 0 is the maximum, 1 the median and 2 the minimum. A NaN operand turns the median into the
// minimum.
u32 SCSoftFloat::Select3F32(u32 mode, u32 a, u32 b, u32 c) const {
  const auto value = [&](u32 x) { return ToHostDouble(kF32, Prepare(kF32, x)); };
  const auto max = [&](u32 x, u32 y) { return u32(MaxNanRule(kF32, value(x) > value(y) ? x : y, x, y)); };
  const auto min = [&](u32 x, u32 y) { return u32(MinNanRule(kF32, value(y) > value(x) ? x : y, x, y)); };
  const u32 high = max(max(a, b), c), low = min(min(a, b), c);
  switch (mode) {
    case 0: return high;
    case 1: {
      if (std::isnan(value(a)) || std::isnan(value(b)) || std::isnan(value(c))) return low;
      if ((high == a && low == b) || (high == b && low == a)) return c;
      if ((high == a && low == c) || (high == c && low == a)) return b;
      return a;
    }
    case 2: return low;
    default: return u32(kF32.DefaultNan());
  }
}

u32 SCSoftFloat::SumAbsDiff(u64 a, u64 b, u64 c, SadMode mode, Overflow& overflow) const {
  using enum SadMode;
  // The modes other than Words and Halves sum four byte differences.
  const u32 width = mode == Words ? 32 : mode == Halves ? 16 : 8;
  const bool lowAccumulator = mode == Words16Low || mode == Words16LowMasked;
  const bool highSum = mode == BytesHigh || mode == Words16High || mode == Words16HighMasked;
  const bool masked = mode == BytesMasked || mode == Words16LowMasked || mode == Words16HighMasked;
  u64 sum = lowAccumulator ? c & 0xFFFF : u32(c);
  for (u32 i = 0; i < 32 / width; ++i) {
    const u64 x = ExtractBits(a, i * width, width), y = ExtractBits(b, i * width, width);
    // A masked mode skips the elements whose value in b is zero.
    if (masked && y == 0) continue;
    const u64 difference = x > y ? x - y : y - x;
    sum += highSum ? difference << 16 : difference;
  }
  if (lowAccumulator) {
    overflow = sum > 0xFFFF ? Overflow::Above : Overflow::None;
    return u32(sum & 0xFFFF);
  }
  overflow = sum > 0xFFFFFFFF ? Overflow::Above : Overflow::None;
  // The word modes that sum into the high half clear the low 16 bits; BytesHigh keeps those of the
  // accumulator.
  return highSum && mode != BytesHigh ? u32(sum) & 0xFFFF0000 : u32(sum);
}

// Halves and singles, their denormals included, are normal doubles, so the widening is exact and
// no rounding or denormal mode affects it.
double SCSoftFloat::ToHostDouble(const FloatFormat& format, u64 x) const {
  if (format.precision == Precision::Double) return std::bit_cast<double>(x);
  return std::bit_cast<double>(Convert(format, kF64, x));
}

float HalfToHostFloat(u16 half) {
  const bool negative = half >> 15;
  const u32 exponent = (half >> 10) & 0x1F, fraction = half & 0x3FF;
  u32 bits;
  if (exponent == 0x1F) {
    bits = 0x7F800000 | fraction << 13;
  } else if (exponent != 0) {
    // 112 is the difference of the biases, 127 - 15.
    bits = (exponent + 112) << 23 | fraction << 13;
  } else if (fraction == 0) {
    bits = 0;
  } else {
    // The smallest half, fraction 1, shifts by 10 and gets exponent 103, which is 2^-24.
    const u32 shift = u32(std::countl_zero(fraction)) - 21;  // Brings the top bit to bit 10.
    bits = (113 - shift) << 23 | ((fraction << shift) & 0x3FF) << 13;
  }
  return std::bit_cast<float>(bits | (negative ? 0x80000000 : 0));
}

}  // namespace qor::sc
