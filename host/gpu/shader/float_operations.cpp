// The vector opcodes on floating-point values. All precisions are computed in doubles and rounded afterwards, which
// for sums, products, quotients and roots of narrower types gives the correctly rounded result.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/gpu/shader/lane_operations.h"
#include "host/gpu/shader/wave.h"
#include "host/gpu/stop.h"
#include "host/gpu/surface/cube.h"

namespace qor::gpu {
namespace {

using enum Op;

constexpr u32 kKeepsInputDenormals = 1, kKeepsOutputDenormals = 2;
constexpr double kInvalid = -std::numeric_limits<double>::quiet_NaN();

struct Precision {
  u32 mantissaBits;
  u32 exponentBits;
  double smallestNormal;
  double largest;

  u32 ExponentField(u64 bits) const { return u32(ExtractBits(bits, mantissaBits, exponentBits)); }
  u64 SignBit() const { return u64{1} << (mantissaBits + exponentBits); }
  // A zero exponent field means a zero or a denormal, and both become the zero of the same sign:
  // the single 0x80000001 turns into 0x80000000.
  u64 Flush(u64 bits) const { return ExponentField(bits) ? bits : bits & SignBit(); }
};
constexpr Precision kHalf{10, 5, 0x1p-14, 65504};
constexpr Precision kSingle{23, 8, 0x1p-126, std::numeric_limits<float>::max()};
constexpr Precision kDouble{52, 11, 0x1p-1022, std::numeric_limits<double>::max()};

const Precision& PrecisionOf(Type type) { return type == Type::F32 ? kSingle : type == Type::F64 ? kDouble : kHalf; }

u32 DenormalMode(const AluSettings& settings, Type type) {
  constexpr u32 kKeepsBoth = kKeepsInputDenormals | kKeepsOutputDenormals;
  // Comes before the opcodes below, so on these generations even v_mad_f16 keeps its denormals.
  // With the new encoding, F16 follows the mode field of the doubles.
  if (type == Type::F16 && !HasNewEncoding(settings.generation)) return kKeepsBoth;
  const u32 mode = (type == Type::F32 ? kModeDenormals32 : kModeDenormals64).Get(settings.mode);
  // clang-format off
  switch (settings.info.op) {
    case v_mad_f16: case v_mac_f16: case v_madak_f16: case v_madmk_f16:
    case v_mad_f32: case v_mac_f32: case v_madak_f32: case v_madmk_f32: case v_mad_legacy_f32: case v_mac_legacy_f32:
      return 0;
    // Reads denormals even where the mode flushes them, but its result still follows the mode.
    case v_div_fmas_f32: case v_div_fmas_f64: return mode | kKeepsInputDenormals;
    default: return mode;
  }
  // clang-format on
}

double Unpack(const AluSettings& settings, Type type, u64 bits) {
  // Integer sources have no value here; the opcodes that take them read the raw bits in
  // LaneOperands instead.
  if (!IsFloat(type)) return 0;
  const Precision& precision = PrecisionOf(type);
  if (!precision.ExponentField(bits) && !(DenormalMode(settings, type) & kKeepsInputDenormals))
    bits = precision.Flush(bits);
  return type == Type::F32   ? FloatFromBits(u32(bits))
         : type == Type::F64 ? std::bit_cast<double>(bits)
                             : FromHalf(u32(bits));
}

u64 Pack(const AluSettings& settings, Type type, double value) {
  // A single is rounded by the host's current rounding mode, a half by the mode handed to ToHalf,
  // and a double needs no rounding. The flush below looks at the rounded bits, so a value that
  // rounds up to the smallest normal number is kept.
  const u64 bits = type == Type::F32   ? FloatBits(float(value))
                   : type == Type::F64 ? std::bit_cast<u64>(value)
                                       : ToHalf(value, RoundingOf(settings));
  const Precision& precision = PrecisionOf(type);
  if (precision.ExponentField(bits) || DenormalMode(settings, type) & kKeepsOutputDenormals) return bits;
  return precision.Flush(bits);
}

double Rounded(const AluSettings& settings, Type type, double value) {
  return Unpack(settings, type, Pack(settings, type, value));
}

// A NaN loses to a number, and -0 is below +0.
double Min(double a, double b) { return std::isnan(b) || a < b || (a == b && std::signbit(a)) ? a : b; }
double Max(double a, double b) { return std::isnan(b) || a > b || (a == b && !std::signbit(a)) ? a : b; }
double Median(double a, double b, double c) {
  // A NaN turns the median into the minimum of the numbers that remain. Otherwise, for 5, 1 and 3,
  // the lower of the first pair is 1, the higher one limited by the third is 3, and the maximum of
  // these is the median, 3.
  if (std::isnan(a) || std::isnan(b) || std::isnan(c)) return Min(Min(a, b), c);
  return Max(Min(a, b), Min(Max(a, b), c));
}

// A zero factor wins even over an infinity or a NaN, and the result is then +0 whatever the signs.
double LegacyProduct(double a, double b) { return a == 0 || b == 0 ? 0 : a * b; }
double Finite(double value, Type type) {
  return std::isinf(value) ? std::copysign(PrecisionOf(type).largest, value) : value;
}
// -0 is not below zero, so it gives minus infinity here and stays -0 in RootOf. A NaN passes
// through both.
double Log2Of(double value) { return value < 0 ? kInvalid : std::log2(value); }
double RootOf(double value) { return value < 0 ? kInvalid : std::sqrt(value); }

// The angle counts whole turns, so the zeros are exact.
double SineOfTurns(double turns, double phase) {
  if (!std::isfinite(turns)) return std::isnan(turns) ? turns : kInvalid;
  if (turns == 0 && phase == 0) return turns;
  // The first reduction is exact and comes before the phase is added, so a large angle does not
  // swallow the quarter turn of a cosine. The cosine of 0.25 turns reaches 0.5 and returns exactly
  // 0, where the sine of a rounded pi would leave a small residue.
  const double reduced = std::remainder(std::remainder(turns, 1.0) + phase, 1.0);
  return reduced == 0 || std::abs(reduced) == 0.5 ? 0 : std::sin(2 * std::numbers::pi * reduced);
}

double Fraction(const AluSettings& settings, double value) {
  const double fraction = std::isfinite(value) ? std::abs(value - std::floor(value)) : value - value;
  if (settings.generation == Generation::Gen13 || std::isnan(fraction)) return fraction;
  // The fraction of a tiny negative value such as -1e-10 would round to 1 as a single. The cap is
  // the type's largest value below 1, which is 1 - 2^-24 for singles.
  return std::min(fraction, 1 - std::ldexp(0.5, -int(PrecisionOf(settings.info.result).mantissaBits)));
}

template <typename T>
std::make_unsigned_t<T> Truncate(double value) {
  // Clamping comes first because a cast from outside the range of T is undefined. 3e9 becomes
  // 2147483647 as i32, and -1 as i16 comes back as 0xFFFF, without sign bits above it that would
  // spoil a packed result.
  return std::isnan(value) ? 0
                           : T(std::clamp<double>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A single or a double is classified as the instruction reads it: a denormal that the mode flushes is a zero, and in
// IEEE mode a signaling NaN is quietened first. A half is classified as its bits stand.
u32 ClassBit(const AluSettings& settings, Type type, u64 bits) {
  constexpr u32 kSignalingNan = 0, kQuietNan = 1, kNegativeZero = 5, kPositiveZero = 6;
  const Precision& precision = PrecisionOf(type);
  if (type != Type::F16) {
    const bool isNan = precision.ExponentField(bits) == LowMask(precision.exponentBits) &&
                       (bits & LowMask<u64>(precision.mantissaBits));
    if (!precision.ExponentField(bits) && !(DenormalMode(settings, type) & kKeepsInputDenormals))
      bits = precision.Flush(bits);
    if (isNan && kModeIeee.Get(settings.mode)) bits |= u64{1} << (precision.mantissaBits - 1);
  }
  const u32 exponent = precision.ExponentField(bits);
  const u64 mantissa = bits & LowMask<u64>(precision.mantissaBits);
  const bool isSpecial = exponent == LowMask(precision.exponentBits);
  if (isSpecial && mantissa) return mantissa >> (precision.mantissaBits - 1) ? kQuietNan : kSignalingNan;
  // Denormals, normals and infinities lie on both sides of the zeros.
  const u32 distance = isSpecial ? 3 : exponent ? 2 : mantissa ? 1 : 0;
  // The numbers run from minus infinity at 2 to plus infinity at 9. For -1.0, a normal number, the
  // distance is 2 and the result 5 - 2 = 3.
  return bits & precision.SignBit() ? kNegativeZero - distance : kPositiveZero + distance;
}

int DivisionScale(Type type) { return type == Type::F32 ? 64 : 128; }

// Moves a numerator or denominator to where the refinement of the quotient meets no denormal. The lane's mask bit says
// that only one of the two was moved, which v_div_fmas must undo.
double ScaleForDivision(Type type, LaneOperands& in, double value, double denominator, double numerator) {
  if (denominator == 0 || numerator == 0) return kInvalid;
  const Precision& precision = PrecisionOf(type);
  const int scale = DivisionScale(type), limit = type == Type::F32 ? 96 : 768, tiny = type == Type::F32 ? 24 : 53;
  const int below = precision.ExponentField(in.b), above = precision.ExponentField(in.c);
  const int huge = LowMask(precision.exponentBits) - 2;
  // When both operands are equal this holds for the numerator too. That does no harm: their
  // exponents do not differ, so the mask stays clear and both move alike.
  const bool isDenominator = value == denominator;
  in.maskOut = std::abs(above - below) >= limit;
  int exponent = below == 0 || above <= tiny ? scale : 0;
  // The numerator is far larger, so only the denominator moves. For singles 2^60 / 2^-60 the
  // exponent fields are 187 and 67, 120 apart; the denominator becomes 2^4, the quotient comes out
  // as 2^56, and v_div_fmas brings it back to 2^120 with its factor 2^64.
  if (above - below >= limit) {
    exponent = isDenominator ? scale : 0;
  } else if (below >= huge) {
    // The reciprocal of so large a denominator would come near or into the denormals, so it moves
    // down. The numerator follows, unless the exponents lie so far apart that the mask announces a
    // single move.
    exponent = isDenominator || !in.maskOut ? -scale : 0;
  } else if (in.maskOut) {
    exponent = isDenominator ? 0 : scale;
  }
  return std::ldexp(value, exponent);
}

double FusedMultiplyAdd(Type type, double a, double b, double c) {
  // For singles, fmaf rounds once, where a fused sum in doubles would be rounded a second time by
  // Pack.
  return type == Type::F32 ? std::fmaf(float(a), float(b), float(c)) : std::fma(a, b, c);
}

// Of the two wide values around an inexact sum, the odd one. It rounds to fewer bits as the sum itself would.
long double MultiplyAddToOdd(double a, double b, double c) {
  const int mode = std::fegetround();
  const auto rounded = [&](int direction) {
    std::fesetround(direction);
    const volatile long double factor = a;
    const volatile long double sum = std::fmal(factor, b, c);
    return sum;
  };
  // The order matters: the last of the three calls puts the host's rounding mode back. The
  // volatile locals keep the compiler from folding the sums into one or from moving them across
  // the mode changes.
  const long double below = rounded(FE_DOWNWARD), above = rounded(FE_UPWARD), usual = rounded(mode);
  // An exact sum is the same from both sides, and a NaN fails the comparison. The usual rounding
  // then also gives an exact zero its proper sign.
  if (!(below < above)) return usual;
  const long double lastPlace = above - below;
  // The remainder tells whether the lower value is an even multiple of the last place. Between 6
  // and 7, with a last place of 1, it is 0, so the odd 7 is taken.
  return std::fmod(below, 2 * lastPlace) != 0 ? below : above;
}

double ScaledMultiplyAdd(Type type, double a, double b, double c) {
  // The addend c is the quotient so far, and its size tells which operand had moved. With the
  // denominator moved up it is far above 2 and has to grow; with the numerator moved up or the
  // denominator moved down it is far below 2 and has to shrink.
  const int exponent = std::abs(c) < 2 ? -DivisionScale(type) : DivisionScale(type);
  // Scaling happens before the conversion to double, so a quotient that lands among the denormals
  // of a double is rounded once, at its final place.
  return double(std::ldexp(MultiplyAddToOdd(a, b, c), exponent));
}

double FixUpQuotient(Type type, const LaneOperands& in, double quotient, double denominator, double numerator) {
  if (std::isnan(numerator)) return numerator;
  if (!std::isnormal(denominator) || !std::isnormal(numerator)) {
    // For these operands the plain division already gives the right zero, infinity or NaN. A
    // denormal double also gets into this block but is no special case and goes on below.
    const bool isSpecial = denominator == 0 || numerator == 0 || !std::isfinite(denominator) || std::isinf(numerator);
    if (isSpecial) return numerator / denominator;
  }
  const Precision& precision = PrecisionOf(type);
  const double sign = std::signbit(denominator) != std::signbit(numerator) ? -1 : 1;
  const int underflow = type == Type::F64 ? -1075 : -150;
  // The products underflow and overflow as the rounding mode wants.
  if (int(precision.ExponentField(in.c) - precision.ExponentField(in.b)) < underflow) {
    return sign * precision.smallestNormal * precision.smallestNormal;
  }
  // The sign is taken from the operands, not from the refined quotient. An infinite or NaN
  // quotient of ordinary operands means an overflow, and twice the largest number lets the
  // rounding mode choose between infinity and that largest number.
  return std::isfinite(quotient) ? std::copysign(quotient, sign) : sign * precision.largest * 2;
}

// The opcodes whose result is a floating-point value.
double EvaluateValue(const AluSettings& settings, LaneOperands& in, double a, double b, double c) {
  const Type type = settings.info.result;
  // clang-format off
  switch (settings.info.op) {
    case v_add_f16: case v_add_f32: case v_add_f64: return a + b;
    case v_sub_f16: case v_sub_f32: return a - b;
    case v_subrev_f16: case v_subrev_f32: return b - a;
    case v_mul_f16: case v_mul_f32: case v_mul_f64: return a * b;
    case v_mul_legacy_f32: return LegacyProduct(a, b);
    case v_mad_f16: case v_mac_f16: case v_madak_f16: case v_madmk_f16:
    // The product is rounded and flushed before the addition, unlike in v_fma, so the two families
    // may differ in the last bit.
    case v_mad_f32: case v_mac_f32: case v_madak_f32: case v_madmk_f32: return Rounded(settings, type, a * b) + c;
    case v_mad_legacy_f32: case v_mac_legacy_f32: return Rounded(settings, type, LegacyProduct(a, b)) + c;
    case v_fma_f16: case v_fma_f32: case v_fma_f64: return FusedMultiplyAdd(type, a, b, c);
    // A NaN in b or c fails its comparison and so also gives the lowest finite single.
    case v_mullit_f32: return b > -kSingle.largest && c > 0 ? LegacyProduct(a, b) : -kSingle.largest;

    case v_min_f16: case v_min_f32: case v_min_f64: return Min(a, b);
    case v_max_f16: case v_max_f32: case v_max_f64: return Max(a, b);
    // A NaN on either side fails the comparison and yields b, even if b is the NaN; Min would pick
    // the number.
    case v_min_legacy_f32: return a < b ? a : b;
    case v_max_legacy_f32: return a >= b ? a : b;
    case v_min3_f32: return Min(Min(a, b), c);
    case v_max3_f32: return Max(Max(a, b), c);
    case v_med3_f32: return Median(a, b, c);

    case v_trunc_f16: case v_trunc_f32: case v_trunc_f64: return std::trunc(a);
    case v_ceil_f16: case v_ceil_f32: case v_ceil_f64: return std::ceil(a);
    case v_floor_f16: case v_floor_f32: case v_floor_f64: return std::floor(a);
    case v_rndne_f16: case v_rndne_f32: case v_rndne_f64: return RoundToEven(a);
    case v_fract_f16: case v_fract_f32: case v_fract_f64: return Fraction(settings, a);
    case v_frexp_mant_f16: case v_frexp_mant_f32: case v_frexp_mant_f64: { int exponent; return std::frexp(a, &exponent); }
    // Only the low 16 bits hold the exponent. 64 steps already carry the smallest half beyond the
    // largest and the largest below the smallest, so the clamp changes no result.
    case v_ldexp_f16: return std::ldexp(a, std::clamp<int>(i16(in.b), -64, 64));
    case v_ldexp_f32: case v_ldexp_f64: return std::ldexp(a, i32(in.b));

    case v_rcp_f16: case v_rcp_f32: case v_rcp_iflag_f32: case v_rcp_f64: return 1 / a;
    case v_rcp_clamp_f32: case v_rcp_clamp_f64: return Finite(1 / a, type);
    case v_rcp_legacy_f32: return a == 0 ? a : 1 / a;
    case v_rsq_f16: case v_rsq_f32: case v_rsq_f64: return 1 / RootOf(a);
    case v_rsq_clamp_f32: case v_rsq_clamp_f64: return Finite(1 / RootOf(a), type);
    case v_rsq_legacy_f32: return a == 0 ? a : 1 / RootOf(a);
    case v_sqrt_f16: case v_sqrt_f32: case v_sqrt_f64: return RootOf(a);
    case v_exp_f16: case v_exp_f32: case v_exp_legacy_f32: return std::exp2(a);
    case v_log_f16: case v_log_f32: case v_log_legacy_f32: return Log2Of(a);
    case v_log_clamp_f32: return a == 0 ? -kSingle.largest : Log2Of(a);
    case v_sin_f16: case v_sin_f32: return SineOfTurns(a, 0);
    case v_cos_f16: case v_cos_f32: return SineOfTurns(a, 0.25);

    case v_div_scale_f32: case v_div_scale_f64: return ScaleForDivision(type, in, a, b, c);
    case v_div_fmas_f32: case v_div_fmas_f64:
      // maskIn is the mask that v_div_scale left for the lane: set, the quotient still carries the
      // scale of a single moved operand.
      return in.maskIn ? ScaledMultiplyAdd(type, a, b, c) : FusedMultiplyAdd(type, a, b, c);
    case v_div_fixup_f16: case v_div_fixup_f32: case v_div_fixup_f64: return FixUpQuotient(type, in, a, b, c);

    case v_cubeid_f32: return ProjectOnCube(a, b, c).face;
    case v_cubesc_f32: return ProjectOnCube(a, b, c).s;
    case v_cubetc_f32: return ProjectOnCube(a, b, c).t;
    case v_cubema_f32: return 2 * ProjectOnCube(a, b, c).major;

    case v_cvt_f16_f32: case v_cvt_f32_f16: case v_cvt_f32_f64: case v_cvt_f64_f32: return a;
    case v_cvt_f32_i32: case v_cvt_f64_i32: return i32(in.a);
    case v_cvt_f32_u32: case v_cvt_f64_u32: return u32(in.a);
    case v_cvt_f16_i16: return i16(in.a);
    case v_cvt_f16_u16: return u16(in.a);
    case v_cvt_f32_ubyte0: return u8(in.a);
    case v_cvt_f32_ubyte1: return u8(in.a >> 8);
    case v_cvt_f32_ubyte2: return u8(in.a >> 16);
    case v_cvt_f32_ubyte3: return u8(in.a >> 24);
    case v_cvt_off_f32_i4: return SignExtend(u32(in.a), 4) / 16.0;
    default: Stop("the instruction is not modelled");
  }
  // clang-format on
}

// The opcodes that make integers, truth values or packed pairs of floating-point values.
u64 EvaluateBits(const AluSettings& settings, LaneOperands& in, double a, double b) {
  const OpInfo& info = settings.info;
  // clang-format off
  switch (info.op) {
    // Exactly one outcome applies; with a NaN the three comparisons fail and kUnordered is left.
    // An opcode for less-or-equal thus needs kLess and kEqual in its outcomes.
    case Compare: return in.maskOut = info.outcomes & (a < b ? kLess : a == b ? kEqual : a > b ? kGreater : kUnordered);
    case CompareClass: return in.maskOut = in.b >> ClassBit(settings, info.sources[0], in.a) & 1;
    case v_cvt_i32_f32: case v_cvt_i32_f64: return Truncate<i32>(a);
    case v_cvt_u32_f32: case v_cvt_u32_f64: return Truncate<u32>(a);
    case v_cvt_i16_f16: return Truncate<i16>(a);
    case v_cvt_u16_f16: return Truncate<u16>(a);
    case v_cvt_flr_i32_f32: return Truncate<i32>(std::floor(a));
    case v_cvt_rpi_i32_f32: return Truncate<i32>(std::floor(a + 0.5));
    case v_cvt_norm_i16_f16: return ToSnorm(a, 16);
    case v_cvt_norm_u16_f16: return ToUnorm(a, 16);
    case v_cvt_pknorm_i16_f16: case v_cvt_pknorm_i16_f32: return ToSnorm(a, 16) | ToSnorm(b, 16) << 16;
    case v_cvt_pknorm_u16_f16: case v_cvt_pknorm_u16_f32: return ToUnorm(a, 16) | ToUnorm(b, 16) << 16;
    case v_cvt_pkrtz_f16_f32: return Pack(settings, Type::F16, a) | Pack(settings, Type::F16, b) << 16;
    // The low two bits of in.b choose which byte of in.c is replaced: 2 fills bits 16 to 23. A
    // value of 2.5 is stored as 2, and 300 saturates at 255.
    case v_cvt_pk_u8_f32: return InsertBits(u32(in.c), in.b % 4 * 8, 8, Truncate<u8>(RoundToEven(a)));
    case v_frexp_exp_i16_f16: case v_frexp_exp_i32_f32: case v_frexp_exp_i32_f64: {
      // The exponent that belongs to a frexp mantissa in [0.5, 1): 8 is 0.5 x 2^4, and ilogb gives
      // 3, plus 1. Zeros, infinities and NaNs give 0.
      const int exponent = a != 0 && std::isfinite(a) ? std::ilogb(a) + 1 : 0;
      return info.result == Type::B16 ? u16(exponent) : u32(exponent);
    }
    default: Stop("the instruction is not modelled");
  }
  // clang-format on
}

}  // namespace

Rounding RoundingOf(const AluSettings& settings) {
  if (settings.info.op == v_cvt_pkrtz_f16_f32) return Rounding::TowardZero;
  const Type type = settings.info.result;
  const bool isDouble = type == Type::F64 || (type == Type::F16 && HasNewEncoding(settings.generation));
  return Rounding((isDouble ? kModeRounding64 : kModeRounding32).Get(settings.mode));
}

u64 FinishFloat(const AluSettings& settings, Type type, double value) {
  // The modifier has no effect on halves, in IEEE mode, or where the mode keeps output denormals;
  // v_mov_b32 is exempt from the last condition only.
  if (settings.outputModifier != OutputModifier::None && type != Type::F16 && !kModeIeee.Get(settings.mode) &&
      (!(DenormalMode(settings, type) & kKeepsOutputDenormals) || settings.info.op == v_mov_b32)) {
    constexpr double kFactors[] = {1, 2, 4, 0.5};
    // Rounding comes first, so the factor applies to the value that the instruction would have
    // written without it. The factors stand in the order of OutputModifier's values, which index
    // them.
    value = Rounded(settings, type, value);
    value = std::abs(value) < PrecisionOf(type).smallestNormal ? 0 : value * kFactors[u32(settings.outputModifier)];
  }
  if (settings.clamp && (!std::isnan(value) || kModeClampsNanToZero.Get(settings.mode))) {
    // Runs after the modifier, so 0.4 times 4 ends as 1. A NaN that gets here fails the comparison
    // and becomes 0.
    value = value > 0 ? std::min(value, 1.0) : 0;
  }
  return Pack(settings, type, value);
}

u64 EvaluateFloat(const AluSettings& settings, LaneOperands& in) {
  const OpInfo& info = settings.info;
  const double a = Unpack(settings, info.sources[0], in.a);
  const double b = Unpack(settings, info.sources[1], in.b);
  // Results that are not floating-point leave here, past the output modifier and the clamp, and
  // their opcodes read the third operand as bits.
  if (!IsFloat(info.result)) return EvaluateBits(settings, in, a, b);
  const double c = Unpack(settings, info.sources[2], in.c);
  return FinishFloat(settings, info.result, EvaluateValue(settings, in, a, b, c));
}

}  // namespace qor::gpu
