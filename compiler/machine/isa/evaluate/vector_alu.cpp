// The vector opcodes that are not compares, on sources whose modifiers the front has applied.
#include <bit>

#include "common/bits.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/isa/evaluate/integer_rules.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Values here are raw bit patterns, since the evaluator computes on bits and not on host floats.
// The two single NaNs differ in the sign bit alone: the fraction of an infinity answers the
// negative one, the IEEE square root of a negative number the positive one.
constexpr u32 kOneF32 = 0x3F800000, kHalfF32 = 0x3F000000, kLargestF32 = 0x7F7FFFFF;
constexpr u32 kDefaultNanF32 = 0xFFC00000, kPositiveNanF32 = 0x7FC00000;
constexpr u64 kOneF64 = 0x3FF0000000000000, kPositiveNanF64 = 0x7FF8000000000000;
constexpr u16 kOneF16 = 0x3C00;

// Moves the field's top bit to bit 63 and shifts back arithmetically, so bits above the field are
// dropped and callers may pass a whole register. SignExtend(0x800000, 24) is -8388608. The width
// must be 1 to 64, because a width of 0 would shift by 64.
i64 SignExtend(u64 value, u32 bits) { return i64(value << (64 - bits)) >> (64 - bits); }

// The value must be the exact result, computed wider than the range it is tested against; once it
// is narrowed the direction of the overflow is lost. With 16-bit bounds, 40000 is Above and -40000
// is Below.
Overflow OverflowOfSigned(i64 value, i64 low, i64 high) {
  return value < low ? Overflow::Below : value > high ? Overflow::Above : Overflow::None;
}

// Clamps c between the smaller and the larger of a and b. For 5, 1, 3 the inner min gives 3 and
// the outer max compares 1 with 3, so the answer is 3.
template <typename T>
T Median(T a, T b, T c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The correctly rounded square root of a positive finite value, in integers.
u64 SquareRoot(const SCSoftFloat& env, const FloatFormat& format, u64 x) {
  // The callers have already answered zeros, NaNs, negatives and infinities, so the significand
  // below is nonzero and has a leading bit to count from.
  const u32 exponent = format.Exponent(x);
  u64 sig = format.Fraction(x) | (exponent ? format.HiddenBit() : 0);
  // From here x equals sig times 2 to the scale. A denormal has no hidden bit and uses the scale
  // of exponent field 1, hence the max. For 1.0 in single precision sig is 2^23 and the scale is
  // -23.
  i32 scale = i32(std::max(exponent, 1u)) - i32(format.Bias()) - i32(format.fractionBits);
  // An even scale, and enough bits that the root has two more than the format keeps.
  using u128 = unsigned __int128;
  u128 value = sig;
  const i32 extra = 2 * i32(format.fractionBits) + 8 - (64 - std::countl_zero(sig));
  i32 shift = std::max(extra, 0);
  // The root halves the scale, so an odd one takes one more bit of shift. For 1.0 in single
  // precision the shift of 30 would leave -53; 31 leaves -54, the value becomes 2^54, the root
  // 2^27 and its scale -27, which is 1.0 again.
  if ((scale - shift) % 2) ++shift;
  value <<= shift;
  scale -= shift;
  u128 root = 0;
  // Finds the largest integer whose square does not exceed the value, from the top bit down. A
  // candidate stays below 2^64, so its square fits the 128 bits.
  for (i32 bit = 63; bit >= 0; --bit) {
    const u128 candidate = root | (u128{1} << bit);
    if (candidate * candidate <= value) root = candidate;
  }
  // The last argument reports a remainder: the true root then lies a little above the integer one,
  // which the rounding must know to tell a tie or an exact result from an inexact one.
  return env.RoundExact(format, false, scale / 2, root, root * root != value);
}

// The opcodes that answer one of their operands, by its format and number of sources.
struct OperandChoice {
  MachineOp opcode;
  const FloatFormat& format;
  // Counts from source 0. Sources beyond this count are left alone by FlushChoiceOperands.
  u32 sources;
};
// An opcode that returns an operand's own bits needs a row here, or its denormals are not flushed
// before the choice. The order of the rows is free, as they are found by opcode.
const OperandChoice kOperandChoices[] = {
    {VMaxF32, kF32, 2},  {VMinF32, kF32, 2},  {VMaxLegacyF32, kF32, 2}, {VMinLegacyF32, kF32, 2}, {VMax3F32, kF32, 3},
    {VMed3F32, kF32, 3}, {VMin3F32, kF32, 3}, {VMaxF64, kF64, 2},       {VMinF64, kF64, 2},       {VMaxF16, kF16, 2},
    {VMinF16, kF16, 2},  {VMax3F16, kF16, 3}, {VMin3F16, kF16, 3},      {VMed3F16, kF16, 3},
};
const auto kOperandChoiceRows = RowsByOpcode(kOperandChoices);

}  // namespace

// Where inputs are flushed, the GPU chooses among the flushed operands and answers the one it chose as flushed: a
// denormal comes out as its signed zero even where outputs are kept.
void SCOpcodeEvaluator::FlushChoiceOperands() {
  const u8 row = kOperandChoiceRows[ToUnderlying(context_.opcode)];
  if (row == kNoOpcodeRow) return;
  const OperandChoice& choice = kOperandChoices[row];
  if (KeepsInput(choice.format)) return;
  // The sources are rewritten in place, so the family that evaluates the opcode later reads the
  // flushed bits both when it compares and when it answers. A single 0x80000001 becomes
  // 0x80000000.
  for (u64& bits : std::span(context_.srcs).first(choice.sources)) bits = FlushDenorm(choice.format, bits);
}

// A result that no rounding made, such as a chosen operand, is flushed here as a rounded one already is.
u64 SCOpcodeEvaluator::FinishF32(u64 value) {
  // The modifier comes before the clamp, so the clamp bounds the modified value, and the flush
  // comes last, so it also catches a denormal that the earlier steps let through.
  value = ApplyOutputModifier(kF32, value, context_.outputModifier);
  return FlushOutput(kF32, Clamp(kF32, value, context_.clamp, true));
}

u64 SCOpcodeEvaluator::FinishF64(u64 value) {
  value = ApplyOutputModifier(kF64, value, context_.outputModifier);
  return FlushOutput(kF64, Clamp(kF64, value, context_.clamp, true));
}

// Halves take no output modifier, and whether they are flushed is asked separately from the single
// and double paths.
u64 SCOpcodeEvaluator::FinishF16(u64 value) {
  value = Clamp(kF16, value, context_.clamp, true);
  return FlushesHalfResults() ? FlushOutput(kF16, value) : value;
}

// Takes the result already wrapped to its width, along with the direction in which the exact
// result left the range, since the wrapped bits no longer show it: 0xFFFFFFFF + 1 arrives as 0
// with Above. The kind names the range to saturate to.
u64 SCOpcodeEvaluator::FinishInt(u64 value, SaturationKind kind, Overflow overflow) {
  return SaturateInt(value, context_.clamp, kind, overflow);
}

// The transcendental unit flushes denormals and rounds to nearest whatever the instruction says, and the unfused
// multiply-adds have no denormals either.
void SCOpcodeEvaluator::ApplyPrecisionClass() {
  // Clears the flags of every precision, because a half opcode may compute through single
  // precision on its way. The loops bind by reference; copies would leave the flags unchanged.
  const auto flushAll = [this] {
    for (bool& keep : keepInputDenormals) keep = false;
    for (bool& keep : keepOutputDenormals) keep = false;
  };
  // clang-format off
  switch (context_.opcode) {
    case VRcpClampF32: case VRcpF16: case VRcpF32: case VRcpLegacyF32: case VRsqClampF32: case VRsqF16:
    case VRsqF32: case VRsqLegacyF32: case VSinF16: case VSqrtF16: case VSqrtF32: case VCosF16:
    case VCosF32: case VExpF16: case VExpF32: case VLogClampF32: case VLogF16: case VLogF32:
      flushAll();
      singleRounding = doubleRounding = RoundMode::NearestEven;
      break;
    // Only the rounding is replaced; denormals follow the environment, which matters because a
    // small argument is multiplied by two pi and may be a denormal itself.
    case VSinF32: singleRounding = doubleRounding = RoundMode::NearestEven; break;
    // The double opcodes round to nearest as well but keep the denormal handling of the
    // environment.
    case VRcpClampF64: case VRcpF64: case VRsqClampF64: case VRsqF64: case VSqrtF64: case VTrigPreopF64:
      singleRounding = doubleRounding = RoundMode::NearestEven;
      break;
    // The rounding mode stays as loaded here, and both the multiply and the add of these opcodes
    // round.
    case VMadLegacyF32: case VMadF16: case VMadF32:
      flushAll();
      break;
    default: break;
  }
  // clang-format on
}

// The order of the first three calls matters: the precision class overrides modes that the
// environment set, and the choice operands are flushed by the flags that remain after both. False
// means that no family could give a value, and the result value is then not written.
bool SCOpcodeEvaluator::EvaluateValuOpcode() {
  LoadEnvironment();
  ApplyPrecisionClass();
  FlushChoiceOperands();
  using Family = std::optional<u64> (SCOpcodeEvaluator::*)();
  // Each family answers the opcodes it knows and returns nullopt for the others, so a new opcode
  // needs a case in one family and no change here. The first family with an answer ends the
  // search.
  constexpr Family kFamilies[] = {
      &SCOpcodeEvaluator::EvaluateValuBits,           &SCOpcodeEvaluator::EvaluateValuInteger,
      &SCOpcodeEvaluator::EvaluateValuFloat32,        &SCOpcodeEvaluator::EvaluateValuFloat64,
      &SCOpcodeEvaluator::EvaluateValuFloat16,        &SCOpcodeEvaluator::EvaluateValuConversion,
      &SCOpcodeEvaluator::EvaluateValuTranscendental, &SCOpcodeEvaluator::EvaluateValuDivision,
  };
  for (const Family family : kFamilies) {
    // The test is on the optional and not on the number, so a result of zero counts as an answer.
    if (const std::optional<u64> value = (this->*family)()) {
      result_.value = *value;
      return true;
    }
  }
  return false;
}

// Mostly pure bit operations. 32-bit answers are made unsigned before they widen to 64 bits, so a
// negative value does not spill its sign into the upper half of the result.
std::optional<u64> SCOpcodeEvaluator::EvaluateValuBits() {
  const u64 s0 = context_.srcs[0], s1 = context_.srcs[1], s2 = context_.srcs[2];
  const u32 a = u32(s0), b = u32(s1), c = u32(s2);
  switch (context_.opcode) {
    case VNop: return FinishF32(0);
    case VMovB32:
    case VReadfirstlaneB32: {
      // A plain move copies bits and must not touch denormals or NaNs. With a clamp or an output
      // modifier it becomes a float operation and goes through the float finish.
      if (!context_.clamp && !context_.outputModifier) return a;
      // An output modifier forces denormal results to be flushed whatever the environment says; a
      // clamp alone leaves the environment's choice in place.
      if (context_.outputModifier) keepOutputDenormals[ToUnderlying(Precision::Single)] = false;
      return FinishF32(a);
    }
    case VMovB64: {
      if (!context_.clamp && !context_.outputModifier) return s0;
      if (context_.outputModifier) keepOutputDenormals[ToUnderlying(Precision::Double)] = false;
      return FinishF64(s0);
    }
    case VMovB16: return context_.clamp ? FinishF16(u16(a)) : u16(a);
    case VNotB32: return u32(~a);
    case VAndB32: return a & b;
    case VOrB32: return a | b;
    case VXorB32: return a ^ b;
    case VOr3B32: return a | b | c;
    case VAndOrB32: return (a & b) | c;
    // Takes b where the mask a has ones and c where it has zeros: mask 0xFF00 with 0x1234 and
    // 0xABCD gives 0x12CD.
    case VBfiB32: return (a & b) | (~a & c);
    case VCndmaskB32: return context_.laneMask ? c : b;
    // Shift counts use their low bits only, five for 32-bit, four for 16-bit and six for 64-bit
    // values, so a count of 33 shifts by 1. The mask also keeps the C++ shift defined.
    case VLshlB32: return u32(a << (b & 31));
    case VLshrB32: return a >> (b & 31);
    case VAshrI32: return u32(i32(a) >> (b & 31));
    case VLshlB16: return u16(u16(a) << (b & 15));
    case VLshrB16: return u16(u16(a) >> (b & 15));
    case VAshrI16: return u16(i16(a) >> (b & 15));
    case VLshlB64: return s0 << (s1 & 63);
    case VLshrB64: return s0 >> (s1 & 63);
    case VAshrI64: return u64(i64(s0) >> (s1 & 63));
    case VLshlAddU32: return u32((a << (b & 31)) + c);
    case VAddLshlU32: return u32((a + b) << (c & 31));
    case VLshlOrB32: return (a << (b & 31)) | c;
    case VAdd3U32: return u32(a + b + c);
    case VXadU32: return u32((a ^ b) + c);
    // Reads a 32-bit window out of the pair with a on top and b below. With a = 1, b = 0 and a
    // count of 4 the answer is 0x10000000.
    case VAlignbitB32: return u32((u64{a} << 32 | b) >> (c & 31));
    case VAlignbyteB32: return u32((u64{a} << 32 | b) >> (8 * (c & 3)));
    case VBfeU32:
    case VBfeI32: {
      const u32 offset = b & 31, width = c & 31;
      // An empty field is zero for both signs, and SignExtend cannot take a width of 0.
      if (width == 0) return u64{0};
      const bool isSigned = context_.opcode == VBfeI32;
      // A field that reaches or passes bit 31 ends there, so a shift alone extracts it and bit 31
      // serves as its sign. Offset 28 with width 8 yields the top four bits.
      if (offset + width >= 32) return isSigned ? u32(i32(a) >> offset) : a >> offset;
      const u32 field = (a >> offset) & LowMask(width);
      // The sign is the top bit of the field: for 0xF0 with offset 4 and width 4 the field is 15,
      // which reads as -1 when signed.
      return isSigned ? u32(SignExtend(field, width)) : field;
    }
    // Source 0 is the width and source 1 the offset: 4 and 8 give 0xF00. A width of 32 is masked
    // to 0 and gives an empty mask.
    case VBfmB32: return u32(((u32{1} << (a & 31)) - 1) << (b & 31));
    case VBfrevB32: return ReverseBits(a, 32);
    case VBcntU32B32: return u32(std::popcount(a) + b);
    // Counts from the top bit down. With no bit set there is no position to report and the answer
    // is all ones; the other bit searches treat a zero source alike.
    case VFfbhU32: return a ? u32(std::countl_zero(a)) : ~0u;
    case VFfbhU64: return s0 ? u32(std::countl_zero(s0)) : ~0u;
    case VFfbhI32: return LeadingSignBits(a, 32);
    case VFfbhI64: return LeadingSignBits(s0, 64);
    case VFfblB32: return a ? u32(std::countr_zero(a)) : ~0u;
    case VFfblB64: return s0 ? u32(std::countr_zero(s0)) : ~0u;
    // Averages each pair of bytes; the lowest bit of c's matching byte decides whether a half
    // rounds up. Bytes 3 and 4 give 3 without it and 4 with it. The sum is at most 511, so the
    // halved value fits its byte.
    case VLerpU8: {
      u32 result = 0;
      for (u32 k = 0; k < 4; ++k) {
        const u32 sum = ByteOf(a, k) + ByteOf(b, k) + ((c >> (8 * k)) & 1);
        result |= (sum >> 1) << (8 * k);
      }
      return result;
    }
    // Each byte of c selects one result byte: 0 to 3 from b, 4 to 7 from a, 8 and 9 the sign of
    // b's bytes 1 and 3 spread over a byte, 10 and 11 the same for a, 12 zero, and anything larger
    // 0xFF.
    case VPermB32: {
      const auto signFill = [](u32 value, u32 byte) { return (ByteOf(value, byte) & 0x80) ? 0xFFu : 0u; };
      u32 result = 0;
      for (u32 k = 0; k < 4; ++k) {
        const u32 selector = ByteOf(c, k);
        u32 byte;
        if (selector < 4) {
          byte = ByteOf(b, selector);
        } else if (selector < 8) {
          byte = ByteOf(a, selector - 4);
        } else if (selector < 10) {
          byte = signFill(b, selector == 8 ? 1 : 3);
        } else if (selector < 12) {
          byte = signFill(a, selector == 10 ? 1 : 3);
        } else {
          byte = selector == 12 ? 0 : 0xFF;
        }
        result |= byte << (8 * k);
      }
      return result;
    }
    case VSatPkU8I16: {
      // The half is read as signed before clamping, so 0xFFFF is -1 and becomes 0, while 0x0100
      // becomes 255.
      const auto saturate = [](u32 half) { return u32(std::clamp<i32>(i16(half), 0, 255)); };
      return saturate(a & 0xFFFF) | saturate(a >> 16) << 8;
    }
    case VCvtPkU16U32: return std::min(a, 0xFFFFu) | std::min(b, 0xFFFFu) << 16;
    case VCvtPkI16I32: {
      // The cut to 16 bits matters for negatives: without it the sign bits of the low value would
      // overwrite the high half when the two are joined.
      const auto saturate = [](u32 value) { return u32(u16(std::clamp<i32>(i32(value), -32768, 32767))); };
      return saturate(a) | saturate(b) << 16;
    }
    default: return std::nullopt;
  }
}

std::optional<u64> SCOpcodeEvaluator::EvaluateValuInteger() {
  using enum SaturationKind;
  const u64 s0 = context_.srcs[0], s1 = context_.srcs[1], s2 = context_.srcs[2];
  const u32 a = u32(s0), b = u32(s1), c = u32(s2);
  // The lane mask is the incoming carry or borrow of the opcodes that chain additions and
  // subtractions.
  const u32 carryIn = context_.laneMask ? 1 : 0;
  // Opcodes with a carry output report it as the condition, beside the value. The carry tells of
  // the wrapped result even when the clamp saturates the value.
  const auto setCarry = [&](bool carry) { result_.condition = carry; };
  switch (context_.opcode) {
    case VAddCoU32: {
      // The sum is formed in 64 bits so that its carry survives: 0xFFFFFFFF + 1 is 0x100000000,
      // which gives the value 0, a carry and Above.
      const u64 sum = u64{a} + b;
      setCarry(sum > 0xFFFFFFFF);
      return FinishInt(u32(sum), U32, sum > 0xFFFFFFFF ? Overflow::Above : Overflow::None);
    }
    // The carry of these is not written, but their clamp still saturates the result.
    case VAddU32: return FinishInt(u32(a + b), U32, u64{a} + b > 0xFFFFFFFF ? Overflow::Above : Overflow::None);
    case VSubU32: return FinishInt(u32(a - b), U32, a < b ? Overflow::Below : Overflow::None);
    case VAddcCoU32: {
      const u64 sum = u64{a} + b + carryIn;
      setCarry(sum > 0xFFFFFFFF);
      return FinishInt(u32(sum), U32, sum > 0xFFFFFFFF ? Overflow::Above : Overflow::None);
    }
    case VSubCoU32: setCarry(a < b); return FinishInt(u32(a - b), U32, a < b ? Overflow::Below : Overflow::None);
    case VSubbCoU32: {
      // The subtrahend is widened before the borrow is added. In 32 bits 0xFFFFFFFF plus 1 would
      // wrap to 0, and 5 minus it would seem to need no borrow.
      const bool borrow = u64{a} < u64{b} + carryIn;
      setCarry(borrow);
      return FinishInt(u32(a - b - carryIn), U32, borrow ? Overflow::Below : Overflow::None);
    }
    case VAddI32:
    case VSubI32: {
      const i64 value = context_.opcode == VAddI32 ? i64(i32(a)) + i32(b) : i64(i32(a)) - i32(b);
      return FinishInt(u32(value), I32, OverflowOfSigned(value, INT32_MIN, INT32_MAX));
    }
    case VAddCoU64: {
      const u64 low = u64{a} + b;
      // Bit 32 of the low sum is the carry into the high half. The high half is summed with room
      // to spare, so its own carry shows above 32 bits and is dropped by the shift below.
      const u64 high = (s0 >> 32) + (s1 >> 32) + (low >> 32);
      setCarry(high > 0xFFFFFFFF);
      return (high << 32) | u32(low);
    }
    case VSubCoU64: {
      const u64 difference = s0 - s1;
      setCarry(difference >> 63);
      return difference;
    }
    case VAddU16: {
      const u32 sum = (a & 0xFFFF) + (b & 0xFFFF);
      return FinishInt(u16(sum), U16, sum > 0xFFFF ? Overflow::Above : Overflow::None);
    }
    case VSubU16: {
      const bool borrow = (a & 0xFFFF) < (b & 0xFFFF);
      return FinishInt(u16(a - b), U16, borrow ? Overflow::Below : Overflow::None);
    }
    case VAddI16:
    case VSubI16: {
      const i32 value = context_.opcode == VAddI16 ? i16(a) + i16(b) : i16(a) - i16(b);
      return FinishInt(u16(value), I16, OverflowOfSigned(value, INT16_MIN, INT16_MAX));
    }
    case VMulLoU32:
    case VMulLoI32: return u32(a * b);
    case VMulHiU32: return u32((u64{a} * b) >> 32);
    case VMulHiI32: return u32(u64(i64(i32(a)) * i32(b)) >> 32);
    case VMulU32U24: {
      // The top byte of each source is ignored. The product has up to 48 bits, so it can overflow
      // the 32-bit result although its factors are narrow.
      const u64 product = u64{a & 0xFFFFFF} * (b & 0xFFFFFF);
      return FinishInt(u32(product), U32, product >> 32 ? Overflow::Above : Overflow::None);
    }
    case VMulHiU32U24: return u32((u64{a & 0xFFFFFF} * (b & 0xFFFFFF)) >> 32);
    case VMulI32I24: {
      const i64 product = SignExtend(a, 24) * SignExtend(b, 24);
      return FinishInt(u32(product), I32, OverflowOfSigned(product, INT32_MIN, INT32_MAX));
    }
    case VMulHiI32I24: return u32(u64(SignExtend(a, 24) * SignExtend(b, 24)) >> 32);
    // The largest product, 0xFFFF squared, is 0xFFFE0001 and still fits, so there is nothing to
    // saturate here.
    case VMulU32U16: return u32((a & 0xFFFF) * (b & 0xFFFF));
    case VMulI32I16: return u32(i32(i16(a)) * i16(b));
    case VMulLoU16: {
      const u32 product = (a & 0xFFFF) * (b & 0xFFFF);
      return FinishInt(u16(product), U16, product > 0xFFFF ? Overflow::Above : Overflow::None);
    }
    case VMulLoI16: {
      const i32 product = i32(i16(a)) * i16(b);
      return FinishInt(u16(product), I16, OverflowOfSigned(product, INT16_MIN, INT16_MAX));
    }
    case VMadU32U24:
    case VMadU32U16: {
      const u32 mask = context_.opcode == VMadU32U24 ? 0xFFFFFF : 0xFFFF;
      // Product and addend are summed exactly in 64 bits and checked once, so only the final sum
      // can saturate, not the product alone.
      const u64 sum = u64{a & mask} * (b & mask) + c;
      return FinishInt(u32(sum), U32, sum >> 32 ? Overflow::Above : Overflow::None);
    }
    case VMadI32I24:
    case VMadI32I16: {
      const u32 bits = context_.opcode == VMadI32I24 ? 24 : 16;
      const i64 sum = SignExtend(a, bits) * SignExtend(b, bits) + i32(c);
      return FinishInt(u32(sum), I32, OverflowOfSigned(sum, INT32_MIN, INT32_MAX));
    }
    case VMadU16:
    case VMadLegacyU16: {
      const u64 sum = u64{a & 0xFFFF} * (b & 0xFFFF) + (c & 0xFFFF);
      return FinishInt(u16(sum), U16, sum > 0xFFFF ? Overflow::Above : Overflow::None);
    }
    case VMadI16:
    case VMadLegacyI16: {
      // All three sources are read as signed low halves; the exact sum is then tested against the
      // 16-bit range.
      const i64 sum = i64(i16(a)) * i16(b) + i16(c);
      return FinishInt(u16(sum), I16, OverflowOfSigned(sum, INT16_MIN, INT16_MAX));
    }
    case VMinU32: return std::min(a, b);
    case VMaxU32: return std::max(a, b);
    case VMinI32: return u32(std::min(i32(a), i32(b)));
    case VMaxI32: return u32(std::max(i32(a), i32(b)));
    case VMinU16: return std::min(u16(a), u16(b));
    case VMaxU16: return std::max(u16(a), u16(b));
    case VMinI16: return u16(std::min(i16(a), i16(b)));
    case VMaxI16: return u16(std::max(i16(a), i16(b)));
    case VMin3U32: return std::min({a, b, c});
    case VMax3U32: return std::max({a, b, c});
    case VMin3I32: return u32(std::min({i32(a), i32(b), i32(c)}));
    case VMax3I32: return u32(std::max({i32(a), i32(b), i32(c)}));
    case VMin3U16: return std::min({u16(a), u16(b), u16(c)});
    case VMax3U16: return std::max({u16(a), u16(b), u16(c)});
    case VMin3I16: return u16(std::min({i16(a), i16(b), i16(c)}));
    case VMax3I16: return u16(std::max({i16(a), i16(b), i16(c)}));
    case VMed3U32: return Median(a, b, c);
    case VMed3I32: return u32(Median(i32(a), i32(b), i32(c)));
    case VMed3U16: return Median(u16(a), u16(b), u16(c));
    case VMed3I16: return u16(Median(i16(a), i16(b), i16(c)));
    // Division by zero must be answered before the host divides, where it would be undefined.
    // Quotient and remainder both become all ones.
    case VDivU32: return b ? a / b : 0xFFFFFFFF;
    case VModU32: return b ? a % b : 0xFFFFFFFF;
    case VDivI32: return DivideSigned(a, b, false);
    case VModI32: return DivideSigned(a, b, true);
    case VSadU8:
    case VSadHiU8:
    case VMsadU8:
    case VSadU32: {
      const SadMode mode = context_.opcode == VSadU8     ? SadMode::Bytes
                           : context_.opcode == VSadHiU8 ? SadMode::BytesHigh
                           : context_.opcode == VMsadU8  ? SadMode::BytesMasked
                                                         : SadMode::Words;
      // SumAbsDiff fills this in; it is passed on because the 32-bit sum no longer shows that it
      // wrapped.
      Overflow overflow;
      const u32 sum = SumAbsDiff(a, b, c, mode, overflow);
      return FinishInt(sum, U32, overflow);
    }
    // The count of the lanes below the executing one differs from lane to lane.
    case VMbcntLoU32B32:
    case VMbcntHiU32B32: return std::nullopt;
    // A sum that leaves 32 bits saturates only its low half; the high half keeps the wrapped sum's bits.
    case VSadU16: {
      Overflow overflow;
      const u32 sum = SumAbsDiff(a, b, c, SadMode::Halves, overflow);
      return (sum & 0xFFFF0000) | FinishInt(sum & 0xFFFF, U16, overflow);
    }
    case VQsadPkU16U8:
    case VMqsadPkU16U8: {
      const SadMode mode = context_.opcode == VQsadPkU16U8 ? SadMode::Words16Low : SadMode::Words16LowMasked;
      u64 result = 0;
      for (u32 k = 0; k < 4; ++k) {
        Overflow overflow;
        // Slides a four-byte window over source 0, one byte further per step, and compares it with
        // the same b each time. Step k starts from the k-th 16-bit accumulator of source 2 and
        // writes the k-th half of the result; the last window covers bytes 3 to 6.
        const u32 sum = SumAbsDiff(u32(s0 >> (8 * k)), b, ExtractBits(s2, 16 * k, 16), mode, overflow);
        result |= FinishInt(sum, U16, overflow) << (16 * k);
      }
      return result;
    }
    default: return std::nullopt;
  }
}

std::optional<u64> SCOpcodeEvaluator::EvaluateValuFloat32() {
  const u32 a = u32(context_.srcs[0]), b = u32(context_.srcs[1]), c = u32(context_.srcs[2]);
  // Adding +0 to a product of -0 gives +0 in every rounding mode but Down, so the factors are
  // handed on to settle the sign of a zero result.
  const auto multiply = [&](u32 x, u32 y) { return ZeroSignOfProductF32(u32(Fma(kF32, x, y, 0)), x, y); };
  // An addition is x times one plus y. Two negative zeros are answered directly as negative zero.
  const auto add = [&](u32 x, u32 y) {
    return IsNegativeZeroPairF32(x, y) ? u32(kF32.SignBit()) : u32(Fma(kF32, x, kOneF32, y));
  };
  // Operands are compared as host doubles, which hold every single exactly. A comparison with a
  // NaN is false, so the code below then falls to b unless a NaN rule decides otherwise.
  const auto value = [&](u32 x) { return ToHostDouble(kF32, Prepare(kF32, x)); };
  switch (context_.opcode) {
    case VAddF32: return FinishF32(add(a, b));
    case VMulF32: return FinishF32(multiply(a, b));
    case VMulLegacyF32: return FinishF32(Fma(kF32, a, b, 0, false));
    case VFmaF32: return FinishF32(FmaZeroAndNanRulesF32(u32(Fma(kF32, a, b, c)), a, b, c));
    // The product is rounded before the addition rounds again. VFmaF32 rounds once, so the two can
    // differ in the last bit.
    case VMadF32: return FinishF32(add(multiply(a, b), c));
    case VMadLegacyF32: return FinishF32(add(u32(Fma(kF32, a, b, 0, false)), c));
    case VMaxF32: {
      // Equal values matter when their bits differ, as with +0 and -0: strict NaN mode takes b and
      // the other mode takes a. MaxNanRule then sees both operands and has the last word.
      const bool takesA = value(a) > value(b) || (value(a) == value(b) && !strictNan);
      return FinishF32(MaxNanRule(kF32, takesA ? a : b, a, b));
    }
    case VMinF32: return FinishF32(MinNanRule(kF32, value(b) > value(a) ? a : b, a, b));
    // There is no NaN rule here: if either operand is a NaN the comparison fails and b is the
    // answer. On a tie this takes a, while the legacy minimum takes b.
    case VMaxLegacyF32: return FinishF32(value(a) >= value(b) ? a : b);
    case VMinLegacyF32: return FinishF32(value(b) > value(a) ? a : b);
    // The first argument is the rank in descending order: 0 the largest, 1 the middle, 2 the
    // smallest.
    case VMax3F32: return FinishF32(Select3F32(0, a, b, c));
    case VMed3F32: return FinishF32(Select3F32(1, a, b, c));
    case VMin3F32: return FinishF32(Select3F32(2, a, b, c));
    case VTruncF32:
    case VCeilF32:
    case VFloorF32: {
      const u32 x = u32(Prepare(kF32, a));
      if (kF32.IsNan(x)) return FinishF32(x);
      const u32 floor = u32(Floor(kF32, x));
      if (context_.opcode == VFloorF32) return FinishF32(floor);
      // All three roundings come from the floor. Truncation moves toward zero, so it rounds up for
      // negative values: -1.5 has floor -2, one more is -1, and that is the truncation.
      const bool roundsUp = context_.opcode == VCeilF32 ? true : kF32.Sign(x);
      const u32 up = floor == x ? x : u32(Fma(kF32, floor, kOneF32, kOneF32));
      const u32 result = roundsUp ? up : floor;
      // The source's sign is put back because a step up to zero loses it: the ceiling of -0.5 is
      // -1 + 1 = +0 and has to be -0.
      return FinishF32((result & ~kF32.SignBit()) | (x & kF32.SignBit()));
    }
    case VRndneF32: {
      keepInputDenormals[ToUnderlying(Precision::Single)] = false;
      const u32 x = u32(Prepare(kF32, a));
      const i32 exponent = i32(kF32.Exponent(x)) - i32(kF32.Bias());
      // With an exponent of 23 or more no fraction bits are left, so the value is already
      // integral; infinities leave here too.
      if (kF32.IsNan(x) || exponent >= 23) return FinishF32(x);
      const u32 sign = x & u32(kF32.SignBit());
      // Below one half in magnitude the result is zero with the source's sign. This also bounds
      // the shift below to 24.
      if (exponent < -1) return FinishF32(sign);
      const u32 sig = u32(kF32.Fraction(x) | kF32.HiddenBit());
      const u32 shift = u32(23 - exponent), half = 1u << (shift - 1), rest = sig & LowMask(shift);
      u32 integer = sig >> shift;
      // Rounds up past the half, and on an exact half only if the integer is odd. For 2.5 the
      // integer is 2 with an exact half, so it stays 2; for 3.5 it goes from 3 to 4.
      if (rest > half || (rest == half && (integer & 1))) ++integer;
      return FinishF32(u32(ConvertFromInt(kF32, integer, false, 32)) | sign);
    }
    case VFractF32: {
      // Rounding toward zero keeps the difference below one, so no later correction is needed. It
      // must be set before the subtraction.
      if (isa_.NeedsClampedFract()) singleRounding = RoundMode::TowardZero;
      const u32 x = u32(Prepare(kF32, a));
      if (kF32.IsInf(x)) return FinishF32(kDefaultNanF32);
      if (kF32.IsNan(x)) return FinishF32(x);
      // Subtracts the floor by flipping its sign. For a tiny negative source such as -2^-30 the
      // floor is -1, and the sum just below 1 rounds to 1.0 in nearest mode.
      u32 fraction = u32(Fma(kF32, x, kOneF32, Floor(kF32, x) ^ kF32.SignBit()));
      // An exact zero can come out negative when rounding down; the fraction is reported as +0.
      if (kF32.IsZero(fraction)) fraction = 0;
      const bool replacesOne = !isa_.NeedsFloorFract() && !isa_.NeedsClampedFract();
      // One less than the bits of 1.0 is the largest single below one, 0x3F7FFFFF. Generations
      // that need either workaround skip this replacement.
      if (replacesOne && fraction == kOneF32) fraction = kOneF32 - 1;
      return FinishF32(fraction);
    }
    case VFrexpMantF32: {
      i32 exponent;
      return FinishF32(Frexp(kF32, Prepare(kF32, a), exponent));
    }
    case VFrexpExpI32F32: {
      i32 exponent;
      Frexp(kF32, Prepare(kF32, a), exponent);
      return u32(exponent);
    }
    case VLdexpF32: return FinishF32(Ldexp(kF32, Prepare(kF32, a), i32(b)));
    case VMullitF32: {
      const u32 negativeLargest = kLargestF32 | u32(kF32.SignBit());
      if (b == negativeLargest || b == (kF32.SignBit() | kF32.Infinity()) || kF32.IsNan(b)) {
        return FinishF32(negativeLargest);
      }
      // The third source must be greater than zero once a denormal is counted as zero, whatever
      // the input mode is. A NaN, a zero or a negative value gives the negative largest finite
      // number instead of the product.
      const bool positive = !kF32.IsNan(c) && !kF32.Sign(c) && !kF32.IsZero(FlushDenorm(kF32, c));
      return FinishF32(positive ? u32(Fma(kF32, a, b, 0, false)) : negativeLargest);
    }
    case VSqrtIeeeF32: {
      const u32 x = u32(Prepare(kF32, a));
      // Zero leaves before the sign test so that the root of -0 is -0. The sign test in turn
      // precedes the infinity test, so negative infinity gives a NaN.
      if (kF32.IsZero(x) || kF32.IsNan(x)) return FinishF32(x);
      if (kF32.Sign(x)) return FinishF32(kPositiveNanF32);
      if (kF32.IsInf(x)) return FinishF32(x);
      return FinishF32(SquareRoot(*this, kF32, x));
    }
    default: return std::nullopt;
  }
}

std::optional<u64> SCOpcodeEvaluator::EvaluateValuFloat64() {
  const u64 a = context_.srcs[0], b = context_.srcs[1], c = context_.srcs[2];
  const auto value = [&](u64 x) { return ToHostDouble(kF64, Prepare(kF64, x)); };
  switch (context_.opcode) {
    case VAddF64: return FinishF64(Fma(kF64, a, kOneF64, b));
    case VMulF64: {
      // A zero addend must not change the sign of a zero product. Negative zero does that in every
      // mode except Down, where +0 plus -0 would become -0, so +0 is used there.
      const u64 zero = doubleRounding == RoundMode::Down ? 0 : kF64.SignBit();
      return FinishF64(Fma(kF64, a, b, zero));
    }
    case VFmaF64: return FinishF64(Fma(kF64, a, b, c));
    case VMaxF64: {
      const bool takesA = value(a) > value(b) || (value(a) == value(b) && !strictNan);
      return FinishF64(MaxNanRule(kF64, takesA ? a : b, a, b));
    }
    case VMinF64: return FinishF64(MinNanRule(kF64, value(b) > value(a) ? a : b, a, b));
    case VFractF64: {
      // The same choice as for singles: truncating generations cannot reach 1.0, some may return
      // it, and for the rest it is replaced by the next value below.
      if (isa_.NeedsClampedFract()) doubleRounding = RoundMode::TowardZero;
      u64 fraction = FlushOutput(kF64, FractF64(Prepare(kF64, a)));
      const bool replacesOne = !isa_.NeedsFloorFract() && !isa_.NeedsClampedFract();
      if (replacesOne && fraction == kOneF64) fraction = kOneF64 - 1;
      return FinishF64(fraction);
    }
    case VFrexpMantF64: {
      i32 exponent;
      return FinishF64(Frexp(kF64, Prepare(kF64, a), exponent));
    }
    case VFrexpExpI32F64: {
      i32 exponent;
      Frexp(kF64, Prepare(kF64, a), exponent);
      return u32(exponent);
    }
    case VLdexpF64: return FinishF64(Ldexp(kF64, Prepare(kF64, a), i32(b)));
    case VTrigPreopF64: return FinishF64(TrigPreopF64(Prepare(kF64, a), u32(b) & 31));
    case VSqrtIeeeF64: {
      const u64 x = Prepare(kF64, a);
      if (kF64.IsZero(x) || kF64.IsNan(x)) return FinishF64(x);
      if (kF64.Sign(x)) return FinishF64(kPositiveNanF64);
      if (kF64.IsInf(x)) return FinishF64(x);
      return FinishF64(SquareRoot(*this, kF64, x));
    }
    default: return std::nullopt;
  }
}

std::optional<u64> SCOpcodeEvaluator::EvaluateValuFloat16() {
  const u16 a = u16(context_.srcs[0]), b = u16(context_.srcs[1]), c = u16(context_.srcs[2]);
  const auto multiply = [&](u16 x, u16 y) {
    // The zero that leaves a zero product's sign alone depends on the rounding mode, as it does
    // for doubles.
    const u16 zero = currentRounding == RoundMode::Down ? 0 : u16(kF16.SignBit());
    return u16(Fma(kF16, x, y, zero));
  };
  switch (context_.opcode) {
    case VAddF16: return FinishF16(Fma(kF16, a, kOneF16, b));
    case VMulF16: return FinishF16(multiply(a, b));
    case VFmaF16: return FinishF16(Fma(kF16, a, b, c));
    // The product is rounded to a half before the addition, unlike VFmaF16.
    case VMadF16: return FinishF16(Fma(kF16, multiply(a, b), kOneF16, c));
    case VMaxF16: return FinishF16(MaxF16(a, b));
    case VMinF16: return FinishF16(MinF16(a, b));
    case VMax3F16: return FinishF16(MaxF16(MaxF16(a, b), c));
    case VMin3F16: return FinishF16(MinF16(MinF16(a, b), c));
    case VMed3F16: return FinishF16(Med3F16(a, b, c));
    case VTruncF16:
    case VCeilF16:
    case VFloorF16:
    case VRndneF16: {
      const u16 x = u16(Prepare(kF16, a));
      // From 1024 on every half is an integer.
      constexpr u32 kIntegralExponent = 25;
      // This is 1024.0, where neighbouring halves are one apart. Adding it makes the hardware
      // rounding drop the fraction, and taking it away again is exact: the floor of 2.5 goes
      // through 1026.5, rounded down to 1026, and back to 2.
      constexpr u16 kMagic = 0x6400;
      // Infinities and NaNs have larger exponents still, so they pass through unchanged here.
      if (kF16.Exponent(x) >= kIntegralExponent) return FinishF16(x);
      const MachineOp op = context_.opcode;
      // The mode must be set before the addition, as that is the step that rounds to an integer.
      currentRounding = op == VTruncF16   ? RoundMode::TowardZero
                        : op == VCeilF16  ? RoundMode::Up
                        : op == VFloorF16 ? RoundMode::Down
                                          : RoundMode::NearestEven;
      const u16 sign = x & u16(kF16.SignBit());
      // The magic number takes the source's sign, so the sum stays in the range where the spacing
      // is one. For -2.5 the sum is -1026.5; rounded down it is -1027, which gives -3.
      const u16 magic = kMagic | sign;
      const u16 sum = u16(Fma(kF16, x, kOneF16, magic));
      const u16 rounded = u16(Fma(kF16, sum, kOneF16, magic ^ kF16.SignBit()));
      return FinishF16((rounded & ~kF16.SignBit()) | sign);
    }
    case VFractF16: {
      const u16 x = u16(Prepare(kF16, a));
      if (kF16.IsInf(x)) return FinishF16(kF16.DefaultNan());
      if (kF16.IsNan(x)) return FinishF16(x);
      u16 fraction = u16(Fma(kF16, x, kOneF16, Floor(kF16, x) ^ kF16.SignBit()));
      if (kF16.IsZero(fraction)) fraction = 0;
      // Here a fraction that rounded up to one is always replaced by the largest half below it,
      // with no question about the generation.
      if (fraction == kOneF16) fraction = kOneF16 - 1;
      return FinishF16(fraction);
    }
    case VFrexpMantF16: {
      i32 exponent;
      return FinishF16(Frexp(kF16, Prepare(kF16, a), exponent));
    }
    case VFrexpExpI16F16: {
      i32 exponent;
      Frexp(kF16, Prepare(kF16, a), exponent);
      return u16(exponent);
    }
    // The exponent is the low 16 bits of source 1 read as signed.
    case VLdexpF16: return FinishF16(Ldexp(kF16, Prepare(kF16, a), i16(b)));
    default: return std::nullopt;
  }
}

std::optional<u64> SCOpcodeEvaluator::EvaluateValuConversion() {
  const u64 s0 = context_.srcs[0], s1 = context_.srcs[1];
  const u32 a = u32(s0), b = u32(s1);
  // These conversions flush a denormal source whether or not the environment keeps input
  // denormals.
  const auto single = [&](u32 x) { return u32(FlushDenorm(kF32, x)); };
  switch (context_.opcode) {
    case VCvtF32I32: return FinishF32(ConvertInt32ToF32(a, true));
    case VCvtF32U32: return FinishF32(ConvertInt32ToF32(a, false));
    case VCvtF32Ubyte0:
    case VCvtF32Ubyte1:
    case VCvtF32Ubyte2:
    case VCvtF32Ubyte3: {
      // Relies on the four byte opcodes being consecutive and in order in MachineOp; the distance
      // from the first one is the byte to convert.
      const u32 byte = ToUnderlying(context_.opcode) - ToUnderlying(VCvtF32Ubyte0);
      return FinishF32(ConvertInt32ToF32(ByteOf(a, byte), false));
    }
    // Reads the low four bits as a signed number of sixteenths: 0x8 is -8 and gives -0.5, 0x7
    // gives 0.4375.
    case VCvtOffF32I4: return FinishF32(Ldexp(kF32, ConvertFromInt(kF32, a & 0xF, true, 4), -4));
    case VCvtI32F32: return ConvertF32ToInt32(single(a), true);
    case VCvtU32F32: return ConvertF32ToInt32(single(a), false);
    case VCvtFlrI32F32: return ConvertF32ToInt32(u32(Floor(kF32, single(a))), true);
    case VCvtRpiI32F32: {
      singleRounding = RoundMode::NearestEven;
      constexpr u32 kLargestBelowHalf = 0x3EFFFFFF, kIntegralExponent = 150;
      u32 x = single(a);
      // Adds a half ahead of the floor, except where the sum would round wrongly. The largest
      // single below 0.5 would reach 1.0 and give 1. With exponent field 150 the value is already
      // an integer, and 8388609 plus a half would tie to 8388610.
      if (x != kLargestBelowHalf && kF32.Exponent(x) != kIntegralExponent) x = u32(Fma(kF32, x, kOneF32, kHalfF32));
      return ConvertF32ToInt32(u32(Floor(kF32, x)), true);
    }
    case VCvtI32F64: return ConvertF64ToInt32(FlushDenorm(kF64, s0), true);
    case VCvtU32F64: return ConvertF64ToInt32(FlushDenorm(kF64, s0), false);
    case VCvtF32F64: return FinishF32(ConvertF64ToF32(FlushDenorm(kF64, s0)));
    case VCvtF64F32: return FinishF64(ConvertF32ToF64(single(a)));
    case VCvtF64I32: return FinishF64(ConvertFromInt(kF64, a, true, 32));
    case VCvtF64U32: return FinishF64(ConvertFromInt(kF64, a, false, 32));
    case VCvtF16F32: return FinishF16(ConvertF32ToF16(single(a)));
    case VCvtF32F16: {
      const u16 x = isa_.HasHalfPrecision() ? u16(FlushDenorm(kF16, a)) : u16(a);
      return FinishF32(ConvertF16ToF32(x));
    }
    case VCvtF16I16: return FinishF16(ConvertInt16ToF16(u16(a), true));
    case VCvtF16U16: return FinishF16(ConvertInt16ToF16(u16(a), false));
    case VCvtI16F16: return ConvertF16ToInt16(u16(FlushDenorm(kF16, a)), true);
    case VCvtU16F16: return ConvertF16ToInt16(u16(FlushDenorm(kF16, a)), false);
    case VCvtPknormI16F32:
    case VCvtPknormU16F32: {
      const bool isSigned = context_.opcode == VCvtPknormI16F32;
      return u32(ConvertF32ToNorm16(single(a), isSigned)) | u32(ConvertF32ToNorm16(single(b), isSigned)) << 16;
    }
    case VCvtPkrtzF16F32: {
      // Set before both conversions, so each half is truncated whatever mode the environment asked
      // for.
      currentRounding = RoundMode::TowardZero;
      return u32(ConvertF32ToF16(single(a))) | u32(ConvertF32ToF16(single(b))) << 16;
    }
    default: return std::nullopt;
  }
}

u32 SCOpcodeEvaluator::ReciprocalF32Core(u32 x, bool half) const {
  const u32 exponent = kF32.Exponent(x);
  // The reciprocal of 2^126, exponent field 253 with no fraction, is 2^-126, the smallest normal
  // single. Any larger source would have a denormal reciprocal and gives a zero with the source's
  // sign instead.
  const bool hasNormalReciprocal = (exponent >= 1 && exponent < 253) || (exponent == 253 && !kF32.Fraction(x));
  if (!hasNormalReciprocal) return u32(kF32.Zero(kF32.Sign(x)));
  // One is answered exactly and does not depend on the approximation.
  if (x == kOneF32) return kOneF32;
  return approximations_.Evaluate(ApproxKind::Rcp, half, x);
}

u32 SCOpcodeEvaluator::SinCosF32Prep(u32 x, bool half) const {
  constexpr u32 kSmallestApproximated = 0x39C00000;  // 0.00036621094: below it sin(2 pi x) is 2 pi x.
  constexpr u32 kTwoPi = 0x40C90FDB;
  // The sign is masked off so that small negative arguments take this path too. The addend is -0
  // so that it does not alter the product's sign.
  if ((x & ~u32(kF32.SignBit())) < kSmallestApproximated) return u32(Fma(kF32, x, kTwoPi, kF32.SignBit()));
  return approximations_.Evaluate(ApproxKind::Sin, half, x);
}

u64 SCOpcodeEvaluator::ApproximateF64(ApproxKind kind, u64 x) const {
  return FlushOutput(kF64, approximations_.EvaluateF64(kind, x));
}

namespace {

// How each transcendental opcode answers the special values before the approximation runs.
enum class Zeros : u8 { Infinity, Largest, Keep, One, NegativeInfinity, NegativeLargest };
struct Transcendental {
  MachineOp op;
  ApproxKind kind;
  // Infinity, Largest and Keep take the sign of the zero argument; the other three have a fixed
  // sign.
  Zeros zeros;
  bool negativeInvalid;  // A negative argument gives the default NaN.
  // Read for the inverse root, the root, the exponential and the logarithm. Reciprocal, sine and
  // cosine answer an infinity before this field is looked at.
  u8 positiveInfinity;   // 0: +0, 1: stays.
};
// One row per opcode. The double opcodes have no row, as they are answered before the table is
// searched.
constexpr Transcendental kTranscendentals[] = {
    {VRcpF32, ApproxKind::Rcp, Zeros::Infinity, false, 0},
    {VRcpIflagF32, ApproxKind::Rcp, Zeros::Infinity, false, 0},
    {VRcpClampF32, ApproxKind::Rcp, Zeros::Largest, false, 0},
    {VRcpLegacyF32, ApproxKind::Rcp, Zeros::Keep, false, 0},
    {VRcpF16, ApproxKind::Rcp, Zeros::Infinity, false, 0},
    {VRsqF32, ApproxKind::Rsq, Zeros::Infinity, true, 0},
    {VRsqClampF32, ApproxKind::Rsq, Zeros::Largest, true, 0},
    {VRsqLegacyF32, ApproxKind::Rsq, Zeros::Keep, true, 0},
    {VRsqF16, ApproxKind::Rsq, Zeros::Infinity, true, 0},
    {VSqrtF32, ApproxKind::Sqrt, Zeros::Keep, true, 1},
    {VSqrtF16, ApproxKind::Sqrt, Zeros::Keep, true, 1},
    {VExpF32, ApproxKind::Exp2, Zeros::One, false, 1},
    {VExpF16, ApproxKind::Exp2, Zeros::One, false, 1},
    {VLogF32, ApproxKind::Log2, Zeros::NegativeInfinity, true, 1},
    {VLogClampF32, ApproxKind::Log2, Zeros::NegativeLargest, true, 1},
    {VLogF16, ApproxKind::Log2, Zeros::NegativeInfinity, true, 1},
    {VSinF32, ApproxKind::Sin, Zeros::Keep, false, 0},
    {VSinF16, ApproxKind::Sin, Zeros::Keep, false, 0},
    {VCosF32, ApproxKind::Cos, Zeros::One, false, 0},
    {VCosF16, ApproxKind::Cos, Zeros::One, false, 0},
};

}  // namespace

std::optional<u64> SCOpcodeEvaluator::EvaluateValuTranscendental() {
  const MachineOp op = context_.opcode;
  const u64 s0 = context_.srcs[0];
  if (op == VRcpF64 || op == VRcpClampF64 || op == VRsqF64 || op == VRsqClampF64 || op == VSqrtF64) {
    const bool isRoot = op == VSqrtF64, isRcp = op == VRcpF64 || op == VRcpClampF64;
    const bool clamps = op == VRcpClampF64 || op == VRsqClampF64;
    const u64 x = Prepare(kF64, s0);
    const bool negative = kF64.Sign(x);
    u64 result;
    // Zero is tested before the sign, so -0 is not treated as an invalid negative: its root is -0,
    // and its reciprocal and inverse root are negative infinity.
    if (kF64.IsZero(x)) {
      result = isRoot ? x : kF64.Zero(negative) | kF64.Infinity();
    } else if (kF64.IsNan(x)) {
      result = x;
    } else if (negative && !isRcp) {
      result = kF64.DefaultNan();
    } else if (kF64.IsInf(x)) {
      result = isRoot ? x : kF64.Zero(negative);
    } else {
      result = ApproximateF64(isRcp ? ApproxKind::RcpF64 : isRoot ? ApproxKind::SqrtF64 : ApproxKind::RsqF64, x);
    }
    // Applied after all cases, so an infinity from a zero argument and one from the approximation
    // are both turned into the largest finite value of the same sign.
    if (clamps && kF64.IsInf(result)) result = kF64.Zero(kF64.Sign(result)) | kF64.LargestFinite();
    return FinishF64(result);
  }

  const Transcendental* entry = nullptr;
  for (const Transcendental& candidate : kTranscendentals) {
    if (candidate.op == op) entry = &candidate;
  }
  if (!entry) return std::nullopt;
  const bool isHalf = op == VRcpF16 || op == VRsqF16 || op == VSqrtF16 || op == VExpF16 || op == VLogF16 ||
                      op == VSinF16 || op == VCosF16;
  const FloatFormat& format = isHalf ? kF16 : kF32;
  // Halves are widened to single, which is exact, so one set of tests and approximations serves
  // both widths. The results are built in the target format, hence the separate format reference.
  const u32 x = isHalf ? ConvertF16ToF32(u16(Prepare(kF16, s0))) : u32(Prepare(kF32, s0));
  const bool negative = kF32.Sign(x);
  const auto finish = [&](u64 value) { return isHalf ? FinishF16(value) : FinishF32(value); };
  if (kF32.IsNan(x)) return finish(isHalf ? Prepare(kF16, s0) : x);
  // Comes before the test for invalid negatives, because -0 is not one of them: the root of -0 is
  // -0 and its logarithm is negative infinity.
  if (kF32.IsZero(x)) {
    switch (entry->zeros) {
      case Zeros::Infinity: return finish(format.Zero(negative) | format.Infinity());
      case Zeros::Largest: return finish(format.Zero(negative) | format.LargestFinite());
      case Zeros::Keep: return finish(format.Zero(negative));
      case Zeros::One: return finish(format.One());
      case Zeros::NegativeInfinity: return finish(format.SignBit() | format.Infinity());
      case Zeros::NegativeLargest: return finish(format.SignBit() | format.LargestFinite());
    }
  }
  // Negative infinity ends here for the roots and logarithms, so an infinity that reaches the last
  // line of the next block is positive.
  if (entry->negativeInvalid && negative) return finish(format.DefaultNan());
  if (kF32.IsInf(x)) {
    if (entry->kind == ApproxKind::Sin || entry->kind == ApproxKind::Cos) return finish(format.DefaultNan());
    if (entry->kind == ApproxKind::Exp2 && negative) return finish(0);
    if (entry->kind == ApproxKind::Rcp) return finish(format.Zero(negative));
    return finish(entry->positiveInfinity ? format.Infinity() : 0);
  }
  u32 result;
  switch (entry->kind) {
    case ApproxKind::Rcp: result = ReciprocalF32Core(x, isHalf); break;
    case ApproxKind::Sin: result = SinCosF32Prep(x, isHalf); break;
    default: result = approximations_.Evaluate(entry->kind, isHalf, x); break;
  }
  // A half result was computed in single precision and is narrowed before its own clamp and flush.
  return finish(isHalf ? ConvertF32ToF16(result) : result);
}

std::optional<u64> SCOpcodeEvaluator::EvaluateValuDivision() {
  const MachineOp op = context_.opcode;
  const u64 s0 = context_.srcs[0], s1 = context_.srcs[1], s2 = context_.srcs[2];
  switch (op) {
    case VDivF32:
    case VDivFfF32:
    case VDivClampF32: {
      const u32 divisor = u32(Prepare(kF32, s1));
      const bool negative = kF32.Sign(divisor);
      u32 reciprocal;
      if (kF32.IsZero(divisor)) {
        // The quotient is the numerator times an approximate reciprocal, and the opcodes differ in
        // what stands for the reciprocal of zero: a signed infinity, the zero itself, or the
        // largest finite value with the divisor's sign.
        reciprocal = op == VDivF32     ? u32(kF32.Zero(negative) | kF32.Infinity())
                     : op == VDivFfF32 ? divisor
                                       : u32(kF32.Zero(negative) | kLargestF32);
      } else if (kF32.IsNan(divisor)) {
        reciprocal = divisor;
      } else if (kF32.IsInf(divisor)) {
        reciprocal = u32(kF32.Zero(negative));
      } else {
        reciprocal = ReciprocalF32Core(divisor, false);
      }
      if (op == VDivClampF32) return FinishF32(Fma(kF32, s0, reciprocal, 0, false));
      return FinishF32(ZeroSignOfProductF32(u32(Fma(kF32, s0, reciprocal, 0)), u32(s0), reciprocal));
    }
    case VDivScaleF32: return FinishF32(DivScale(kF32));
    case VDivScaleF64: return FinishF64(DivScale(kF64));
    case VDivFmasF32: {
      // Input denormals are kept here even if the environment flushes them; the flag has to be set
      // before Fma reads its sources.
      keepInputDenormals[ToUnderlying(Precision::Single)] = true;
      // The lane mask carries the request to scale the quotient back, which DivScale reports as
      // its condition.
      const u32 r = u32(Fma(kF32, s0, s1, s2, true, context_.laneMask));
      return FinishF32(FmaZeroAndNanRulesF32(r, u32(s0), u32(s1), u32(s2)));
    }
    case VDivFmasF64:
      keepInputDenormals[ToUnderlying(Precision::Double)] = true;
      return FinishF64(Fma(kF64, s0, s1, s2, true, context_.laneMask));
    case VDivFixupF32: return FinishF32(DivFixup(kF32));
    case VDivFixupF64: return FinishF64(DivFixup(kF64));
    case VDivFixupF16: return FinishF16(DivFixup(kF16));
    default: return std::nullopt;
  }
}

// Scales a numerator or denominator so that the refinement of the quotient meets no denormal and no overflow; the
// condition says that the quotient must be scaled back.
u64 SCOpcodeEvaluator::DivScale(const FloatFormat& format) {
  const u64 value = Prepare(format, context_.srcs[0]), denominator = Prepare(format, context_.srcs[1]);
  const u64 numerator = Prepare(format, context_.srcs[2]);
  if (format.IsZero(denominator) || format.IsZero(numerator)) return format.DefaultNan();
  const bool isSingle = format.precision == Precision::Single;
  const i32 scale = isSingle ? 64 : 128, limit = isSingle ? 96 : 768, tiny = isSingle ? 24 : 53;
  const i32 huge = i32(format.MaxExponent()) - 2;
  const i32 denominatorExponent = i32(format.Exponent(denominator));
  const i32 difference = i32(format.Exponent(numerator)) - denominatorExponent;
  // Source 0 must repeat the denominator or the numerator, and comparing the bits tells which of
  // the two this call scales. Both calls of one division see the same pair, so they reach the same
  // branch.
  const bool isDenominator = value == denominator;
  i32 exponent = 0;
  bool condition = false;
  if (difference >= limit) {
    // The quotient is near overflow, so only the denominator is scaled up. For 2^100 over 1 in
    // single precision the difference of 100 exceeds 96, the denominator becomes 2^64 and the
    // quotient 2^36, to be scaled back by 2^64.
    condition = true;
    exponent = isDenominator ? scale : 0;
  } else if (denominatorExponent >= huge) {
    // A denominator this large has a denormal reciprocal and is scaled down. Normally the
    // numerator shrinks with it and the factor cancels; if the quotient is tiny as well, the
    // numerator stays and the condition asks for the correction.
    condition = difference <= -limit;
    exponent = !condition || isDenominator ? -scale : 0;
  } else if (difference > -limit) {
    const bool smallNumerator =
        isSingle ? i32(format.Exponent(numerator)) <= tiny : i32(format.Exponent(numerator)) < tiny + 1;
    // A tiny numerator or a denormal denominator scales both operands up by the same factor, so
    // the quotient is unchanged and the condition stays false.
    exponent = smallNumerator || denominatorExponent == 0 ? scale : 0;
  } else {
    condition = true;
    // The quotient is near underflow, so only the numerator is scaled up: 1 over 2^100 becomes
    // 2^64 over 2^100, and the condition asks for the way back.
    exponent = isDenominator ? 0 : scale;
  }
  result_.condition = condition;
  return Ldexp(format, value, exponent);
}

// Mends the special cases of a quotient that the refinement got wrong.
u64 SCOpcodeEvaluator::DivFixup(const FloatFormat& format) {
  const u64 quotient = FlushDenorm(format, context_.srcs[0]);
  const u64 denominator = Prepare(format, context_.srcs[1]), numerator = Prepare(format, context_.srcs[2]);
  // The numerator's NaN wins when both operands are NaNs.
  if (format.IsNan(numerator)) return numerator;
  if (format.IsNan(denominator)) return denominator;
  // The sign is always derived from the operands; the quotient contributes its magnitude at most.
  const bool negative = format.Sign(denominator) != format.Sign(numerator);
  const bool zeroDenominator = format.IsZero(denominator), zeroNumerator = format.IsZero(numerator);
  if ((zeroDenominator && zeroNumerator) || (format.IsInf(denominator) && format.IsInf(numerator))) {
    return format.DefaultNan();
  }
  // Zero over zero and infinity over infinity are already gone, so each remaining zero or infinity
  // decides the result alone.
  if (zeroDenominator || format.IsInf(numerator)) return format.Zero(negative) | format.Infinity();
  if (format.IsInf(denominator) || zeroNumerator) return format.Zero(negative);
  // Below this exponent difference the quotient is under half the smallest denormal: at -151 a
  // single quotient is less than 2^-150, while the smallest denormal is 2^-149. Half exponents
  // differ by far less, so halves never get that low.
  const i32 underflow = format.precision == Precision::Double ? -1075 : -150;
  const RoundMode mode = RoundingOf(format);
  if (i32(format.Exponent(numerator)) - i32(format.Exponent(denominator)) >= underflow) {
    if (format.Exponent(quotient) != format.MaxExponent()) return format.Zero(negative) | format.Magnitude(quotient);
    // The quotient overflowed to an infinity or a NaN. Modes that round this sign toward zero stop
    // at the largest finite value, such as Down for a positive quotient; the others give infinity.
    const bool towardFinite =
        mode == RoundMode::TowardZero || (mode == RoundMode::Down && !negative) || (mode == RoundMode::Up && negative);
    return format.Zero(negative) | (towardFinite ? format.LargestFinite() : format.Infinity());
  }
  const bool awayFromZero = (mode == RoundMode::Up && !negative) || (mode == RoundMode::Down && negative);
  // A vanishing quotient becomes the smallest denormal, bit pattern 1, when the mode rounds away
  // from zero for this sign and outputs keep denormals; otherwise it is a signed zero.
  return format.Zero(negative) | (awayFromZero && KeepsOutput(format) ? 1 : 0);
}

}  // namespace qor::sc
