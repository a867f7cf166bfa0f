/*
 * Computes reciprocal, reciprocal square root, square root, log2, exp2, sine and cosine in pure
 * integer arithmetic, from tables of coefficients and one cubic polynomial per interval. Evaluate
 * and EvaluateF64 choose a function by kind; that function settles its exact and extreme cases
 * itself, splits the argument into a table index and an operand, and works out the result's
 * exponent apart from the polynomial. The logarithm and the sine build their Polynomial themselves
 * because they scale up small operands, while the others go through EvaluateInterval.
 * EvaluatePolynomial serves them all and takes its widths, shifts and signs from the records that
 * the constructor builds.
 */
#include "compiler/machine/isa/evaluate/approximation.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "common/bits.h"
#include "compiler/machine/isa/evaluate/soft_float.h"

namespace qor::sc {
namespace {

using enum ApproxFunction;

// One row per function of the unit, in the order in which it builds its records. A function's coefficient widths,
// operand shifts and index all follow from its precision p and index bits n through one set of formulas; the row holds
// the constants by which the functions differ in them:
//   w1 = p - n + a          w2 = p - 2n + b + w2    w3 = p - 3n + w3
//   s1 = s1 - p - a         s2 = n - p - b + s2     s3 = 2n - p + s3
//   e2 = n + e2             e3 = n + e3
// The index is the n + halfBits bits from bit indexTop down.
struct RecordShape {
  ApproxFunction function;
  u32 precision;
  u32 indexBits;
  i32 a, b;  // The adjustments of the coefficient widths.
  i32 w2, w3;
  i32 s1, s2, s3;
  i32 e2, e3;
  // For Rsq and Sqrt this is 23, the lowest exponent bit of an f32, so that odd and even exponents
  // use different halves of the tables.
  u32 indexTop;
  u32 halfBits;  // The bits above the index that pick a half of the tables.
  SCApproxRecord::Signs signs;
};
// The order is cubic, linear, quadratic. The coefficients are unsigned, so the alternation of the
// series lies here: 1/(1+t) runs 1 - t + t² - t³, which gives -1, -1, 1.
constexpr SCApproxRecord::Signs kReciprocalSigns{-1, -1, 1}, kRootSigns{1, 1, -1};
// clang-format off
constexpr RecordShape kRecordShapes[] = {
//   function     p   n   a   b   w2  w3  s1  s2  s3  e2  e3  top half signs: cubic, linear, quadratic
    {Rcp,        26,  5,  0,  0,  0,  0, 23, 23, 23,  0,  0,  22,  0, kReciprocalSigns},
    {Rsq,        26,  6,  0,  0,  1,  2, 24, 23, 22, -1, -1,  23,  0, kReciprocalSigns},
    {Log2,       26,  5, -1,  0, -1, -2, 23, 24, 25,  1,  1,  22,  0, {1, 1, -1}},
    {Exp2,       29,  5,  0,  0,  5, -8, 29, 25, 27,  2,  2,  28,  0, {1, 1, 1}},
    {Function20, 25,  5,  0,  0,  1,  2, 24, 23, 22, -1, -1,  23,  0, {1, 1, 1}},
    {Sqrt,       26,  5,  1,  1, -1, -1, 24, 25, 25,  1,  0,  23,  0, kRootSigns},
    {SinFalling, 25,  4, -1,  0, -1, -3, 24, 25, 27,  1,  2,  24,  1, {1, -1, -1}},
    {SinRising,  25,  4, -1,  0, -1, -3, 24, 25, 27,  1,  2,  24,  1, {-1, 1, -1}},
    {RcpF64,     26,  5,  0,  0,  0,  0, 23, 23, 23,  0,  0,  22,  0, kReciprocalSigns},
    {RsqF64,     26,  6,  0,  0,  1,  2, 24, 23, 22, -1, -1,  23,  0, kReciprocalSigns},
    {SqrtF64,    26,  5,  1,  1, -1, -1, 24, 25, 25,  1,  0,  23,  0, kRootSigns},
};
// clang-format on

SCApproxRecord BuildRecord(const RecordShape& shape) {
  // For Rcp, p = 26 and n = 5 give the widths w1 = 21, w2 = 16 and w3 = 11. Its 18-bit operand is
  // brought to the same widths by s1 = -3 (a left shift), s2 = 2 and s3 = 7.
  const i32 p = i32(shape.precision), n = i32(shape.indexBits);
  SCApproxRecord record;
  record.function = shape.function;
  record.indexBits = shape.indexBits;
  record.precision = shape.precision;
  record.w1 = p - n + shape.a;
  record.w2 = p - 2 * n + shape.b + shape.w2;
  record.w3 = p - 3 * n + shape.w3;
  record.s1 = shape.s1 - p - shape.a;
  record.s2 = n - p - shape.b + shape.s2;
  record.s3 = 2 * n - p + shape.s3;
  record.e2 = n + shape.e2;
  record.e3 = n + shape.e3;
  const u32 count = shape.indexBits + shape.halfBits;
  // With indexTop 22 and five bits the shift is 22 + 1 - 5 = 18 and the mask 0x7C0000; the 18 bits
  // below are the operand.
  record.indexShift = shape.indexTop + 1 - count;
  record.indexMask = LowMask(count) << record.indexShift;
  record.signs = shape.signs;
  return record;
}

bool IsWide(ApproxFunction function) { return function == RcpF64 || function == RsqF64 || function == SqrtF64; }

// A right shift that keeps a sticky bit: whatever falls off is or-ed into bit 0. A negative count shifts left.
u64 ShiftSticky(u64 value, i32 count) {
  if (count <= 0) return value << -count;
  // Shifting a u64 by 64 or more is undefined, so such a count leaves only the sticky bit. Below
  // that, 9 shifted by 2 gives 2, and the lost 1 turns it into 3.
  if (count >= 64) return value != 0;
  return value >> count | ((value & LowMask<u64>(u32(count))) != 0);
}

// The right shift is arithmetic and rounds towards minus infinity: -3 by 1 gives -2. This matters
// for linear terms that are negated before they are shifted.
i64 ShiftSigned(i64 value, i32 count) { return count >= 0 ? value >> count : i64(u64(value) << -count); }

// value >> count, rounded to nearest even at the first bit shifted out.
i64 RoundedShift(i64 value, i32 count, bool rounds = true) {
  // Shifting by 2, both 6 (1.5) and 10 (2.5) give 2, as ties go to the even neighbour. With
  // rounding on, count must be at least 1, because the half bit is read at count - 1.
  const i64 kept = value >> count;
  if (!rounds) return kept;
  const u64 bits = u64(value);
  const bool half = (bits >> (count - 1)) & 1;
  const bool below = (bits & LowMask<u64>(u32(count - 1))) != 0;
  return kept + (half && (below || (kept & 1)) ? 1 : 0);
}

bool BitOf(u64 value, u32 index) { return (value >> index) & 1; }

// The coefficients of the logarithm close to 1, where the tables lose too many bits.
struct Coefficients {
  u32 c0, c1, c2, c3;
};
// Row 0 serves the first quarter of interval 0, row 1 the second quarter and row 2 the upper half.
// Only row 0 has a zero constant, and only there does ApproxLog2 scale the operand.
constexpr Coefficients kLog2NearOneAbove[] = {
    {0, 12102203, 12102094, 1999052}, {48, 12102186, 12097614, 1948887}, {714, 12102072, 12084310, 1883467}};
// Interval 1 is split in two by bit 17 of the mantissa, whatever the exponent.
constexpr Coefficients kLog2IndexOne[] = {{47667825, 11735468, 11378345, 1799053},
                                          {47667912, 11735350, 11363743, 1719989}};
// 0xFFFFFF9C acts as -100: the excess of 2^32 reaches bit 41 after the final left shift by 9, and
// ApproxLog2 keeps only the 40 bits below that.
constexpr Coefficients kLog2NearOneBelow[] = {{0xFFFFFF9C, 12102221, 12097323, 1044214},
                                              {0, 12102203, 12101979, 1017624}};

Coefficients ReadTables(const SCApproxTables& tables, u32 index) {
  return {tables.c0[index], tables.c1[index], tables.c2[index], tables.c3[index]};
}

// The bits of the mantissa that lie above the 24 of the operand; the count of the shifts that normalized it.
struct WideArgument {
  bool negative;
  u32 exponent;
  u64 mantissa;       // 52 bits, normalized for a denormal argument.
  u32 normalization;  // The shifts of a denormal, 0 for a normal argument.
};

// The exponent stays 0 for a denormal, and callers recognise one by that. Its effective exponent
// is 1 - normalization: a fraction of 2^51 takes one shift and counts as exponent 0. A zero
// fraction skips the loop, which could not end on it.
WideArgument NormalizeF64(u64 x) {
  WideArgument argument{kF64.Sign(x), kF64.Exponent(x), kF64.Fraction(x), 0};
  if (argument.exponent == 0 && argument.mantissa) {
    while (!(argument.mantissa & kF64.HiddenBit())) {
      argument.mantissa <<= 1;
      ++argument.normalization;
    }
    argument.mantissa &= kF64.FractionMask();
  }
  return argument;
}

// The f64 mantissa that the unit makes of its sum: the top 20 bits in the high word, 19 more at the top of the low.
u64 WideMantissaOf(u64 r) { return ExtractBits(r, 19, 20) << 32 | (ExtractBits(r, 0, 19) << 13); }

u64 WideResult(bool negative, u32 exponent, u64 mantissa) {
  return u64{negative} << 63 | u64{exponent & 0x7FF} << 52 | mantissa;
}

}  // namespace

SCApproximationUnit::SCApproximationUnit() {
  // A row added to the shapes without a larger records_ array, or the reverse, stops the build
  // here.
  static_assert(std::size(kRecordShapes) == std::tuple_size_v<decltype(records_)>);
  std::ranges::transform(kRecordShapes, records_.begin(), BuildRecord);
}

const SCApproxRecord& SCApproximationUnit::Record(ApproxFunction function) const {
  for (const SCApproxRecord& record : records_) {
    if (record.function == function) return record;
  }
  assert(false && "every function has a record");
  return records_[0];
}

}  // namespace qor::sc

namespace qor::sc {

// Sums constant, linear, quadratic and cubic terms in fixed point. The leading bit of a result in
// [1, 2) lands at bit 39, so the fraction starts at bit 38. Bits that the quadratic and cubic
// terms lose on the way are reported as sticky, for RoundResult to use.
SCApproximationUnit::PolynomialResult SCApproximationUnit::EvaluatePolynomial(const Polynomial& in) const {
  const SCApproxRecord& record = Record(in.function);
  const ApproxFunction id = in.function;
  const bool isSine = id == ApproxFunction::SinRising || id == ApproxFunction::SinFalling;
  const bool isLog = id == ApproxFunction::Log2;
  const bool isWide = IsWide(id);
  const bool nearOne = in.nearOneBelow || in.nearOneAbove;
  // For the sines, q counts the extra index bit that picks the half of the tables, so k is the
  // full number of index bits.
  const i32 q = isSine ? 1 : 0, n = i32(record.indexBits), k = n + q, p = i32(record.precision);
  const i32 shift = i32(record.indexShift);
  const i32 d = i32(in.normalization);
  SCApproxRecord::Signs signs = record.signs;
  if (in.nearOneBelow) signs.quadratic = -signs.quadratic;  // The logarithm's quadratic term turns just below 1.

  i64 x = i64(in.x1), x2 = i64(in.x2), x3 = i64(in.x3);
  if (isLog) {
    // The logarithm's operands arrive without the s1 shift, so moving them up by 24 - 18 = 6 makes
    // them 24-bit fractions of the interval.
    x = i64(in.x1 << (24 - shift));
    x2 = i64(in.x2 << (24 - shift));
    x3 = i64(in.x3 << (24 - shift));
  } else if (id != ApproxFunction::Exp2 && !isWide) {
    // Together with the earlier shift by s1 this is a left shift by 24 - indexShift. For Rcp it is
    // 3 + 3 = 6, which makes the 18-bit operand a 24-bit fraction. Exp2 and the wide forms already
    // pass 24 bits.
    x = ShiftSigned(x, -(record.s1 - shift + 24));
  }

  i64 c0, c1, c2, c3;
  if (isLog) {
    c0 = i64(u64{in.c0} << (35 - p));
    c1 = i64(u64{in.c1} << (20 - record.w1));
    c2 = i64(u64{in.c2} << (15 - record.w2));
    c3 = i64(u64{in.c3} << (12 - record.w3));
  } else {
    // For Rcp c0 moves up by 14 here and down by 11 when the linear term is added, which leaves
    // three guard bits below the table's last place.
    c0 = i64(u64{in.c0} << (40 - p));
    c1 = i64(u64{in.c1} << (24 - record.w1));
    c2 = i64(u64{in.c2} << (24 - record.w2));
    c3 = i64(u64{in.c3} << (24 - record.w3));
    const bool lowFiveSet = (in.index & 31) != 0;
    if (((id == ApproxFunction::RcpF64 || id == ApproxFunction::RsqF64) && lowFiveSet) ||
        (id == ApproxFunction::SqrtF64 && (in.index & 15) < 15)) {
      // This is half of the last place of c0, which stands at bit 40 - p. Only the wide forms add
      // it, and not in the intervals that the conditions exclude.
      c0 += i64{1} << (39 - p);
    }
  }
  const u64 squareMask = isLog || id == ApproxFunction::Exp2 ? 0xFFFFC0 : 0xFFFF80;

  // The square.
  i64 s = isSine ? i64(in.x3) : isLog ? x3 : x;
  // The operand of a rising sine comes scaled up by 2^d. Undoing that and then shifting the square
  // by 28 - d instead of 24 gives a square scaled by 2^(d - 4), with small operands keeping more
  // bits.
  if (id == ApproxFunction::SinRising) s >>= d;
  const u64 masked = u64(s) & squareMask;
  const i32 squareShift = id == ApproxFunction::SinRising && d != 0 && d != 2 ? 28 - d : 24;
  const i64 square = i64((masked * masked) >> squareShift);

  // The quadratic coefficient with the cubic term folded in, rounded to nearest even at bit 24.
  i64 t = isSine ? s : isLog ? x2 : x;
  if (signs.quadratic != signs.cubic) t = ~t;
  // The sign of the quadratic term is applied to the whole product later, so the cubic term needs
  // only its sign relative to it. The complement above supplies that, standing in for a negation.
  t >>= record.e3 - 2;
  t &= isSine ? ~i64{3} : ~i64{1};
  const i64 quadratic = (c3 >> 2) * t + (c2 << 24);
  const u64 qBits = u64(quadratic);
  const i64 r3 = BitOf(qBits, 23) && ((qBits & LowMask<u64>(23)) || BitOf(qBits, 24)) ? 1 : 0;

  // The linear term and the constant.
  if (id == ApproxFunction::RsqF64 && (in.index & 31) == 31) x &= 0x1FFFFFFFFCF;
  // The square and the cubic factor have already been taken from x, so the clearing of bits 4 and
  // 5 for RsqF64 reaches the linear term alone. Doing it earlier would change the cubic factor
  // too.
  const i64 l = c1 * x;
  i64 linear;
  i32 a = 0, j = q + 11;
  if (id == ApproxFunction::SinRising && d != 0) {
    linear = l >> 24;
  } else if (isLog) {
    linear = l >> (nearOne ? 19 : 22);
    j = q + 9;
  } else if (BitOf(u64(l), 47)) {
    // A product of two 24-bit factors has its top bit at 47 or lower. A shorter one is rounded one
    // bit finer, and a then shifts that extra bit out, so both paths end at the same scale.
    linear = RoundedShift(l, 24);
  } else {
    linear = RoundedShift(l, 23);
    a = 1;
  }
  if (signs.linear < 0) linear = -linear;
  // The sign is applied before this shift, so a negative term rounds away from zero here.
  linear = ShiftSigned(linear, k - 5 + a);
  const i64 b = linear + (c0 >> j);

  // The quadratic and cubic terms.
  const i64 product = ((quadratic >> 24) + r3) * square;
  const bool roundsProduct = !(isLog && in.nearOneBelow);
  // As with the linear term, the shorter product is rounded one bit finer; the shifts by 5 and 4
  // bring both to one scale. Just below 1 the logarithm truncates instead.
  i64 terms = BitOf(u64(product), 47) ? RoundedShift(product, 24, roundsProduct) << 5
                                      : RoundedShift(product, 23, roundsProduct) << 4;
  if (signs.quadratic < 0) terms = -terms;
  const u64 stickyMask = LowMask<u64>(u32(k + record.e2));
  const bool sticky = (u64(terms) & stickyMask) != 0;

  if (isWide) {
    // The wide forms raise the rest to the scale of the terms instead of shifting the terms down,
    // so the low bits of the terms stay in the result.
    const i64 sum = terms + i64(u64(b) << (record.e2 + k));
    return {u64(ShiftSigned(sum, -(q - record.e2 - k + 11))), sticky};
  }
  i32 h = record.e2 + k;
  // With d set, the linear term carries the full factor 2^d, but the square lacks 2^4 of it, or
  // 2^2 when d is 2. The smaller shift makes up the difference.
  if (id == ApproxFunction::SinRising && d != 0) h -= d == 2 ? 2 : 4;
  // Near 1 the linear term keeps three more bits (19 against 22), and just above 1 so do these
  // terms. Just below 1 they gain only two, because the distance from 1 is half the mantissa's
  // distance from its end, which halves the square's share once more.
  if (isLog) h -= in.nearOneBelow ? 4 : in.nearOneAbove ? 5 : 2;
  const i64 sum = (terms >> h) + b;
  return {u64(sum) << (q + (isLog ? 9 : 11)), sticky};
}

// The wide forms take the operand's top 24 bits as the linear operand as they stand.
SCApproximationUnit::PolynomialResult SCApproximationUnit::EvaluateInterval(ApproxFunction function,
                                                                            const SCApproxTables& tables, u32 index,
                                                                            u64 operand) const {
  const SCApproxRecord& record = Record(function);
  const Coefficients c = ReadTables(tables, index);
  const u64 linear = IsWide(function) ? operand : ShiftSticky(operand, record.s1);
  return EvaluatePolynomial({c.c0, c.c1, c.c2, c.c3, linear, ShiftSticky(operand, record.s2),
                             ShiftSticky(operand, record.s3), index, function});
}

// Keeps bits 16 to 39: rounded to nearest even, or with a sticky bit 16 for the rounding to half that follows.
u64 SCApproximationUnit::RoundResult(PolynomialResult result, bool half) {
  u64 r = result.value;
  // Bit 15 is the half bit of the kept range. Everything below it, including what the polynomial
  // reported as lost, decides whether the value is a tie.
  const bool below = (r & LowMask<u64>(15)) || result.sticky;
  if (half) {
    // Rounding here as well would round twice. Bit 16 only records that something was lost, so the
    // later step can tell a true tie from a value just above it.
    if (below || BitOf(r, 15)) r |= u64{1} << 16;
  } else if (BitOf(r, 15) && (below || BitOf(r, 16))) {
    r += u64{1} << 16;
  }
  return r & (LowMask<u64>(24) << 16);
}

namespace {

u32 MantissaOfRounded(u64 r) { return u32(ExtractBits(r, 16, 23)); }

}  // namespace

u32 SCApproximationUnit::ApproxRcp(u32 x, bool half) const {
  const SCApproxRecord& record = Record(ApproxFunction::Rcp);
  const u32 exponent = u32(kF32.Exponent(x)), mantissa = u32(kF32.Fraction(x));
  const bool negative = kF32.Sign(x);
  // A power of two has an exact reciprocal: 2.0 has exponent 128 and gives 126, which is 0.5. Any
  // other mantissa gives a result one binade lower, hence 253 below: 3.0 gives 125, for 1.33 / 4.
  if (mantissa == 0) return u32(kF32.Pack(negative, 254 - exponent, 0));
  const u32 index = (x & record.indexMask) >> record.indexShift;
  const u64 operand = x & LowMask(record.indexShift);
  const PolynomialResult r = EvaluateInterval(ApproxFunction::Rcp, kRcpTables, index, operand);
  return u32(kF32.Pack(negative, 253 - exponent, MantissaOfRounded(RoundResult(r, half))));
}

u32 SCApproximationUnit::ApproxRsq(u32 x, bool half) const {
  const SCApproxRecord& record = Record(ApproxFunction::Rsq);
  const u32 exponent = u32(kF32.Exponent(x)), mantissa = u32(kF32.Fraction(x));
  // An odd exponent field with no fraction is a power of four, whose result is exact. The 2 lifts
  // it a binade: 4.0 has exponent 129, and (382 - 129) >> 1 = 126 is 0.5. For 2.0, (380 - 128) >>
  // 1 is also 126, with the fraction of 1.414.
  const u32 powerOfFour = (exponent & 1) && mantissa == 0 ? 2 : 0;
  const u32 index = (x & record.indexMask) >> record.indexShift;
  const u64 operand = x & LowMask(record.indexShift);
  const PolynomialResult r = EvaluateInterval(ApproxFunction::Rsq, kRsqTables, index, operand);
  const u32 fraction = powerOfFour ? 0 : MantissaOfRounded(RoundResult(r, half));
  return u32(kF32.Pack(kF32.Sign(x), ((380 + powerOfFour - exponent) >> 1) & 0xFF, fraction));
}

u32 SCApproximationUnit::ApproxSqrt(u32 x, bool half) const {
  const SCApproxRecord& record = Record(ApproxFunction::Sqrt);
  const u32 exponent = u32(kF32.Exponent(x));
  const u32 index = (x & record.indexMask) >> record.indexShift;
  const u64 operand = x & LowMask(record.indexShift);
  const PolynomialResult r = EvaluateInterval(ApproxFunction::Sqrt, kSqrtTables, index, operand);
  // The shift halves the unbiased exponent and drops its odd bit, which the index has already
  // taken into account: 4.0 gives (129 + 127) >> 1 = 128, and 2.0 gives 127.
  return u32(kF32.Pack(kF32.Sign(x), (exponent + 127) >> 1, MantissaOfRounded(RoundResult(r, half))));
}

u32 SCApproximationUnit::ApproxLog2(u32 x) const {
  const SCApproxRecord& record = Record(ApproxFunction::Log2);
  const i32 exponent = i32(kF32.Exponent(x));
  const u32 mantissa = u32(kF32.Fraction(x));
  // The logarithm of a power of two is its exponent, exactly.
  if (mantissa == 0) return u32(SCSoftFloat(false).ConvertInt32ToF32(u32(exponent - 127), true));
  const u32 index = (mantissa & record.indexMask) >> record.indexShift;
  const u32 u = mantissa & LowMask(record.indexShift);
  // These are the arguments above 63/64 and below 1, and those from 1 up to 1 + 1/32. Their
  // logarithm is close to zero, so it needs extra leading bits to fill a mantissa.
  const bool nearBelow = exponent == 126 && index == 31 && u != 0;
  const bool nearAbove = exponent == 127 && index == 0;

  constexpr u32 kOperandBits = 18;
  u64 x1 = u, x2 = u, x3 = u;
  u32 z = 0;
  if (nearBelow || nearAbove) {
    const u32 operand = nearBelow ? LowMask(kOperandBits) - u : u;
    // Leading zeros of the 18-bit operand are counted in steps of four. An operand of 5 is below
    // 64, so z = 12.
    z = (operand & 0x3FFFC) == 0   ? 16
        : (operand & 0x3FFC0) == 0 ? 12
        : (operand & 0x3FC00) == 0 ? 8
        : (operand & 0x3C000) == 0 ? 4
                                   : 0;
    x2 = operand;
    const u64 shifted = nearBelow ? (u64{1} << kOperandBits) - u : operand;
    // The linear operand takes the whole factor 2^z and the operand to be squared takes its root,
    // so both terms grow alike: for z = 12 the shifts are 12 and 6. The counter subtracts z again
    // at the end.
    x1 = shifted << z;
    x3 = shifted << (z / 2);
  }
  Coefficients c = ReadTables(kLog2Tables, index);
  if (nearAbove) {
    c = kLog2NearOneAbove[std::min<u32>(ExtractBits(mantissa, 16, 2), 2)];
  } else if (index == 1) {
    c = kLog2IndexOne[ExtractBits(mantissa, 17, 1)];
  } else if (nearBelow) {
    c = kLog2NearOneBelow[ExtractBits(mantissa, 17, 1)];
  }
  Polynomial polynomial{c.c0, c.c1, c.c2, c.c3, x1, x2, x3, index, ApproxFunction::Log2};
  polynomial.nearOneBelow = nearBelow;
  polynomial.nearOneAbove = nearAbove;
  const u64 r = EvaluatePolynomial(polynomial).value;

  const u64 low40 = r & LowMask<u64>(40);
  // The binary point lies below bit 39, so the unbiased exponent goes in from there.
  const u64 integer = u64(i64(exponent - 127)) << 39;
  // Just below 1 the polynomial already yields the magnitude. Other arguments below 1 have a
  // negative integer part and a positive fraction, and the complement turns their sum into a
  // magnitude: 0.75 is -1 + 0.585 and gives 0.415.
  u64 v = nearBelow         ? low40
          : exponent >= 127 ? integer | low40
                            : ~(integer | (r & (LowMask<u64>(30) << 9))) & ~LowMask<u64>(9);
  v &= LowMask<u64>(40) << 8;
  // The loop below waits for a set bit and would never end on zero.
  if (v == 0) return 0;
  // Bit 46 weighs 2^7, so the count starts at 7. Near 1 the three extra bits are taken off, and
  // one more just below 1 for the halved distance.
  i32 counter = 7 - (nearAbove ? 3 : nearBelow ? 4 : 0) - i32(z);
  while (!BitOf(v, 46)) {
    v <<= 1;
    --counter;
  }
  if (exponent < 127 && (nearBelow || nearAbove)) {
    // Raises the magnitude by one last place of the f32 fraction, whose lowest bit is 23. A carry
    // into bit 47 is shifted back and counted in the exponent.
    v += u64{1} << 23;
    if (BitOf(v, 47)) {
      v >>= 1;
      ++counter;
    }
  }
  return u32(kF32.Pack(exponent < 127, u32(counter + 127) & 0xFF, ExtractBits(v, 23, 23)));
}

u32 SCApproximationUnit::ApproxExp2(u32 x, bool half) const {
  const SCApproxRecord& record = Record(ApproxFunction::Exp2);
  const bool negative = kF32.Sign(x);
  const i32 u = i32(kF32.Exponent(x)) - 127;
  const u32 mantissa = u32(kF32.Fraction(x));
  if (!negative && u >= 7) return u32(kF32.Infinity());
  // The second case is an argument below -126, as 64 * (1 + 31/32) = 126; the result would be
  // smaller than the smallest normal f32. Exactly -126 still goes through.
  if (negative && (u >= 7 || (u == 6 && ExtractBits(mantissa, 18, 5) == 31 && ExtractBits(mantissa, 0, 18)))) return 0;
  if (u < -24) return u32(kF32.One());

  constexpr u32 kFractionBits = 29;
  const u64 sig = mantissa | kF32.HiddenBit();
  // The argument becomes fixed point with 29 fraction bits. The 23 bits of the mantissa account
  // for the base shift of 6.
  const u64 fixed = u < 0 ? (-u >= 64 ? 0 : (sig << 6) >> -u) : sig << (u + 6);
  const bool hasFraction = (fixed & LowMask<u64>(kFractionBits)) != 0;
  i64 integer;
  u64 bits;
  if (!negative) {
    integer = i64(fixed >> kFractionBits);
    bits = fixed;
  } else if (hasFraction) {
    // The fraction must not be negative, so the integer part is rounded down: -1.25 becomes -2 and
    // 0.75. The complement supplies that 0.75, short by one unit of 2^-29.
    integer = -i64(fixed >> kFractionBits) - 1;
    bits = ~fixed;
  } else {
    integer = -i64(fixed >> kFractionBits);
    bits = 0;
  }
  const u32 index = u32(ExtractBits(bits, record.indexShift, record.indexBits));
  const u64 operand = ExtractBits(bits, 0, record.indexShift);
  const PolynomialResult r = EvaluateInterval(ApproxFunction::Exp2, kExp2Tables, index, operand);
  const u32 fraction = hasFraction || !negative ? MantissaOfRounded(RoundResult(r, half)) : 0;
  // The integer part becomes the exponent modulo 256: -2 gives 254 + 127 = 381, and its low byte
  // 125 stands for 2^-2.
  return u32(kF32.Pack(false, u32((integer & 0xFF) + 127) & 0xFF, fraction));
}

u32 SCApproximationUnit::ApproxSinCos(u32 x, bool cosine) const {
  const bool negative = kF32.Sign(x);
  const u32 exponentField = u32(kF32.Exponent(x));
  constexpr u32 kWholeTurnsExponent = 135;  // From 256 turns on, every value is a whole turn.
  if (exponentField >= kWholeTurnsExponent) return cosine ? u32(kF32.One()) : 0;
  const i32 u = i32(exponentField) - 127;
  const u64 sig = kF32.Fraction(x) | kF32.HiddenBit();
  constexpr u32 kFraction24 = 0xFFFFFF;
  u32 r = 0, e = 0;
  if (u >= 0) {
    // The argument counts turns, and masking drops the whole ones. r holds 27 fraction bits of a
    // turn: three for the octant and 24 for the place within it.
    r = u32(((sig << (u + 1)) & kFraction24) * 8);
  } else if (u >= -25) {
    const u32 w = u32((sig * 128) >> (-u - 1));
    r = w >> 4;
    // The four bits that r has no room for are kept at the top of a 24-bit extension, to refill
    // small operands when they are scaled up.
    e = (w & 15) << 20;
  }
  const u32 octant = ExtractBits(r, 24, 3);
  u32 f = r & kFraction24;
  // Cosine is even and ignores the argument's sign; it is negative from a quarter to three
  // quarters of a turn. Sine is negative in the second half turn, and the argument's sign reverses
  // that.
  const bool resultNegative = cosine ? (octant >= 2 && octant <= 5) : (BitOf(octant, 2) != negative);
  // Odd octants are mirrored, so f measures the distance from the nearest multiple of a quarter
  // turn. The extension is complemented along with it, being the lower part of the same number.
  if (octant & 1) {
    f = ~f & kFraction24;
    e = ~e & kFraction24;
  }
  const bool falling = cosine ? (octant == 0 || octant == 3 || octant == 4 || octant == 7)
                              : (octant == 1 || octant == 2 || octant == 5 || octant == 6);
  constexpr u32 kFlatTop = 2912;  // Below this distance from the top, the falling half is 1.0.
  if (!falling && f == 0) return 0;
  if (falling && f < kFlatTop) return u32(kF32.Pack(resultNegative, 127, 0));
  // Bit 24 becomes the top bit of the index and selects the half of the tables for the falling
  // curve. For 0.3 turns the sine is in octant 2, uses this half and evaluates the cosine of 18
  // degrees.
  if (falling) f |= 1u << 24;

  const u32 index = ExtractBits(f, 20, 5);
  const u32 v = ExtractBits(f, 0, 20);
  Coefficients c = ReadTables(kSinCosTables, index);
  u32 d = 0;
  // Near zero the whole sum is scaled by 2^d to keep its precision. In interval 1 d is 2, so the
  // constant is multiplied by 4 to match the other terms.
  if (index == 1) {
    c.c0 *= 4;
    d = 2;
  } else if (index == 0) {
    d = !ExtractBits(v, 4, 16)   ? 20
        : !ExtractBits(v, 8, 12) ? 16
        : !ExtractBits(v, 12, 8) ? 12
        : !ExtractBits(v, 16, 4) ? 8
                                 : 4;
  }
  const u64 x3 = (u64{e} >> (20 - d)) | (u64{v} << (d + 4));
  // The linear operand is rounded at the four extension bits, except where bits 4 to 23 are all
  // ones and the carry would run past them.
  const bool roundsUp = BitOf(x3, 3) && ExtractBits(x3, 4, 20) != LowMask(20);
  const u64 x1 = (x3 >> 4) + (roundsUp ? 1 : 0);
  Polynomial polynomial{
      c.c0, c.c1, c.c2, c.c3, x1, d, x3, index, falling ? ApproxFunction::SinFalling : ApproxFunction::SinRising};
  polynomial.normalization = d;
  u32 result = u32(EvaluatePolynomial(polynomial).value >> 12);
  // The leading bit of an unscaled result weighs 0.5, which is exponent 126; subtracting d undoes
  // the scaling.
  i32 counter = 126 - i32(d);
  if (result & LowMask(28)) {
    while (!BitOf(result, 27)) {
      result <<= 1;
      --counter;
    }
  }
  return u32(kF32.Pack(resultNegative, u32(counter) & 0xFF, ExtractBits(result, 4, 23)));
}

u64 SCApproximationUnit::ApproxRcpF64(u64 x) const {
  const SCApproxRecord& record = Record(ApproxFunction::RcpF64);
  const bool negative = kF64.Sign(x);
  u32 exponent = kF64.Exponent(x);
  u64 mantissa = kF64.Fraction(x);
  u32 raised = 0;
  // Denormals are handled only while their reciprocal is finite. One from 2^-1023 up needs one
  // shift and then behaves like exponent 0; one above 2^-1024 needs two, and raised adds the
  // missing binade. Smaller ones and zero give an infinity with the argument's sign.
  if (exponent == 0) {
    if (BitOf(mantissa, 51)) {
      mantissa = (mantissa << 1) & kF64.FractionMask();
    } else if (BitOf(mantissa, 50) && ExtractBits(mantissa, 21, 29)) {
      mantissa = (mantissa << 2) & kF64.FractionMask();
      raised = 1;
    } else {
      return kF64.Zero(negative) | kF64.Infinity();
    }
  }
  const bool powerOfTwo = mantissa == 0;
  // Here both index and operand are zero, as if the argument were a power of two. The true result
  // lies just under the next power of two, so a fraction of ones is used instead.
  const bool justAbove = !powerOfTwo && ExtractBits(mantissa, 23, 29) == 0;
  const bool allOnes = mantissa == kF64.FractionMask();
  constexpr u32 kWideShift = 29;
  const u32 index = u32((mantissa >> (record.indexShift + kWideShift)) & LowMask(record.indexBits));
  const u64 operand = ExtractBits(mantissa, 23, 24);
  const u64 r = EvaluateInterval(ApproxFunction::RcpF64, kRcpTables, index, operand).value;
  u32 resultExponent;
  u64 fraction;
  constexpr u64 kLargestWithNormalReciprocal = 0x7FD0000000000000;
  constexpr u64 kJustBelowOne = 0x000FFFFFFFFFFFFF;
  if (kF64.Magnitude(x) <= kLargestWithNormalReciprocal) {
    resultExponent = (powerOfTwo ? 2046 : 2045) - exponent + raised;
    fraction = powerOfTwo ? 0 : justAbove ? kJustBelowOne : WideMantissaOf(r);
  } else {
    resultExponent = 0;
    // The result is denormal, so the hidden bit must be written into the fraction. At exponent
    // 2046 it stands at bit 50, and one place higher otherwise, which is why r is cut at 21 or at
    // 20. A power of two at 2046 gives exactly 2^-1023, bit 51 alone.
    if (exponent == 2046) {
      fraction = powerOfTwo  ? u64{0x80000} << 32
                 : justAbove ? u64{0x7FFFF} << 32 | 0xFFFFFFFF
                             : (0x40000 | ExtractBits(r, 21, 18)) << 32 | u32(r << 11);
    } else {
      fraction = justAbove ? kJustBelowOne : (0x80000 | ExtractBits(r, 20, 19)) << 32 | u32(r << 12);
    }
  }
  if (allOnes) fraction = (fraction & ~u64{0xFFFFFFFF}) | 1;
  return WideResult(negative, resultExponent, fraction);
}

u64 SCApproximationUnit::ApproxRsqF64(u64 x) const {
  const WideArgument argument = NormalizeF64(x);
  const bool isDenormal = argument.exponent == 0;
  // A denormal's effective exponent is 1 - normalization, which is odd when the count is even. The
  // same substitution turns 3068 - exponent into 3067 + normalization below.
  const bool oddExponent = isDenormal ? argument.normalization % 2 == 0 : (argument.exponent & 1);
  const u32 powerOfFour = oddExponent && argument.mantissa == 0 ? 2 : 0;
  const bool justAbove = oddExponent && argument.mantissa && ExtractBits(argument.mantissa, 23, 29) == 0;
  const u32 index = u32(oddExponent) << 5 | u32(ExtractBits(argument.mantissa, 47, 5));
  const u64 operand = ExtractBits(argument.mantissa, 23, 24);
  const u64 r = EvaluateInterval(ApproxFunction::RsqF64, kRsqTables, index, operand).value;
  // For 4.0 the exponent is 1025, and (3068 + 2 - 1025) >> 1 = 1022 gives 0.5.
  const i32 biased = isDenormal ? (3067 + i32(powerOfFour) + i32(argument.normalization)) >> 1
                                : (3068 + i32(powerOfFour) - i32(argument.exponent)) >> 1;
  const u64 fraction = justAbove ? 0x000FFFFFFFFFFFFF : WideMantissaOf(r);
  return WideResult(argument.negative, u32(biased) & 0x7FF, fraction);
}

u64 SCApproximationUnit::ApproxSqrtF64(u64 x) const {
  const WideArgument argument = NormalizeF64(x);
  const bool isDenormal = argument.exponent == 0;
  const bool oddExponent = isDenormal ? argument.normalization % 2 == 0 : (argument.exponent & 1);
  const u32 index = u32(oddExponent) << 4 | u32(ExtractBits(argument.mantissa, 48, 4));
  const u64 operand = ExtractBits(argument.mantissa, 24, 24);
  const u64 r = EvaluateInterval(ApproxFunction::SqrtF64, kSqrtTables, index, operand).value;
  // With 1 - normalization as the exponent, exponent + 1023 becomes 1024 - normalization. For 4.0,
  // (1025 + 1023) >> 1 = 1024 gives 2.0.
  const u32 biased = isDenormal ? (1024 - argument.normalization) >> 1 : (argument.exponent + 1023) >> 1;
  return WideResult(argument.negative, biased, WideMantissaOf(r));
}

u32 SCApproximationUnit::Evaluate(ApproxKind kind, bool half, u32 argument) const {
  // The half flag reaches only the functions that end in RoundResult; the logarithm, sine and
  // cosine give the same f32 either way. The f64 kinds fall to the default here and belong to
  // EvaluateF64.
  switch (kind) {
    case ApproxKind::Log2: return ApproxLog2(argument);
    case ApproxKind::Exp2: return ApproxExp2(argument, half);
    case ApproxKind::Rcp: return ApproxRcp(argument, half);
    case ApproxKind::Rsq: return ApproxRsq(argument, half);
    case ApproxKind::Sin: return ApproxSinCos(argument, false);
    case ApproxKind::Cos: return ApproxSinCos(argument, true);
    case ApproxKind::Sqrt: return ApproxSqrt(argument, half);
    default: return 0;
  }
}

u64 SCApproximationUnit::EvaluateF64(ApproxKind kind, u64 argument) const {
  switch (kind) {
    case ApproxKind::RcpF64: return ApproxRcpF64(argument);
    case ApproxKind::RsqF64: return ApproxRsqF64(argument);
    case ApproxKind::SqrtF64: return ApproxSqrtF64(argument);
    default: return 0;
  }
}

}  // namespace qor::sc
