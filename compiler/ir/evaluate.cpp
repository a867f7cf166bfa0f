// Constant folding of the middle-IR opcodes. It must not change what a shader computes, so it declines wherever the
// hardware might differ from the host.
#include "compiler/ir/evaluate.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "compiler/ir/condition.h"
#include "compiler/ir/opcode_info.h"

namespace qor::sc {
namespace {

using enum IrOp;
using Folded = std::optional<u32>;

constexpr u32 kAllOnes = UINT32_MAX;
constexpr float kPi = std::numbers::pi_v<float>;

// A denormal, an infinity or a NaN.
bool IsSpecial(float value) { return !std::isnormal(value) && value != 0; }

// Folds each NaN to one bit pattern, whatever sign or payload the host's arithmetic gave it.
u32 FloatResult(float value) { return std::isnan(value) ? kFoldedNaN : FloatBits(value); }

// A zero factor wins over an infinity or a NaN, where IEEE arithmetic would give NaN. The result
// is +0.0 even if the other factor is negative.
float LegacyProduct(float a, float b) { return a == 0 || b == 0 ? 0.0f : a * b; }

// Truncates and saturates. NaN gives 0.
template <typename Integer>
u32 ToInteger(double value) {
  using Limits = std::numeric_limits<Integer>;
  // The clamp comes before the cast because casting an out-of-range value is undefined. It works
  // in double, which holds both limits of a 32-bit integer exactly, as float could not. For i32,
  // 3e9 becomes 2147483647; for u32, -1 becomes 0.
  return std::isnan(value) ? 0 : u32(Integer(std::clamp<double>(value, Limits::min(), Limits::max())));
}

// Of the two zeros, the negative one is the smaller. These return `b` if either is a NaN.
float LegacyMax(float a, float b) { return (a == 0 && b == 0 ? std::signbit(b) : a >= b) ? a : b; }
float LegacyMin(float a, float b) { return (a == 0 && b == 0 ? std::signbit(a) : b > a) ? a : b; }

float ToRadians(float angle, AngleUnit unit) { return unit == AngleUnit::Turns ? angle * (2 * kPi) : angle; }

float Sine(float angle, AngleUnit unit) {
  const float x = ToRadians(angle, unit);
  // kPi is only the float nearest to pi, so std::sin would give a tiny nonzero value here. Half a
  // turn becomes 0.5 * (2 * kPi), which is exactly kPi, so the comparison hits; a quarter turn
  // hits the next one in the same way.
  if (std::abs(x) == kPi) return 0;
  return std::abs(x) == kPi / 2 ? std::copysign(1.0f, x) : std::sin(x);
}

float Cosine(float angle, AngleUnit unit) {
  // Cosine is even, so dropping the sign lets one comparison cover both half turns and both
  // quarter turns.
  const float x = std::abs(ToRadians(angle, unit));
  return x == kPi ? -1 : x == kPi / 2 ? 0 : std::cos(x);
}

Folded EvaluateTranscendental(IrOp op, float a, AngleUnit angles) {
  const bool isNaN = std::isnan(a);
  // The result is computed before the domain is checked, and is dropped if the input lies outside
  // it. A NaN input folds whatever the domain.
  const auto foldIf = [isNaN](bool inDomain, float result) -> Folded {
    if (isNaN) return kFoldedNaN;
    return inDomain ? Folded(FloatResult(result)) : std::nullopt;
  };
  switch (op) {
    case Exp2: return foldIf(true, std::exp2(a));
    case Log2Clamp:
    case Log2: return foldIf(a > 0, std::log2(a));
    case RcpClamp:
    // Zero is left to run time for these two, while Rcp below folds it to an infinity of the same
    // sign.
    case RcpLegacy: return foldIf(a != 0, 1 / a);
    case Rcp: return foldIf(true, 1 / a);
    case RsqClamp:
    case RsqLegacy:
    case Rsq: return foldIf(a > 0, 1 / std::sqrt(a));
    // Tests the sign bit rather than a < 0, so that -0.0 is declined too.
    case Sqrt: return foldIf(!std::signbit(a), std::sqrt(a));
    case Sin: return foldIf(true, Sine(a, angles));
    case Cos: return foldIf(true, Cosine(a, angles));
    default: return std::nullopt;
  }
}

// With two roundings, like the hardware's, which however flushes denormals.
Folded EvaluateMad(float a, float b, float c) {
  const float product = a * b;
  const float sum = product + c;
  // The intermediate product is checked as well as the inputs and the sum: two ordinary factors
  // such as 1e-30 and 1e-10 already give a denormal, which a larger addend would hide in the sum.
  if (IsSpecial(a) || IsSpecial(b) || IsSpecial(c) || IsSpecial(product) || IsSpecial(sum)) return std::nullopt;
  return FloatBits(sum);
}

// A tiny negative number must not round up to one.
float Fraction(float a) { return std::min(a - std::floor(a), std::nextafter(1.0f, 0.0f)); }

Folded EvaluateFloat(IrOp op, float a, float b, float c, AngleUnit angles) {
  switch (op) {
    case FAdd:
    case FAdd50: return FloatResult(a + b);
    case FMulLegacy: return FloatResult(LegacyProduct(a, b));
    case FMul:
    case FMul52: return FloatResult(a * b);
    case FMadLegacy: return FloatBits(LegacyProduct(a, b) + c);
    case FMad: return EvaluateMad(a, b, c);
    case Floor: return FloatBits(std::floor(a));
    case Fract: return FloatBits(Fraction(a));
    case Trunc: return FloatBits(std::trunc(a));
    case FMaxLegacy: return FloatBits(LegacyMax(a, b));
    case FMinLegacy: return FloatBits(LegacyMin(a, b));
    // LegacyMax returns b if either is a NaN, which is right when only a is one. The extra test
    // covers the opposite case, so a NaN results only from two NaNs.
    case FMax: return FloatBits(std::isnan(b) && !std::isnan(a) ? a : LegacyMax(a, b));
    case FMin: return FloatBits(std::isnan(b) && !std::isnan(a) ? a : LegacyMin(a, b));
    // Unlike the != operator, islessgreater is false if either operand is a NaN.
    case FSetNe:
    case FMaskNe: return MakeCompareResult(op, std::islessgreater(a, b));
    // Compares the bits, so unlike FEq it tells the two zeros apart.
    case FMaskEq: return MakeCompareResult(op, !std::isnan(a) && FloatBits(a) == FloatBits(b));
    case FMaskGt: return MakeCompareResult(op, a > b);
    case FMaskGe: return MakeCompareResult(op, a >= b);
    case FToI: return ToInteger<i32>(a);
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    case FToIRound: return ToInteger<i32>(std::floor(a + 0.5f));
    case FToIFloor: return ToInteger<i32>(std::floor(a));
    case FToU: return ToInteger<u32>(a);
    default: return EvaluateTranscendental(op, a, angles);
  }
}

// The word whose byte i is byteAt(i).
template <typename Function>
u32 FromBytes(Function byteAt) {
  // Each byteAt(i) must lie in 0 to 255, or it would spill into the bytes above.
  return byteAt(0) | byteAt(1) << 8 | byteAt(2) << 16 | byteAt(3) << 24;
}

u32 SumOfAbsoluteDifferences(u32 a, u32 b) {
  u32 sum = 0;
  // The conversion to i32 makes the difference signed before its absolute value is taken: bytes 3
  // and 5 give -2, then 2.
  for (u32 i = 0; i < 4; ++i) sum += u32(std::abs(i32(ByteOf(a, i) - ByteOf(b, i))));
  return sum;
}

// Selectors below 8 take a byte, the next four spread the sign of a 16-bit half, and one gives all ones.
u32 PermutedByte(u64 bytes, u32 selector) {
  constexpr u32 kFirstSign = 8, kZeros = 12, kOnes = 13;
  if (selector < kFirstSign) return ByteOf(bytes, selector);
  // Selector 8 looks at the top bit of byte 1, 9 at that of byte 3, 10 at byte 5 and 11 at byte 7.
  if (selector < kZeros) return Bit<7>(ByteOf(bytes, 2 * (selector - kFirstSign) + 1)) ? 0xFF : 0;
  return selector == kOnes ? 0xFF : 0;
}

template <typename Integer>
u32 ExtractField(Integer value, u32 offset, u32 width) {
  // Without this exit, a zero width would reach a shift by 32 below, which is undefined.
  if (width == 0) return 0;
  if (offset + width >= 32) return u32(value >> offset);
  // Moves the field to the top of the word and back down, where the type of Integer decides
  // between copies of the sign and zeros. With offset 4 and width 4, 0xF0 becomes 0xF0000000, then
  // -1 for i32 or 15 for u32.
  return u32(Integer(u32(value) << (32 - offset - width)) >> (32 - width));
}

u32 LeadingZeros(u32 value) { return value == 0 ? kAllOnes : u32(std::countl_zero(value)); }

u32 Reversed(u32 value) {
  u32 result = 0;
  for (const u32 bit : SetBits(value)) result |= 1u << (31 - bit);
  return result;
}

Folded EvaluateInteger(IrOp op, u32 a, u32 b, u32 c) {
  const u64 unsignedProduct24 = u64{Bits<0, 24>(a)} * Bits<0, 24>(b);
  // Bit 23 is the sign, so 0xFFFFFF counts as -1. The product is formed in 64 bits because
  // IMulHi24 needs its upper half.
  const u64 signedProduct24 = u64(i64{SignExtend(a, 24)} * SignExtend(b, 24));
  switch (op) {
    case Mov: return a;
    case IAdd: return a + b;
    case ISub: return a - b;
    // ~a is the most that can be added to a without overflow. For a = 0xFFFFFFFF it is 0, so b = 1
    // carries.
    case AddCarry: return ~a < b;
    case SubBorrow: return b > a;
    case IMul:
    case UMul: return a * b;
    case IMulHi: return High32(u64(i64{i32(a)} * i32(b)));
    case UMulHi: return High32(u64{a} * b);
    case IMad: return a * b + c;
    case UMul24: return Low32(unsignedProduct24);
    case UMulHi24: return High32(unsignedProduct24);
    case UMad24: return Low32(unsignedProduct24) + c;
    case IMul24: return Low32(signedProduct24);
    case IMulHi24: return High32(signedProduct24);
    case IMad24: return Low32(signedProduct24) + c;
    case UDiv439:
    // Division by zero has a defined result here, all ones, and the test also keeps the host from
    // dividing by zero.
    case UDivByConstant: return b == 0 ? kAllOnes : a / b;
    case UMod441:
    case UModByConstant: return b == 0 ? kAllOnes : a % b;
    case And: return a & b;
    case Or: return a | b;
    case Xor: return a ^ b;
    case Not: return ~a;
    case IShr: return u32(i32(a) >> b % 32);
    case UShr:
    case UShr440: return a >> b % 32;
    case Shl: return a << b % 32;
    case IMax: return u32(std::max(i32(a), i32(b)));
    case IMin: return u32(std::min(i32(a), i32(b)));
    case UMax: return std::max(a, b);
    case UMin: return std::min(a, b);
    case CountBits: return u32(std::popcount(a));
    // Inverting a negative value makes the search find the first bit that differs from the sign.
    // Both 0 and -1 have none and give all ones.
    case FirstBitHighSigned: return LeadingZeros(i32(a) < 0 ? ~a : a);
    case FirstBitHigh: return LeadingZeros(a);
    case FirstBitLow: return a == 0 ? kAllOnes : u32(std::countr_zero(a));
    case IBitExtract: return ExtractField(i32(a), b % 32, c % 32);
    case UBitExtract: return ExtractField(a, b % 32, c % 32);
    case ReverseBits: return Reversed(a);
    case BitSelect: return (a & b) | (~a & c);
    case BitMask: return LowMask(a % 32) << b % 32;
    // Larger byte counts are left to run time.
    case AlignByte: return c < 4 ? Folded(Low32(Make64(b, a) >> 8 * c)) : std::nullopt;
    case AlignBit: return c < 32 && c % 8 == 0 ? Folded(High32(Make64(b, a) << c)) : std::nullopt;
    // The low bit of each byte of c makes the average round up: 3 and 4 give 3 without it and 4
    // with it.
    case LerpU8: return FromBytes([&](u32 i) { return (ByteOf(a, i) + ByteOf(b, i) + ByteOf(c, i) % 2) / 2; });
    case SadU8: return SumOfAbsoluteDifferences(a, b) + c;
    case SadHiU8: return (SumOfAbsoluteDifferences(a, b) << 16) + c;
    case BytePermute: return FromBytes([&](u32 i) { return PermutedByte(Make64(b, a), ByteOf(c, i)); });
    case IToF: return FloatBits(float(i32(a)));
    case UToF: return FloatBits(float(a));
    case Byte0ToF:
    case Byte1ToF:
    case Byte2ToF:
    // Relies on the four opcodes being consecutive, in byte order.
    case Byte3ToF: return FloatBits(float(ByteOf(a, ToUnderlying(op) - ToUnderlying(Byte0ToF))));
    default: return std::nullopt;
  }
}

}  // namespace

Folded Evaluate(IrOp op, u32 a, u32 b, u32 c, AngleUnit angles) {
  // Tests whether there is a result, not its value, so a folded 0 is returned as well.
  if (const Folded result = EvaluateInteger(op, a, b, c)) return result;
  if (const Folded result = EvaluateFloat(op, FloatFromBits(a), FloatFromBits(b), FloatFromBits(c), angles))
    return result;

  const Condition condition = GetCompareCondition(op);
  // Opcodes that kill also carry a condition, but have no result to fold.
  if (condition == Condition::None || InfoOf(op).Has(OpTrait::Kill)) return std::nullopt;
  // A select compares its first source with zero and picks one of the other two, so it never
  // reaches MakeCompareResult.
  if (InfoOf(op).Has(OpTrait::ChannelSelect)) return EvaluateCompare(condition, a, 0) ? b : c;
  return MakeCompareResult(op, EvaluateCompare(condition, a, b));
}

Folded EvaluateDot(IrOp op, const ConstantVector& a, const ConstantVector& b, const ConstantVector& c) {
  const bool hasAddend = op == Dot2Add || op == Dot2AddLegacy;
  const bool isLegacy = op == Dot2AddLegacy || op == Dot3Legacy || op == Dot4Legacy;
  if (!hasAddend && !isLegacy && op != Dot4) return std::nullopt;

  const ChannelSet terms = hasAddend ? kChannelsXY : op == Dot3Legacy ? kChannelsXYZ : kAllChannels;
  // Only the channels that enter the sum must be known. The addend is read from z of its source.
  if (!(a.known & b.known).HasAll(terms) || (hasAddend && !c.known.Has(kZ))) return std::nullopt;

  // Negative zero is the neutral start: adding it to any term leaves the term as it is, whereas
  // +0.0 would turn a sum of negative zeros positive.
  float sum = -0.0f;
  for (const u32 channel : terms) {
    const float x = FloatFromBits(a.values[channel]), y = FloatFromBits(b.values[channel]);
    sum += isLegacy ? LegacyProduct(x, y) : x * y;
  }
  return FloatBits(hasAddend ? sum + FloatFromBits(c.values[kZ]) : sum);
}

double FlushDoubleDenormal(double x, bool keepDenormals) {
  return !keepDenormals && std::fpclassify(x) == FP_SUBNORMAL ? 0.0 : x;
}

std::optional<u64> EvaluateDouble(IrOp op, u64 aBits, u64 bBits, bool keepDenormals) {
  const auto flush = [keepDenormals](double x) { return FlushDoubleDenormal(x, keepDenormals); };
  const auto result = [&](double x) { return std::optional(std::bit_cast<u64>(flush(x))); };
  // Sources are flushed before the operation and results after it, so a denormal can neither enter
  // nor leave the arithmetic.
  const double a = flush(std::bit_cast<double>(aBits)), b = flush(std::bit_cast<double>(bBits));
  const float single = FloatFromBits(Low32(aBits));
  switch (op) {
    // Returns the raw bits, since a move must not flush a denormal.
    case DMov: return aBits;
    case DAdd: return result(a + b);
    case DMul: return result(a * b);
    // A NaN loses to a number from either side: a NaN in a selects b, and one in b makes a <= b
    // false, which selects a.
    case DMax: return result(!std::isnan(a) && !(a <= b) ? a : b);
    case DMin: return result(!std::isnan(a) && !(b <= a) ? a : b);
    // The test sees the flushed value, so a negative denormal folds as zero unless denormals are
    // kept.
    case DSqrt: return a < 0 ? std::nullopt : result(std::sqrt(a));
    case FToD: return IsSpecial(single) ? std::nullopt : result(single);
    case DToF: return FloatBits(float(a));
    case DToI: return ToInteger<i32>(a);
    case DToU: return ToInteger<u32>(a);
    default: return std::nullopt;
  }
}

std::optional<u32> MakeCompareResult(IrOp op, bool outcome) {
  const SCOpcodeInfo& info = InfoOf(op);
  if (!info.Has(OpTrait::CompareToSet) && !info.Has(OpTrait::CompareToMask)) return std::nullopt;
  if (!outcome) return 0;
  // Relies on the opcodes from FSetEq to FSetNe being consecutive: these write 1.0 for true, the
  // other compares all ones. False is 0 for both kinds.
  return op >= FSetEq && op <= FSetNe ? FloatBits(1.0f) : kAllOnes;
}

}  // namespace qor::sc
