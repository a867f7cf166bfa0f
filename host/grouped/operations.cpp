/*
 * Evaluates one operation for one lane on raw register bits. Apply does the moves, integer and bit
 * operations itself and hands what it does not list to ApplyFloat, with operands turned into
 * floats and denormals flushed. Reductions go through DotTerm for each slot and then DotSum, cube
 * words through CubeChannel, and 64-bit pairs through ApplyWide, whose callers first ask
 * WideReadsOf how to put the halves together. No function keeps state between calls, so only the
 * order of the DotSum calls can change a result.
 */
#include "host/grouped/operations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "common/bits.h"
#include "common/one_of.h"
#include "host/gpu/small_float.h"

namespace qor::grouped::exec {
namespace {

using enum Meaning;

// Built from the list that also makes the enum, so both keep the same order. Nop is outside that
// list and has no entry, which means no lookup by opcode can return it.
constexpr std::array kMeanings = {
#define QOR_GROUPED_OP(name, middle, sources) MeaningInfo{Meaning::name, middle, sources},
#include "host/grouped/operations.def"
#undef QOR_GROUPED_OP
};

constexpr u32 kTrueMask = 0xFFFFFFFF, kAllOnes = 0xFFFFFFFF;
constexpr float kOne = 1.0f;

// An exponent field of zero marks both zeros and denormals, so one test catches them and keeping
// the sign bit alone turns either into a zero.
constexpr u32 kFloatExponent = 0x7F800000, kFloatSign = 0x80000000;

// The ALU reads a denormal as zero and writes one as zero of the same sign.
u32 FlushDenormal(u32 bits) { return bits & kFloatExponent ? bits : bits & kFloatSign; }
float In(u32 bits) { return FloatFromBits(FlushDenormal(bits)); }
u32 Out(float value) { return FlushDenormal(FloatBits(value)); }

// Doubles too: a denormal reads as zero and is written as zero of the same sign.
double WideIn(u64 bits) {
  constexpr u64 kExponent = 0x7FF0000000000000, kSign = 0x8000000000000000;
  return std::bit_cast<double>(bits & kExponent ? bits : bits & kSign);
}
// Flushing is the same in both directions, so the result goes through WideIn and its bits are
// taken back.
u64 WideOut(double value) { return std::bit_cast<u64>(WideIn(std::bit_cast<u64>(value))); }

// The place of the highest set bit, counted from bit 31 down; none has all ones.
u32 FirstFromTop(u32 value) { return value == 0 ? kAllOnes : u32(std::countl_zero(value)); }

// Takes bits from the lowest up and pushes each in at the bottom, so bit 0 is moved up 31 times: 1
// becomes 0x80000000.
u32 BitsReversed(u32 value) {
  u32 reversed = 0;
  for (u32 bit = 0; bit < 32; ++bit) reversed = reversed << 1 | (value >> bit & 1);
  return reversed;
}

// A zero operand wins even over an infinity or a NaN, where a plain product would be NaN, and the
// zero is positive whatever the signs.
float LegacyProduct(float a, float b) { return a == 0 || b == 0 ? 0.0f : a * b; }

// Of the two zeros the negative one is the smaller; a NaN gives the other operand.
float Max(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  // The two zeros compare equal, so the sign bit decides: a is taken only if b is the negative
  // zero.
  return (a == 0 && b == 0 ? std::signbit(b) : a >= b) ? a : b;
}
float Min(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return (a == 0 && b == 0 ? std::signbit(a) : b > a) ? a : b;
}

// Truncates and saturates; a NaN gives 0.
template <typename Integer>
u32 ToInteger(double value) {
  using Limits = std::numeric_limits<Integer>;
  // The clamp has to come before the cast, as converting an out-of-range value is undefined in
  // C++. It works in double because a float cannot hold the largest i32 or u32 exactly. As i32,
  // 3e9 gives 0x7FFFFFFF; as u32, -3.7 gives 0.
  return std::isnan(value) ? 0 : u32(Integer(std::clamp<double>(value, Limits::min(), Limits::max())));
}

// The `width` bits of `value` from bit `offset`, both taken modulo 32; a field that reaches the top bit is the value
// shifted down, and the signed form extends the field's top bit.
template <typename Integer>
u32 Field(u32 value, u32 offset, u32 width) {
  offset %= 32;
  width %= 32;
  // Without this return the last line would shift by 32, which is undefined. A width of 32 also
  // ends here, as 0.
  if (width == 0) return 0;
  if (offset + width >= 32) return u32(Integer(value) >> offset);
  // Moves the field to the top, then back down so that the right shift fills with zeros or the
  // sign. For 0xF0 with offset 4 and width 4 the shifts are 24 and 28: unsigned gives 0xF, signed
  // 0xFFFFFFFF.
  return u32(Integer(value << (32 - offset - width)) >> (32 - width));
}

SlotResult Set(bool outcome) { return {outcome ? FloatBits(kOne) : 0, outcome}; }
SlotResult Mask(bool outcome) { return {outcome ? kTrueMask : 0, outcome}; }

SlotResult ApplyFloat(Meaning meaning, float a, float b, float c, AngleUnit angles) {
  const float radians = angles == AngleUnit::Turns ? a * 2 * std::numbers::pi_v<float> : a;
  switch (meaning) {
    case FAdd:
    case FAdd50: return {Out(a + b)};
    case FMulLegacy: return {Out(LegacyProduct(a, b))};
    case FMadLegacy: return {Out(In(Out(LegacyProduct(a, b))) + c)};
    case FMul:
    case FMul52: return {Out(a * b)};
    // The trip through Out and In rounds and flushes the product before the addition. Fma rounds
    // once, at the end, so the two can differ.
    case FMad: return {Out(In(Out(a * b)) + c)};
    case Floor: return {Out(std::floor(a))};
    // For a tiny negative input such as -1e-10 the difference rounds to 1, so it is capped at the
    // largest float below 1.
    case Fract: return {Out(std::min(a - std::floor(a), std::nextafter(kOne, 0.0f)))};
    case Trunc: return {Out(std::trunc(a))};
    case FMaxLegacy:
    case FMax: return {Out(Max(a, b))};
    case FMinLegacy:
    case FMin: return {Out(Min(a, b))};
    // The chosen operand needs no Out, since Apply already flushed it. A NaN condition fails the
    // test and takes c.
    case FSelectEq: return {FloatBits(a == 0 ? b : c)};
    case FSelectGe: return {FloatBits(a >= 0 ? b : c)};
    case FSelectGt: return {FloatBits(a > 0 ? b : c)};
    // With a NaN operand only the not-equal compares hold; this goes for the mask and kill forms
    // too.
    case FSetEq:
    case PredSetFEq: return Set(a == b);
    case FSetGt:
    case PredSetFGt: return Set(a > b);
    case FSetGe:
    case PredSetFGe: return Set(a >= b);
    case FSetNe:
    case PredSetFNe: return Set(a != b);
    case FEq: return Mask(a == b);
    case FGt: return Mask(a > b);
    case FGe: return Mask(a >= b);
    case FNe: return Mask(a != b);
    case FKillEq: return Set(a == b);
    case FKillGt: return Set(a > b);
    case FKillGe: return Set(a >= b);
    case FKillNe: return Set(a != b);
    case Fma: return {Out(std::fma(a, b, c))};
    case FDiv: return {Out(a / b)};
    case Ceil: return {Out(std::ceil(a))};
    // Follows the host's rounding mode; in the default one 2.5 gives 2.
    case RoundEven: return {Out(std::nearbyint(a))};
    case Exp2: return {Out(std::exp2(a))};
    case Log2: return {Out(std::log2(a))};
    case Log2Clamp: return {Out(a == 0 ? -std::numeric_limits<float>::max() : std::log2(a))};
    case Rcp: return {Out(1 / a)};
    case Rsq: return {Out(1 / std::sqrt(a))};
    case Sqrt: return {Out(std::sqrt(a))};
    case Sin: return {Out(std::sin(radians))};
    case Cos: return {Out(std::cos(radians))};
    case FToI: return {ToInteger<i32>(a)};
    // Halves go up, unlike RoundEven: 2.5 gives 3 and -2.5 gives -2.
    case FToIRound: return {ToInteger<i32>(std::floor(a + 0.5f))};
    case FToIFloor: return {ToInteger<i32>(std::floor(a))};
    case FToU: return {ToInteger<u32>(a)};
    case FToHTowardZero: return {gpu::ToHalf(a, gpu::Rounding::TowardZero)};
    // A meaning that neither switch lists gives 0 and a clear condition, not an error. Cube and
    // the 64-bit meanings would end here if passed to Apply.
    default: return {};
  }
}

}  // namespace

std::optional<MeaningInfo> MeaningOfMiddleOpcode(u32 middleOpcode) {
  const auto* const found = std::find_if(kMeanings.begin(), kMeanings.end(),
                                         [&](const MeaningInfo& info) { return info.middleOpcode == middleOpcode; });
  if (found == kMeanings.end()) return std::nullopt;
  return *found;
}

bool IsFourSlot(Meaning meaning) { return IsOneOf(meaning, Dot4Legacy, Dot4, DotPairsLegacy, DotPairs); }

bool IsKill(Meaning meaning) {
  return IsOneOf(meaning, FKillEq, FKillGt, FKillGe, FKillNe, IKillGt, IKillGe, UKillGt, UKillGe, KillZero,
                 KillNonZero);
}

// For these the runner replaces Apply's value with the lane's index register 0 as it stood before
// the group, so a load in the same group comes too late.
bool CopiesAddressRegister(Meaning meaning) { return IsOneOf(meaning, LoadIndex0, LoadIndex1); }

std::optional<u32> IndexRegisterLoadedBy(Meaning meaning) {
  switch (meaning) {
    case LoadIndexFifth:
    case LoadIndex:
    case LoadIndex0: return 0;
    case LoadIndex1: return 1;
    default: return std::nullopt;
  }
}

u32 DotTerm(Meaning meaning, u32 a, u32 b) {
  const bool legacy = meaning == Dot4Legacy || meaning == DotPairsLegacy;
  return Out(legacy ? LegacyProduct(In(a), In(b)) : In(a) * In(b));
}

// The major axis is the longest, z before y before x where they tie.
//
//   face   +x   -x   +y   -y   +z   -z
//   s      -z   +z   +x   +x   +x   -x
//   t      -y   -y   +z   -z   -y   -y
u32 CubeChannel(const std::array<u32, 3>& direction, u32 channel) {
  const float x = In(direction[0]), y = In(direction[1]), z = In(direction[2]);
  std::array<float, 4> cube{};
  if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) {
    // The channels are t, s, twice the signed major axis, and the face. Direction (1, 2, -4) gives
    // -2, -1, -8 and 5. A zero direction ties everywhere and takes face 4.
    cube = {-y, z < 0 ? -x : x, 2 * z, z < 0 ? 5.0f : 4.0f};
  } else if (std::abs(y) >= std::abs(x)) {
    cube = {y < 0 ? -z : z, x, 2 * y, y < 0 ? 3.0f : 2.0f};
  } else {
    cube = {-y, x < 0 ? z : -z, 2 * x, x < 0 ? 1.0f : 0.0f};
  }
  return Out(cube[channel]);
}

// Each step rounds and flushes, so order matters: 1e8 + 1 - 1e8 gives 0, but 1e8 - 1e8 + 1 gives
// 1.
u32 DotSum(u32 sum, u32 term) { return Out(In(sum) + In(term)); }

// Having a case here is what makes a meaning a channel pair. A 64-bit operation without one would
// be sent to Apply instead of ApplyWide.
std::optional<WideReads> WideReadsOf(Meaning meaning) {
  switch (meaning) {
    case FToD: return WideReads::Single;
    case IToD:
    case UToD: return WideReads::EachWord;
    case DMov: return WideReads::LowFirst;
    case DAdd:
    case DDiv:
    case DMax:
    case DMin:
    case DToF:
    case DToI:
    case DToU:
    case DEq:
    case DNe:
    case DGt:
    case DGe: return WideReads::HighFirst;
    case DMul: return WideReads::FourSlots;
    default: return std::nullopt;
  }
}

bool IsChannelPair(Meaning meaning) { return WideReadsOf(meaning).has_value(); }

bool HasNarrowResult(Meaning meaning) { return IsOneOf(meaning, DToF, DToI, DToU, DEq, DNe, DGt, DGe); }

// A NaN gives the other operand, and of two equal values (zeros of either sign among them) the second is taken.
double WideMax(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}
// Differs from Min on zeros: for -0 and +0 this gives +0, while Min gives -0.
double WideMin(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}

u64 ApplyWide(Meaning meaning, u64 a, u64 b) {
  const auto mask = [](bool outcome) { return u64{outcome ? kTrueMask : 0}; };
  switch (meaning) {
    // The float is flushed before it widens, so a float denormal becomes zero although a double
    // could hold it as a normal number.
    case FToD: return WideOut(double(In(u32(a))));
    case IToD: return WideOut(double(i32(a)));
    case UToD: return WideOut(double(u32(a)));
    // Copies the bits unflushed, so any 64-bit pattern survives.
    case DMov: return a;
    case DAdd: return WideOut(WideIn(a) + WideIn(b));
    case DMul: return WideOut(WideIn(a) * WideIn(b));
    case DDiv: return WideOut(WideIn(a) / WideIn(b));
    case DMax: return WideOut(WideMax(WideIn(a), WideIn(b)));
    case DMin: return WideOut(WideMin(WideIn(a), WideIn(b)));
    case DToF: return Out(float(WideIn(a)));
    case DToI: return ToInteger<i32>(WideIn(a));
    case DToU: return ToInteger<u32>(WideIn(a));
    case DEq: return mask(WideIn(a) == WideIn(b));
    case DNe: return mask(WideIn(a) != WideIn(b));
    case DGt: return mask(WideIn(a) > WideIn(b));
    case DGe: return mask(WideIn(a) >= WideIn(b));
    default: throw std::logic_error("not the meaning of a channel pair");
  }
}

AngleUnit AngleUnitOf(u32 generation) {
  constexpr u32 kFirstGenerationInTurns = 5;
  return generation < kFirstGenerationInTurns ? AngleUnit::Radians : AngleUnit::Turns;
}

SlotResult Apply(Meaning meaning, u32 a, u32 b, u32 c, AngleUnit angles) {
  switch (meaning) {
    case Mov:
    case ColourPass:
    case LoadIndexFifth:
    case LoadIndex:
    case LoadIndex0:
    // The bits pass through untouched, so integers and denormals survive a move.
    case LoadIndex1: return {a};
    case And: return {a & b};
    case Or: return {a | b};
    case Xor: return {a ^ b};
    case Not: return {~a};
    case IAdd:
    case UAdd: return {a + b};
    case ISub:
    case USub: return {a - b};
    case IMul:
    case UMul: return {a * b};
    // Both factors are sign-extended, so the 64-bit product is exact. For 0xFFFFFFFF and 1 this
    // gives 0xFFFFFFFF, where UMulHi gives 0.
    case IMulHi: return {u32(u64(i64{i32(a)} * i32(b)) >> 32)};
    case UMulHi: return {u32(u64{a} * b >> 32)};
    // Division by zero is undefined in C++, so it is caught first and gives all ones.
    case UMod: return {b == 0 ? kAllOnes : a % b};
    case UDiv: return {b == 0 ? kAllOnes : a / b};
    case IBitExtract: return {Field<i32>(a, b, c)};
    case UBitExtract: return {Field<u32>(a, b, c)};
    // Bits set in a come from b, the rest from c: 0xF0, 0xAB and 0xCD give 0xAD.
    case BitSelect: return {(a & b) | (~a & c)};
    case BitMask: return {((1u << a % 32) - 1) << b % 32};  // a width of 32 is one of 0
    case HToF: return {Out(float(gpu::FromHalf(a & 0xFFFF)))};
    case CountBits: return {u32(std::popcount(a))};
    // Complementing a negative value makes the search find the highest bit that differs from the
    // sign: -8 becomes 7 and gives 29, while 0 and -1 give all ones.
    case FirstBitHighSigned: return {FirstFromTop(i32(a) < 0 ? ~a : a)};
    case FirstBitHigh: return {FirstFromTop(a)};
    case FirstBitLow: return {a == 0 ? kAllOnes : u32(std::countr_zero(a))};
    case ReverseBits: return {BitsReversed(a)};
    // ~a is the room left above a, so a larger b overflows. The result is the integer 1 or 0, not
    // a mask.
    case AddCarry: return {u32(~a < b)};  // the carry out of a + b
    case SubBorrow: return {u32(b > a)};  // the borrow of a - b
    case IMax: return {u32(std::max(i32(a), i32(b)))};
    case IMin: return {u32(std::min(i32(a), i32(b)))};
    case UMax: return {std::max(a, b)};
    case UMin: return {std::min(a, b)};
    case IShr: return {u32(i32(a) >> b % 32)};
    case UShr: return {a >> b % 32};
    case Shl: return {a << b % 32};
    case IEq: return Mask(a == b);
    case IGt: return Mask(i32(a) > i32(b));
    case IGe: return Mask(i32(a) >= i32(b));
    case UGt: return Mask(a > b);
    case UGe: return Mask(a >= b);
    case INe: return Mask(a != b);
    // Integer compares of this form still write the float 1.0, not a mask.
    case PredSetIEq: return Set(a == b);
    case PredSetIGt: return Set(i32(a) > i32(b));
    case PredSetIGe: return Set(i32(a) >= i32(b));
    case PredSetINe: return Set(a != b);
    case IKillGt: return Set(i32(a) > i32(b));
    case IKillGe: return Set(i32(a) >= i32(b));
    case UKillGt: return Set(a > b);
    case UKillGe: return Set(a >= b);
    // Compares the two sources with each other, so it tests for zero only where b is 0.
    case KillZero: return Set(a == b);
    case KillNonZero: return Set(a != b);
    case Select: return {a == 0 ? b : c};  // as the compare selects: a zero condition takes the second
    case IToF: return {Out(float(i32(a)))};
    case UToF: return {Out(float(a))};
    // Integer meanings must be handled above this point: In would flush a small integer such as 5,
    // whose exponent bits are clear, to 0.
    default: return ApplyFloat(meaning, In(a), In(b), In(c), angles);
  }
}

}  // namespace qor::grouped::exec
