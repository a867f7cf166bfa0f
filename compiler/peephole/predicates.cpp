// The shared predicates and actions of the patterns.
#include "compiler/peephole/predicates.h"

#include <bit>
#include <cmath>
#include <map>
#include <tuple>

#include "common/one_of.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/evaluate/soft_float.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

// The low-bits proof follows a value through the instructions that make it, each of which may ask about two sources:
// a chain of such instructions that read one value twice would cost two to the power of its length, so it gives up
// after this many.
constexpr u32 kMaxRangeDepth = 8;
// Range claims are about one dword, so a claim of this many bits or more holds for an instruction
// without a look at its sources.
constexpr u32 kValueBits = 32;

// --- Compares ---

enum class CompareType { None, Signed, Unsigned, Float };

// Says how raw 64-bit operand values are to be read: type picks the ordering, bits the width they
// are cut or extended to. The default, None, stands for an opcode that OperandsOf does not know.
struct CompareOperands {
  CompareType type = CompareType::None;
  u32 bits = 0;
};

// A new compare opcode has to be listed here before it can be evaluated. An unlisted one makes
// PatEvaluateCompare answer false under each condition, and has its conditions inverted as integer
// ones.
CompareOperands OperandsOf(const SCMachineInst& compare) {
  switch (compare.Opcode()) {
    case VCmpI16: return {CompareType::Signed, 16};
    case VCmpU16: return {CompareType::Unsigned, 16};
    case SCmpselI32:
    case SCmpI32:
    case VCmpI32: return {CompareType::Signed, 32};
    case SCmpselU32:
    case SCmpU32:
    case VCmpU32: return {CompareType::Unsigned, 32};
    case VCmpI64: return {CompareType::Signed, 64};
    case VCmpU64: return {CompareType::Unsigned, 64};
    case VCmpF16: return {CompareType::Float, 16};
    case VCmpF32: return {CompareType::Float, 32};
    case VCmpF64: return {CompareType::Float, 64};
    default: return {};
  }
}

// Expects values already extended to T, so one body serves i64, u64 and double. Lg and the negated
// conditions end in the default and give false; HoldsFloat handles those itself before it comes
// here.
template <typename T>
bool HoldsOrdered(Cond condition, T a, T b) {
  switch (condition) {
    case Cond::Eq: return a == b;
    case Cond::Ne: return a != b;
    case Cond::Gt: return a > b;
    case Cond::Ge: return a >= b;
    case Cond::Lt: return a < b;
    case Cond::Le: return a <= b;
    default: return false;
  }
}

// A NaN makes every ordered condition false, and Ne and the negated ones true.
bool HoldsFloat(Cond condition, double a, double b) {
  switch (condition) {
    // Lg is not Ne: with a NaN on either side a < b and a > b are both false, so Lg is false where
    // Ne is true.
    case Cond::Lg: return a < b || a > b;
    case Cond::Ngt: return !(a > b);
    case Cond::Nge: return !(a >= b);
    case Cond::Nlt: return !(a < b);
    case Cond::Nle: return !(a <= b);
    case Cond::Nlg: return !(a < b || a > b);
    default: return HoldsOrdered(condition, a, b);
  }
}

// bits has to be at least 1, since 0 would shift by 64, which is undefined. SignExtend(0x80, 8)
// gives the 64-bit pattern of -128.
u64 SignExtend(u64 value, u32 bits) { return bits >= 64 ? value : u64(i64(value << (64 - bits)) >> (64 - bits)); }
u64 ZeroExtend(u64 value, u32 bits) { return bits >= 64 ? value : value & ((u64{1} << bits) - 1); }

// A denormal is flushed in its own width: a half one widens to a normal single.
double FloatValue(u64 bits, u32 width, bool flush) {
  const u32 mantissaBits = width == 64 ? 52 : width == 32 ? 23 : 10;
  const u64 signBit = u64{1} << (width - 1);
  const u64 mantissa = bits & ((u64{1} << mantissaBits) - 1);
  // With the sign masked off, the rest equals the mantissa just when the exponent field is zero.
  // The half 0x8001 has sign bit 0x8000 and mantissa 1, so it is denormal, and flushing leaves
  // 0x8000, a negative zero.
  const bool isDenormal = (bits & (signBit - 1)) == mantissa && mantissa != 0;
  if (flush && isDenormal) bits &= signBit;
  if (width == 64) return std::bit_cast<double>(bits);
  return std::bit_cast<float>(width == 16 ? PatHalfToFloatBits(u32(bits) & 0xFFFF) : u32(bits));
}

// Sources that run as the mode register stands admit either treatment in the program's meaning, so a compare may be
// answered under either; those of an unset mode are answered as kept, any other open ones as flushed.
bool FlushesSourcesWhenOpen(DenormMode mode) {
  const DenormalRun sources = DenormalRunsOf(mode).src;
  return sources == DenormalRun::Flushed || (sources == DenormalRun::AsModeRegister && mode != DenormMode::Unset);
}

// --- Ranges ---

bool HasSourceModifiers(const SCMachineInst& inst) {
  // The range and low-bits proofs reason about the plain operation on whole sources. Any of these
  // modifiers changes the result in a way their opcode cases do not model, so those proofs give up
  // on such an instruction.
  const SCMachineInstValu* const valu = inst.AsValu();
  return valu &&
         (valu->negMask || valu->absMask || valu->sextMask || valu->HasOutputModifiers() || valu->HasPartialDst());
}

// Only a whole dword of a result says what the result says.
const SCMachineInst* DefinerOfDword(const SCMachineSrcSlot& slot) {
  if (!IsRegisterOrToken(slot.operand) || slot.offset != 0 || slot.size != 4 || !slot.operand->def) return nullptr;
  return slot.operand->def;
}

// Serves bit-field widths as well as shifts. The low five bits count, so an immediate 33 acts as 1
// and 32 as 0. An amount in a register gives nullopt, which is not zero: callers then fall back on
// what holds for every amount, or prove nothing.
std::optional<u32> ImmediateShift(const SCMachineInst& inst, u32 index) {
  if (!inst.IsSrcImmediate(index)) return std::nullopt;
  return inst.GetSrc(index)->Imm32() & 31;
}

// What one question about a value has found so far of the instructions that make it. A chain of instructions that read
// one value twice asks again about what it has answered: each instruction is answered once for each claim and bit
// count, so a proof costs no more than the instructions it reaches. A claim still being proven, which only a value
// that depends on itself could ask about again, is answered as not holding. So is one that lies deeper than the walk
// may go: each instruction of a chain takes a few frames of the stack, and a program may hold chains of any length.
class RangeProof {
 public:
  // The claim is part of the key because one instruction may be asked about under several: 0xFF
  // fits in 8 unsigned bits but needs 9 signed ones. Whole has no bit count and is filed under 0.
  enum class Claim : u8 { Unsigned, Signed, Whole };
  static constexpr u32 kMaxDepth = 2048;

  template <typename Prove>
  bool Answer(const SCMachineInst& inst, Claim claim, u32 n, Prove prove) {
    // This refusal is not entered in the map, though the askers above may store a false they
    // derive from it. That loses a proof at worst, since false means not proven.
    if (depth_ == kMaxDepth) return false;
    // The false goes in before prove runs, so a question that comes back round a loop of values
    // finds it and stops. The iterator is used again after prove has added more entries, which
    // std::map allows; a container that moves its elements on insertion would break this.
    const auto [known, isNew] = answers_.try_emplace({&inst, claim, n}, false);
    if (!isNew) return known->second;
    ++depth_;
    const bool answer = prove();
    --depth_;
    known->second = answer;
    return answer;
  }

 private:
  // Keyed by the address of the instruction, so the answers are good only while the instructions
  // stay as they are. Each public predicate makes a new proof for its one question.
  std::map<std::tuple<const SCMachineInst*, Claim, u32>, bool> answers_;
  u32 depth_ = 0;
};

bool FitsUnsigned(const SCMachineSrcSlot& slot, u32 n, RangeProof& proof);
bool FitsSigned(const SCMachineSrcSlot& slot, u32 n, RangeProof& proof);

// A shift by s of at least n + 1 leaves n - 1 bits of a value of n - 1 + s; a shorter or unknown one keeps the bound of
// the value. Either way the value must be one that does not reach the sign bit, whose copies the shift brings in.
bool FitsUnsignedAfterArithmeticShift(const SCMachineInst& inst, u32 valueIndex, std::optional<u32> shift, u32 n,
                                      RangeProof& proof) {
  // With n = 4 and a shift of 8 the value may have 11 bits, of which 3 remain. A smaller or
  // unknown shift asks for n bits, which a right shift cannot widen. The cap of 31 keeps the
  // question meaningful: at 32 bits it would hold for any dword an instruction makes, even one
  // with its sign bit set.
  const u32 bits = shift && *shift >= n + 1 ? n - 1 + *shift : n;
  return FitsUnsigned(inst.GetSrcSlot(valueIndex), std::min(bits, kValueBits - 1), proof);
}

// Proves that the result is below 2^n, for an n under 32, which InstFitsUnsigned sees to. The
// signed minimum and maximum rely on that limit: both sources are then non-negative. False means
// not proven, so an opcode left out loses an optimization, while a wrong case breaks programs.
bool ProveFitsUnsigned(const SCMachineInst& inst, u32 n, RangeProof& proof) {
  if (HasSourceModifiers(inst)) return false;
  // The count is an i64 so that one below zero is refused instead of wrapping to a huge width.
  // Counts above 32 are cut to 32.
  const auto u = [&](u32 index, i64 bits) {
    return bits >= 0 && FitsUnsigned(inst.GetSrcSlot(index), u32(std::min<i64>(bits, kValueBits)), proof);
  };
  switch (inst.Opcode()) {
    case DsReadU16: return n >= 16;
    case DsReadU8: return n >= 8;
    case SAddI32:
    // Two values below 2^(n-1) add up to less than 2^n: for n = 9, 255 + 255 = 510 is below 512.
    // The test of n comes first because n - 1 is unsigned and at 0 would wrap to a width that
    // holds for nearly everything.
    case VAddU32: return n >= 1 && u(0, n - 1) && u(1, n - 1);
    case SAndB32:
    case VAndB32: return u(0, n) || u(1, n);
    case SAshrI32:
    case VAshrI32: return FitsUnsignedAfterArithmeticShift(inst, 0, ImmediateShift(inst, 1), n, proof);
    case VAshrrevI32: return FitsUnsignedAfterArithmeticShift(inst, 1, ImmediateShift(inst, 0), n, proof);
    case SLshrB32:
    case VLshrB32: {
      const std::optional<u32> s = ImmediateShift(inst, 1);
      if (!s) return u(0, n);
      // A right shift by 24 leaves at most 8 bits whatever the source holds. Otherwise the source
      // needs a bound of its own: for n = 8 and a shift of 4 it is 11 bits, of which 7 remain.
      return kValueBits - *s <= n || u(0, i64(n) - 1 + *s);
    }
    case VLshrrevB32: {
      const std::optional<u32> s = ImmediateShift(inst, 0);
      // The reversed form has the amount in source 0 and the value in source 1. For n = 8 and a
      // shift of 4 the value may have 12 bits; an unknown amount counts as 0, the weakest shift.
      return u(1, i64(n) + (s ? *s : 0));
    }
    case SMaxI32:
    case SMaxU32:
    case SMinI32:
    case SMinU32:
    case SOrB32:
    case SXorB32:
    case VMaxI32:
    case VMaxU32:
    case VMinI32:
    case VMinU32:
    case VOrB32:
    case VXorB32: return u(0, n) && u(1, n);
    // Source 0 is the lane mask and says nothing about the size of the result, which may be either
    // of the other two.
    case VCndmaskB32: return u(1, n) && u(2, n);
    case SMovB32:
    case VMovB32: return u(0, n);
    case VBfeU32: {
      const std::optional<u32> width = ImmediateShift(inst, 2);
      return (width && *width <= n) || u(0, n);
    }
    case VBfeI32: {
      const std::optional<u32> width = ImmediateShift(inst, 2);
      // The signed extract copies the top bit of the field upwards, so that bit must be known to
      // be zero. For n = 8 and a width of 9 it is bit 8 or higher of the source, which is clear in
      // a value below 256.
      return width && *width >= n + 1 && u(0, n);
    }
    default: return false;
  }
}

// Proves that the result, read as signed, lies from -2^(n-1) to 2^(n-1) - 1. Refusing n = 0 at the
// start lets the cases below compute n - 1 without wrapping. Where a result is known to be
// non-negative, the cases ask for n - 1 unsigned bits, which leaves the sign bit clear.
bool ProveFitsSigned(const SCMachineInst& inst, u32 n, RangeProof& proof) {
  if (n == 0 || HasSourceModifiers(inst)) return false;
  const auto s = [&](u32 index, i64 bits) {
    return bits >= 1 && FitsSigned(inst.GetSrcSlot(index), u32(std::min<i64>(bits, kValueBits)), proof);
  };
  const auto u = [&](u32 index, i64 bits) {
    return bits >= 0 && FitsUnsigned(inst.GetSrcSlot(index), u32(std::min<i64>(bits, kValueBits)), proof);
  };
  switch (inst.Opcode()) {
    case DsReadI16: return n >= 16;
    case DsReadI8: return n >= 8;
    // A zero-extended value needs one bit more to stay positive: 0xFFFF is 65535, past the signed
    // 16-bit maximum of 32767.
    case DsReadU16: return n >= 17;
    case DsReadU8: return n >= 9;
    case SAddI32:
    // For n = 9 two sources from -128 to 127 add up to a value from -256 to 254, which nine signed
    // bits hold. At n = 1 the count of 0 is turned down by s.
    case VAddU32: return s(0, n - 1) && s(1, n - 1);
    // A mask may be all ones: only a non-negative side bounds the result alone.
    case SAndB32:
    case VAndB32: return (s(0, n) && s(1, n)) || u(0, n - 1) || u(1, n - 1);
    case SAshrI32:
    case VAshrI32: {
      const std::optional<u32> shift = ImmediateShift(inst, 1);
      // Each place shifted out takes one significant bit away, so for n = 8 and a shift of 16 a
      // source of 24 signed bits will do.
      return s(0, i64(n) + (shift ? *shift : 0));
    }
    case VAshrrevI32: {
      const std::optional<u32> shift = ImmediateShift(inst, 0);
      return s(1, i64(n) + (shift ? *shift : 0));
    }
    case SLshrB32:
    case VLshrB32: {
      const std::optional<u32> shift = ImmediateShift(inst, 1);
      // A logical shift brings in zeros and so turns a negative source into a large positive
      // number; hence the unsigned question. For n = 8 and a shift of 4 the source may have 11
      // bits, and 2047 >> 4 is 127, the largest signed 8-bit value.
      return u(0, i64(n) - 1 + (shift ? *shift : 0));
    }
    case VLshrrevB32: {
      const std::optional<u32> shift = ImmediateShift(inst, 0);
      return u(1, i64(n) - 1 + (shift ? *shift : 0));
    }
    case SMaxI32:
    case SMinI32:
    case SOrB32:
    case SXorB32:
    case VMaxI32:
    case VMinI32:
    case VOrB32:
    case VXorB32: return s(0, n) && s(1, n);
    case SMaxU32:
    case SMinU32:
    case VMaxU32:
    case VMinU32: return u(0, n - 1) && u(1, n - 1);
    case VCndmaskB32: return s(1, n) && s(2, n);
    case SMovB32:
    case VMovB32: return s(0, n);
    case VBfeI32: {
      const std::optional<u32> width = ImmediateShift(inst, 2);
      return (width && *width <= n) || s(0, n);
    }
    case VBfeU32: {
      const std::optional<u32> width = ImmediateShift(inst, 2);
      return (width && *width <= n - 1) || u(0, n - 1);
    }
    default: return false;
  }
}

// The proofs reach an instruction through here, not by calling ProveFitsUnsigned directly; this is
// what lets a value read twice be proven once.
bool InstFitsUnsigned(const SCMachineInst& inst, u32 n, RangeProof& proof) {
  if (n >= kValueBits) return true;
  return proof.Answer(inst, RangeProof::Claim::Unsigned, n, [&] { return ProveFitsUnsigned(inst, n, proof); });
}

bool InstFitsSigned(const SCMachineInst& inst, u32 n, RangeProof& proof) {
  if (n >= kValueBits) return true;
  return proof.Answer(inst, RangeProof::Claim::Signed, n, [&] { return ProveFitsSigned(inst, n, proof); });
}

bool FitsUnsigned(const SCMachineSrcSlot& slot, u32 n, RangeProof& proof) {
  if (slot.operand && slot.operand->IsImmediate()) {
    // The byte offset picks a dword out of a 64-bit immediate: offset 4 shifts by 32. Below, the
    // test of n comes before the shift by n, since shifting a u32 by 32 or more is undefined.
    const u32 value = u32(slot.operand->value >> (8 * slot.offset % 64));
    return n >= kValueBits || (value >> n) == 0;
  }
  const SCMachineInst* const definer = DefinerOfDword(slot);
  return definer && InstFitsUnsigned(*definer, n, proof);
}

bool FitsSigned(const SCMachineSrcSlot& slot, u32 n, RangeProof& proof) {
  if (slot.operand && slot.operand->IsImmediate()) {
    const u32 value = u32(slot.operand->value >> (8 * slot.offset % 64));
    // With n = 8, 0xFFFFFF80 survives the extension from bit 7 and fits as -128, while 0x80 turns
    // into 0xFFFFFF80 and does not fit. The test for n > 0 keeps SignExtend from a shift by 64.
    return n >= kValueBits || (n > 0 && u32(SignExtend(value, n)) == value);
  }
  const SCMachineInst* const definer = DefinerOfDword(slot);
  return definer && InstFitsSigned(*definer, n, proof);
}

// --- Low zero bits ---

bool LowBitsClear(const SCMachineSrcSlot& slot, u32 n, u32 depth);

// Proves that the low n bits of the result are zero. Unlike the range proofs it keeps no record of
// its answers, so depth alone bounds the work. Asking about zero bits holds at any depth.
bool InstLowBitsClear(const SCMachineInst& inst, u32 n, u32 depth) {
  if (n == 0) return true;
  if (depth > kMaxRangeDepth || HasSourceModifiers(inst)) return false;
  const auto clear = [&](u32 index, u32 bits) { return LowBitsClear(inst.GetSrcSlot(index), bits, depth + 1); };
  switch (inst.Opcode()) {
    case SAndB32:
    case VAndB32:
    // A product has at least the low zero bits of each factor.
    case SMulI32:
    case VMulLoU32:
    case VMulLoI32:
    case VMulU32U24:
    case VMulI32I24: return clear(0, n) || clear(1, n);
    case SAddI32:
    case SAddU32:
    case VAddU32:
    case VAddI32:
    case VAddCoU32:
    case SSubI32:
    case SSubU32:
    case VSubU32:
    case SOrB32:
    case VOrB32:
    case SXorB32:
    // Carries and borrows run upwards, so nothing can disturb the low bits when both sources have
    // them clear: 0x30 - 0x10 = 0x20 keeps its four zeros.
    case VXorB32: return clear(0, n) && clear(1, n);
    case SLshlB32: {
      const std::optional<u32> shift = ImmediateShift(inst, 1);
      // The shift supplies zeros itself: for n = 5 and a shift of 3 the source needs only its low
      // two bits clear. An unknown amount proves nothing here.
      return shift && (*shift >= n || clear(0, n - *shift));
    }
    case VLshlrevB32: {
      const std::optional<u32> shift = ImmediateShift(inst, 0);
      return shift && (*shift >= n || clear(1, n - *shift));
    }
    case SMovB32:
    case VMovB32:
    case VReadfirstlaneB32: return clear(0, n);
    default: return false;
  }
}

// The source of a merge that writes the dword at `offset` of its result, whole.
std::optional<SCMachineSrcSlot> MergedDword(const SCMachineInst& merge, u32 offset) {
  // The sources lie end to end in the result, the first at byte 0. With sources of 4, 8 and 4
  // bytes, offset 12 finds the third. Offset 4 finds the second, which is no dword, and offset 8
  // falls inside it; both give nullopt.
  u32 start = 0;
  for (u32 i = 0; i < merge.GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot source = merge.GetSrcSlot(i);
    if (start == offset) return source.size == 4 ? std::optional(source) : std::nullopt;
    start += source.size;
    if (start > offset) return std::nullopt;
  }
  return std::nullopt;
}

// Of a value wider than a dword, the slot's first dword.
bool LowBitsClear(const SCMachineSrcSlot& slot, u32 n, u32 depth) {
  if (slot.operand && slot.operand->IsImmediate()) {
    const u32 value = u32(slot.operand->value >> (8 * slot.offset % 64));
    return (value & LowMask(std::min(n, kValueBits))) == 0;
  }
  if (IsRegisterOrToken(slot.operand) && slot.operand->def && slot.operand->def->Is(Merge) && depth <= kMaxRangeDepth) {
    const std::optional<SCMachineSrcSlot> dword = MergedDword(*slot.operand->def, slot.offset);
    return dword && LowBitsClear(*dword, n, depth + 1);
  }
  // The low bits of an eight-byte read lie in its first dword. The new slot has size 4, so this
  // step is taken once at most.
  if (slot.size == 8) return LowBitsClear({slot.operand, 4, slot.offset}, n, depth);
  const SCMachineInst* const definer = DefinerOfDword(slot);
  return definer && InstLowBitsClear(*definer, n, depth);
}

// --- Whole floats ---

constexpr u32 kMinWholeExponent = 150;  // From 2^23 on every float is whole.
constexpr u32 kMaxFiniteExponent = 254;

// 2^23 is 0x4B000000, with exponent field 150, the smallest that passes; infinity and NaN have 255
// and fail. False means not proven: 1.0f has exponent field 127 and is turned down.
bool IsWholeImmediate(u32 bits) {
  const u32 exponent = bits >> 23 & 0xFF;
  return bits == 0 || (exponent >= kMinWholeExponent && exponent <= kMaxFiniteExponent);
}

bool IsWhole(const SCMachineSrcSlot& slot, RangeProof& proof);

// 2^x is whole for a whole x only when x is not negative.
bool IsNonNegativeWhole(const SCMachineSrcSlot& slot) {
  if (slot.operand && slot.operand->IsImmediate()) {
    const u32 bits = slot.operand->Imm32();
    return !(bits >> 31) && IsWholeImmediate(bits);
  }
  const SCMachineInst* const definer = DefinerOfDword(slot);
  // These conversions start from unsigned integers, so their results cannot be negative. A negate
  // would undo that, hence no modifiers: 2^-1 is 0.5, which is not whole.
  return definer && !HasSourceModifiers(*definer) &&
         definer->Is(VCvtF32U32, VCvtF32Ubyte0, VCvtF32Ubyte1, VCvtF32Ubyte2, VCvtF32Ubyte3);
}

// Unlike the range proofs this one lets most modifiers pass: a whole number stays whole when it is
// negated, made absolute, doubled or clamped to the range from 0 to 1.
bool ProveWholeResult(const SCMachineInst& inst, RangeProof& proof) {
  // Halving a whole number need not leave one.
  if (const SCMachineInstValu* const valu = inst.AsValu(); valu && valu->omod == OutputModifier::Half) return false;
  const auto whole = [&](std::initializer_list<u32> indices) {
    return std::ranges::all_of(indices, [&](u32 i) { return IsWhole(inst.GetSrcSlot(i), proof); });
  };
  switch (inst.Opcode()) {
    case VCeilF32:
    case VFloorF32:
    case VRndneF32:
    case VTruncF32:
    case VCubeidF32:
    case VCvtF32I32:
    case VCvtF32U32:
    case VCvtF32Ubyte0:
    case VCvtF32Ubyte1:
    case VCvtF32Ubyte2:
    case VCvtF32Ubyte3: return true;
    // Rounding does not spoil these. A sum or product of whole numbers is exact below 2^24, and
    // from there on whatever float it is rounded to is whole anyway.
    case VAddF32:
    case VSubF32:
    case VMulF32:
    case VMulLegacyF32:
    case VMaxF32:
    case VMaxLegacyF32:
    case VMinF32:
    case VMinLegacyF32: return whole({0, 1});
    // The accumulating forms add their destination's old value, which they read as source 2.
    case VMacF32:
    case VMacLegacyF32:
    case VFmaF32:
    case VMadF32:
    case VMadLegacyF32:
    case VMadakF32:
    case VMadmkF32:
    case VMax3F32:
    case VMin3F32:
    case VMed3F32: return whole({0, 1, 2});
    case VCndmaskB32: return whole({1, 2});
    case VExpF32:
    case VExpLegacyF32: return IsNonNegativeWhole(inst.GetSrcSlot(0));
    default: return false;
  }
}

bool IsWhole(const SCMachineSrcSlot& slot, RangeProof& proof) {
  if (slot.operand && slot.operand->IsImmediate()) return IsWholeImmediate(slot.operand->Imm32());
  const SCMachineInst* const definer = DefinerOfDword(slot);
  return definer &&
         proof.Answer(*definer, RangeProof::Claim::Whole, 0, [&] { return ProveWholeResult(*definer, proof); });
}

// Compares registers or values, not operand pointers, so two operand objects that name one
// register match. Size and offset must agree as well, since two parts of a wide register share its
// number. A missing operand matches nothing, not even another missing one.
bool AreSameSources(const SCMachineSrcSlot& a, const SCMachineSrcSlot& b) {
  if (!a.operand || !b.operand || a.size != b.size || a.offset != b.offset) return false;
  if (a.operand->kind != b.operand->kind) return false;
  return a.operand->IsImmediate() ? a.operand->value == b.operand->value : a.operand->reg == b.operand->reg;
}

bool IsScalarRegisterKind(OperandKind kind) {
  return kind == OperandKind::Sgpr || kind == OperandKind::VirtualSgpr || kind == OperandKind::LaneMask;
}

}  // namespace

// --- Compares ---

SCCompareCond PatGetSwappedCompareCondition(SCCompareCond condition) {
  // Gives the condition that holds for (b, a) when the given one holds for (a, b): 3 < 5 becomes 5
  // > 3. This is not inversion: Ge becomes Le, not Lt. Eq, Ne, Lg and Nlg are symmetric and come
  // back as they are.
  switch (condition) {
    case Cond::Gt: return Cond::Lt;
    case Cond::Lt: return Cond::Gt;
    case Cond::Ge: return Cond::Le;
    case Cond::Le: return Cond::Ge;
    case Cond::Ngt: return Cond::Nlt;
    case Cond::Nlt: return Cond::Ngt;
    case Cond::Nge: return Cond::Nle;
    case Cond::Nle: return Cond::Nge;
    default: return condition;
  }
}

// Gives the condition that is true where the compare's own is false. For floats Gt pairs with Ngt,
// not Le, because a NaN makes Gt and Le both false. A condition that is not in the chosen table
// comes back unchanged, so a result equal to the input means that no inverse was found.
SCCompareCond PatGetInvertedCompareCondition(const SCMachineInst& compare) {
  const Cond condition = compare.GetCondition();
  constexpr std::pair<Cond, Cond> kIntegerPairs[] = {{Cond::Eq, Cond::Ne}, {Cond::Gt, Cond::Le}, {Cond::Ge, Cond::Lt}};
  constexpr std::pair<Cond, Cond> kFloatPairs[] = {{Cond::Eq, Cond::Ne},  {Cond::Gt, Cond::Ngt}, {Cond::Ge, Cond::Nge},
                                                   {Cond::Lt, Cond::Nlt}, {Cond::Le, Cond::Nle}, {Cond::Lg, Cond::Nlg}};
  const bool isFloat = OperandsOf(compare).type == CompareType::Float;
  using Pairs = std::span<const std::pair<Cond, Cond>>;
  for (const auto& [a, b] : isFloat ? Pairs(kFloatPairs) : Pairs(kIntegerPairs)) {
    if (condition == a) return b;
    if (condition == b) return a;
  }
  return condition;
}

// Works out the compare for two constants. The opcode gives type and width, while the condition
// comes separately so that a caller may try another one. Bits above the width do not count: to
// VCmpI16 both 0xFFFF and 0x1FFFF are -1. False also stands for an opcode that OperandsOf does not
// know.
bool PatEvaluateCompare(const SCMachineInst& compare, SCCompareCond condition, u64 a, u64 b) {
  const CompareOperands operands = OperandsOf(compare);
  switch (operands.type) {
    case CompareType::None: return false;
    case CompareType::Signed:
      return HoldsOrdered(condition, i64(SignExtend(a, operands.bits)), i64(SignExtend(b, operands.bits)));
    case CompareType::Unsigned:
      return HoldsOrdered(condition, ZeroExtend(a, operands.bits), ZeroExtend(b, operands.bits));
    case CompareType::Float: break;
  }
  const SCIsaGeneration& isa = compare.Compiler().Isa();
  const SCMachineInstValu* const valu = compare.AsValu();
  // Flushing can change the answer: the single 0x00000001 equals zero when it is flushed and is
  // greater than zero when it is kept.
  const bool flush = valu && isa.IsFloatModeOpcode(compare.Opcode()) && FlushesSourcesWhenOpen(valu->denormMode);
  return HoldsFloat(condition, FloatValue(a, operands.bits, flush), FloatValue(b, operands.bits, flush));
}

// Bit 0 answers (a0, b0), bit 1 (a0, b1), bit 2 (a1, b0) and bit 3 (a1, b1). For Lt with a = 1 or
// 5 and b = 3 or 7, only 5 < 3 fails, so the table is 0b1011.
u32 PatCompareTruthTable(const SCMachineInst& compare, u64 a0, u64 a1, u64 b0, u64 b1) {
  const Cond condition = compare.GetCondition();
  const std::pair<u64, u64> pairs[] = {{a0, b0}, {a0, b1}, {a1, b0}, {a1, b1}};
  u32 table = 0;
  for (u32 bit = 0; bit < std::size(pairs); ++bit) {
    table |= u32(PatEvaluateCompare(compare, condition, pairs[bit].first, pairs[bit].second)) << bit;
  }
  return table;
}

// True when a compare of a select between a0 and a1 gives back the select's own mask: false for
// a0, true for a1. For Eq with a0 = 0 and a1 = 1 that is so with b = 1 but not with b = 0. An
// unknown opcode fails the second test.
bool PatCompareSelectsSecond(const SCMachineInst& compare, u64 a0, u64 a1, u64 b) {
  const Cond condition = compare.GetCondition();
  return !PatEvaluateCompare(compare, condition, a0, b) && PatEvaluateCompare(compare, condition, a1, b);
}

// b's source j reads what a made of its source i: an absolute value there hides a's negate, -|(-x)| == -|x|; without
// one the negates cancel or add.
void PatCombineSourceModifiers(const SCMachineInst& a, u32 i, const SCMachineInst& b, u32 j, SCMachineInst& target) {
  const SCMachineInstValu* const inner = a.AsValu();
  const SCMachineInstValu* const outer = b.AsValu();
  const bool absA = inner && inner->GetSrcAbs(i), negA = inner && inner->GetSrcNeg(i);
  const bool absB = outer && outer->GetSrcAbs(j), negB = outer && outer->GetSrcNeg(j);
  // The target must be a vector instruction, and its source 0 takes the combined modifiers. If a
  // reads -|x| and b negates the result, the absolute value stays and the two negates cancel,
  // which leaves |x|.
  SCMachineInstValu& valu = *target.AsValu();
  valu.SetSrcAbs(0, absA || absB);
  valu.SetSrcNeg(0, absB ? negB : negA != negB);
  target.FoldImmediateSourceModifiers(0);
}

// --- Uses ---

bool PatAllUsesAreLdsAccesses(const Match& match, const SCMachineOperand* value) {
  // Source 0 is where a data-share instruction takes its address, so a value that is also stored
  // as data fails. A value without uses passes, as all_of holds for an empty list.
  return std::ranges::all_of(match.Uses().UsesOf(value),
                             [](const SCUse& use) { return use.srcIndex == 0 && use.inst->IsDs(); });
}

bool PatAllUsesHaveOpcode(const SCMachineInst& inst, MachineOp opcode, const Match& match) {
  return std::ranges::all_of(match.Uses().UsesOf(inst.GetDst()),
                             [&](const SCUse& use) { return use.inst->Opcode() == opcode; });
}

bool PatAllUsesAreCubeOps(const SCMachineInst& inst, const Match& match) {
  return std::ranges::all_of(match.Uses().UsesOf(inst.GetDst()), [](const SCUse& use) {
    return use.inst->Is(VCubeidF32, VCubemaF32, VCubescF32, VCubetcF32);
  });
}

bool PatIsByteRangeUnused(const Match& match, const SCMachineOperand* value, u32 begin, u32 end) {
  return std::ranges::none_of(match.Uses().UsesOf(value), [&](const SCUse& use) {
    const SCMachineSrcSlot slot = use.inst->GetSrcSlot(use.srcIndex);
    const u32 first = slot.offset, last = slot.offset + slot.size;
    // The three tests catch a read that starts inside the range, ends inside it or covers it.
    // Ranges that merely touch do not overlap: for bytes 0 to 4, a read of bytes 4 to 8 passes
    // none of them.
    return (begin <= first && first < end) || (begin < last && last <= end) || (first <= begin && end <= last);
  });
}

// --- Ranges ---

bool PatOperandFitsInUnsignedBits(const SCMachineSrcSlot& slot, u32 n) {
  RangeProof proof;
  return FitsUnsigned(slot, n, proof);
}

bool PatOperandFitsInSignedBits(const SCMachineSrcSlot& slot, u32 n) {
  RangeProof proof;
  return FitsSigned(slot, n, proof);
}

bool PatFitsInUnsignedBits(const SCMachineInst& inst, u32 n) {
  RangeProof proof;
  return InstFitsUnsigned(inst, n, proof);
}

bool PatFitsInSignedBits(const SCMachineInst& inst, u32 n) {
  RangeProof proof;
  return InstFitsSigned(inst, n, proof);
}

bool PatIsIntegralFloat(const SCMachineSrcSlot& slot) {
  RangeProof proof;
  return IsWhole(slot, proof);
}
bool PatHasLowBitsClear(const SCMachineSrcSlot& slot, u32 n) { return LowBitsClear(slot, n, 0); }

// Asks whether a median with constants x and y does the work of a clamp to the range from 0 to 1.
// The output modifier scales after the median, so the upper constant has to be 1 divided by the
// scale: med3(v, 0, 0.5) times 2 equals v times 2 clamped, as v = 0.4 gives 0.8 both ways and v =
// 3 gives 1.
bool PatIsMed3UnitClamp(u64 x, u64 y, const SCMachineInst& med3) {
  const SCMachineInstValu& valu = *med3.AsValu();
  float bound = 0;
  switch (valu.omod) {
    case OutputModifier::None: bound = 1.0f; break;
    case OutputModifier::Times2: bound = 0.5f; break;
    case OutputModifier::Times4: bound = 0.25f; break;
    case OutputModifier::Half: bound = 2.0f; break;
    default: return false;
  }
  float lo = std::bit_cast<float>(u32(x)), hi = std::bit_cast<float>(u32(y));
  if (lo > hi) std::swap(lo, hi);
  // With clamp already set the constants need only be no tighter than the clamp, since it cuts off
  // the rest. A NaN constant is refused.
  if (valu.clamp) return !std::isnan(lo) && !std::isnan(hi) && lo <= 0.0f && hi >= bound;
  return lo == 0.0f && hi == bound;
}

u32 PatHalfToFloatBits(u32 half) { return std::bit_cast<u32>(HalfToHostFloat(u16(half))); }

// --- Offsets of data-share instructions ---

bool PatIsLdsAddressFoldSafe(const Match& match, const SCMachineInst& inst, const SCMachineOperand* base) {
  const SCIsaGeneration& isa = match.Compiler().Isa();
  const auto* const ds = inst.As<SCMachineInstDs>();
  if (!ds || isa.AllowsLdsAddressFold(inst.Opcode(), ds->gds)) return true;
  if (match.Compiler().IsOptionEnabled(Option::FoldLdsOffsets)) return true;
  // An immediate base is accepted without the proof that a register needs below.
  if (!IsRegisterOrToken(base)) return true;
  // Some access through the base is already offset without permission, so the base is taken to stay in range.
  for (const SCUse& use : match.Uses().UsesOf(base)) {
    const auto* const other = use.inst->As<SCMachineInstDs>();
    if (use.srcIndex != 0 || !other || isa.AllowsLdsAddressFold(other->Opcode(), other->gds)) continue;
    if (other->HasTwoOffsets() || other->offset0 != 0) return true;
  }
  // The last resort is a proof that the base lies below 2^31. A base without a definer cannot be
  // proven and blocks the fold.
  return base->def && PatFitsInUnsignedBits(*base->def, 31);
}

bool PatCanFoldIntoDsOffsets(const Match& match, const SCMachineInst& inst, const SCMachineOperand* base, u32 add) {
  if (!PatIsLdsAddressFoldSafe(match, inst, base)) return false;
  const auto& ds = inst.Cast<SCMachineInstDs>();
  const u32 scale = GetDsOffsetScaleLog2(inst);
  const u32 unit = 1u << scale;
  // The offsets are encoded in units of the access size, while add is in bytes, so the sums are
  // made in bytes. With a scale of 2, offsets 1 and 2 and an add of 16, they are 20 and 24,
  // encoded as 5 and 6. An add of 2 would give 6, no multiple of 4, and is refused.
  const u32 a0 = (ds.offset0 << scale) + add, a1 = (ds.offset1 << scale) + add;
  constexpr u32 kOffsetLimit = 256;
  return a0 % unit == 0 && a1 % unit == 0 && (a0 >> scale) < kOffsetLimit && (a1 >> scale) < kOffsetLimit;
}

// Relies on the rule binding the matched access as "r" and listing the new access last among its
// targets. The second offset is carried over only for an access that has two.
void PatCopyLdsOffsetsAndGds(Match& match) {
  const auto& matched = match.Inst("r")->Cast<SCMachineInstDs>();
  auto& access = PatReplacement(match, match.Pattern().targets.size() - 1).Cast<SCMachineInstDs>();
  access.offset0 = matched.offset0;
  if (matched.HasTwoOffsets()) access.offset1 = matched.offset1;
  access.gds = matched.gds;
}

// --- Output modifiers ---

bool PatCanFoldOutputModifiers(const SCMachineInst& inst, const Match& match) {
  const SCMachineInstValu* const outer = inst.AsValu();
  // Of the two 16-bit modes a move hands over only the clamping of half overflows; the other asks for nothing.
  const bool halfMode = outer && outer->halfResultMode == HalfResultMode::ClampOverflow;
  if (!outer || !(outer->clamp || outer->omod != OutputModifier::None || halfMode)) return false;
  // The fold changes the definer itself, so another reader of its result would see the modified
  // value.
  if (match.Uses().HasMoreUses(inst.GetSrc(0), 1)) return false;
  const SCMachineInst* const definer = inst.GetSrcDef(0);
  const SCMachineInstValu* const inner = definer ? definer->AsValu() : nullptr;
  if (!inner) return false;
  if (outer->omod != OutputModifier::None && !inner->SupportsOutputModifier()) return false;
  if (outer->clamp && !inner->SupportsClamp()) return false;
  if (halfMode && !inner->HasHalfFloatResult()) return false;
  // A modifier scales before the clamp does its work, so one that follows a clamp cannot move into
  // the same instruction: 0.75 clamped and then doubled is 1.5, but doubled and then clamped it is
  // 1.
  if (inner->clamp && outer->omod != OutputModifier::None) return false;
  const i32 sum = i32(ToUnderlying(outer->omod)) + i32(ToUnderlying(inner->omod));
  // PatFoldOutputModifiers casts the same sum back to an OutputModifier, so the sum must stay
  // within the values accepted here.
  return sum >= -1 && sum <= 2;
}

// An output modifier flushes the denormals of the result.
void PatFoldOutputModifiers(SCMachineInst& inst) {
  // Both pointers are dereferenced unchecked: PatCanFoldOutputModifiers must have accepted this
  // instruction first. The modifiers move to the definer in place.
  SCMachineInstValu& outer = *inst.AsValu();
  SCMachineInstValu& inner = *inst.GetSrcDef(0)->AsValu();
  inner.clamp |= outer.clamp;
  if (outer.halfResultMode == HalfResultMode::ClampOverflow) inner.halfResultMode = HalfResultMode::ClampOverflow;
  inner.omod = OutputModifier(i8(ToUnderlying(inner.omod) + ToUnderlying(outer.omod)));
  if (inner.omod != OutputModifier::None && inner.denormMode != DenormMode::Unset &&
      inst.Compiler().Isa().IsFloatModeOpcode(inner.Opcode())) {
    inner.denormMode = DenormModeOf({DenormalSidesOf(inner.denormMode).src, Denormals::Flush});
  }
  // Cleared because the definer now applies them; left here, they would scale the value a second
  // time.
  outer.clamp = false;
  outer.omod = OutputModifier::None;
}

// --- Attributes of memory instructions ---

namespace {

// The addressing fields, which are idxen, offen, addr64 and offset, are left out on purpose, as
// each caller treats them differently. An attribute added to the buffer class has to be added here
// too, or replacements lose it.
void CopyCommonBufferAttributes(const SCMachineInstBuffer& from, SCMachineInstBuffer& to) {
  to.scope = from.scope;
  to.ordering = from.ordering;
  to.atomicOp = from.atomicOp;
  to.glc = from.glc;
  to.slc = from.slc;
  to.tfe = from.tfe;
  to.scratchAccess = from.scratchAccess;
  to.rangeCheck = from.rangeCheck;
  to.stride = from.stride;
  to.flags.Set(MachineInstFlag::Vskip, from.Has(MachineInstFlag::Vskip));
}

}  // namespace

void PatCopyBufferStoreAttributes(const SCMachineInst& from, SCMachineInst& to) {
  const auto& source = from.Cast<SCMachineInstBuffer>();
  auto& target = to.Cast<SCMachineInstBuffer>();
  CopyCommonBufferAttributes(source, target);
  target.idxen = source.idxen;
  target.offen = source.offen;
  target.addr64 = source.addr64;
  target.offset = source.offset;
}

// The addressing flags of the target stay as its rule set them; the offset alone is derived from
// the source. The sum is not checked here, so the rule must know that it can be encoded.
void PatCopyBufferStoreAttributesAddOffset(const SCMachineInst& from, SCMachineInst& to, u32 add) {
  const auto& source = from.Cast<SCMachineInstBuffer>();
  auto& target = to.Cast<SCMachineInstBuffer>();
  target.offset = source.offset + add;
  CopyCommonBufferAttributes(source, target);
}

void PatCopyBufferLoadAttributes(const SCMachineInst& from, SCMachineInst& to) {
  const auto& source = from.Cast<SCMachineInstBuffer>();
  auto& target = to.Cast<SCMachineInstBuffer>();
  CopyCommonBufferAttributes(source, target);
  target.offset = source.offset;
}

// Where the hardware adds the buffer offset to the data-share address by itself, that offset is
// taken off beforehand: with a store offset of 32 and a load offset of 16 the add gets 16, and the
// load brings the address back to 32. A negative difference wraps, and the 32-bit addition undoes
// the wrap.
void PatCopyBufferLoadScalarOffset(const Match& match, const SCMachineInst& load, const SCMachineInst& store,
                                   SCMachineInst& add, SCMachineInst& newLoad) {
  const u32 storeOffset = store.Cast<SCMachineInstDs>().offset0;
  const u32 loadOffset = load.Cast<SCMachineInstBuffer>().offset;
  const bool relative = match.Compiler().Isa().LdsLoadAddsBufferOffset();
  add.SetSrcImm32(1, relative ? storeOffset - loadOffset : storeOffset);
  PatCopyBufferStoreAttributes(load, newLoad);
  newLoad.Cast<SCMachineInstBufferLoad>().toLds = true;
}

// Expects root to come after load in the block. The load can be repeated at root only if nothing
// in between may have changed memory or its ordering, so one store, atomic or fence is enough to
// refuse.
bool PatIsLoadReissuableAt(const SCMachineInst& load, const SCMachineInst& root) {
  if (load.Block() != root.Block()) return false;
  for (const SCMachineInst* inst = load.Next(); inst && inst != &root; inst = inst->Next()) {
    if (inst->IsStore() || inst->IsAtomic() || inst->Class() == MachineClass::Fence) return false;
  }
  return true;
}

// Copies field by field: an attribute added to the image class has to be added here too, or the
// replacement keeps whatever value it was made with.
void PatCopyImageAttributes(const SCMachineInst& from, SCMachineInst& to) {
  const auto& source = from.Cast<SCMachineInstImage>();
  auto& target = to.Cast<SCMachineInstImage>();
  target.channelMask = source.channelMask;
  target.dim = source.dim;
  target.borderColorKind = source.borderColorKind;
  target.atomicOp = source.atomicOp;
  target.unorm = source.unorm;
  target.glc = source.glc;
  target.slc = source.slc;
  target.tfe = source.tfe;
  target.lwe = source.lwe;
  target.d16 = source.d16;
  target.a16 = source.a16;
  target.withClamp = source.withClamp;
  target.withBias = source.withBias;
  target.withOffset = source.withOffset;
  target.withCompare = source.withCompare;
  target.sampleInfoFlag = source.sampleInfoFlag;
  target.flags.Set(MachineInstFlag::Vskip, source.Has(MachineInstFlag::Vskip));
}

// --- Uniform loads ---

void PatFillUniformBufferLoad(const SCMachineInst& load, SCMachineInst* read0, SCMachineInst* read1,
                              SCMachineInst* strideMultiply, SCMachineInst& offsetAdd, SCMachineInst& scalarLoad,
                              SCMachineInst& merge) {
  // Runs along the address dwords of the load: read0 takes the first and read1 the next, or the
  // first when there is no read0. A load whose address starts at byte 8 is thus read at 8 and 12.
  u16 offset = load.GetSrcSlot(0).offset;
  if (read0) {
    SCMachineSrcSlot& slot = read0->MutableSrcSlot(0);
    slot.offset = offset;
    slot.size = 4;
    offset += 4;
  }
  if (read1) {
    SCMachineSrcSlot& slot = read1->MutableSrcSlot(0);
    slot.offset = offset;
    slot.size = 4;
  }
  const auto& buffer = load.Cast<SCMachineInstBuffer>();
  // A stride of 0 leaves the multiplier as the rule wrote it.
  if (strideMultiply && buffer.stride != 0) strideMultiply->SetSrcImm32(1, buffer.stride);
  offsetAdd.SetSrcImm32(1, buffer.offset);
  // The replacement is made without knowing the width of the load. The new load and the merge's
  // source both take it from the merge's result, so that the merge copies the whole value.
  scalarLoad.GetDst()->size = merge.GetDst()->size;
  merge.MutableSrcSlot(0).size = merge.GetDst()->size;
}

void PatFillUniformPointerLoad(SCMachineInst& lowRead, SCMachineInst* highRead, SCMachineInst* add, u64 offset,
                               SCMachineInst& scalarLoad, SCMachineInst& merge) {
  lowRead.MutableSrcSlot(0).size = 4;
  if (highRead) {
    SCMachineSrcSlot& slot = highRead->MutableSrcSlot(0);
    // The high half starts four bytes after wherever the pointer itself starts, so a pointer at
    // byte 8 is read at 8 and 12. The low read keeps its offset and is just cut to a dword.
    slot.offset += 4;
    slot.size = 4;
  }
  if (add) add->SetSrcImm64(1, offset);
  scalarLoad.GetDst()->size = merge.GetDst()->size;
  merge.MutableSrcSlot(0).size = merge.GetDst()->size;
}

bool PatCanScalarizeLaneIndexedLoad(const Match& match, const SCMachineInst& load, const SCMachineInst& store,
                                    const SCMachineOperand* base) {
  if (!match.Compiler().Isa().AllowsLdsLoad()) return false;
  if (load.Block() != store.Block()) return false;
  // The load that replaces this one writes to the data share, so no other reader may depend on the
  // register result.
  if (match.Uses().HasMoreUses(load.GetDst(), 1)) return false;
  if (!IsRegisterOrToken(base)) return true;
  // A register that nothing defines is marked nowhere, and may hold a value of its own in each lane: M0 would take the
  // first lane's.
  return base->def && !match.IsDivergent(base->def);
}

// --- Source slots ---

void PatSelectOperandDword(SCMachineInst& inst, u32 index, u32 offset) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  // A wide immediate is replaced by its chosen dword: with offset 4, 0x0000000500000007 becomes 5.
  // Other operands keep their identity, and the slot moves on from where it already started.
  if (slot.operand->IsImmediate() && slot.operand->size > 4) {
    inst.SetSrcImm32(index, u32(slot.operand->value >> (8 * offset % 64)));
    return;
  }
  SCMachineSrcSlot& mutableSlot = inst.MutableSrcSlot(index);
  mutableSlot.offset = u16(mutableSlot.offset + offset);
  mutableSlot.size = 4;
}

// Order matters: the part that a reads has to end where that of b begins, as with bytes 0 to 4 and
// then 4 to 8 of one operand.
bool PatAreAdjacentOperandParts(const SCMachineInst& a, const SCMachineInst& b, u32 j) {
  const SCMachineSrcSlot first = a.GetSrcSlot(0), second = b.GetSrcSlot(j);
  return first.operand && first.operand == second.operand && first.offset + first.size == second.offset;
}

bool PatAreSameRead(const SCMachineInst& a, u32 i, const SCMachineInst& b, u32 j) {
  const SCMachineSrcSlot first = a.GetSrcSlot(i), second = b.GetSrcSlot(j);
  return first.operand == second.operand && first.size == second.size && first.offset == second.offset &&
         a.ClassifySrcWidth(i) == b.ClassifySrcWidth(j);
}

// Immediates count as scalar here and empty slots are passed over. An instruction that is already
// scalar is refused, as there is nothing left to move.
bool PatHasOnlyScalarSources(const SCMachineInst& inst) {
  if (inst.IsScalar()) return false;
  return std::ranges::none_of(inst.Srcs(),
                              [](const SCMachineSrcSlot& slot) { return slot.operand && slot.operand->IsVgpr(); });
}

bool PatCanReadAcrossLanesFor(const SCMachineInst& receive) {
  return receive.IsSrcVgpr(0) || receive.Cast<SCMachineInstVreceivelane>().ChecksActiveLanes();
}

bool PatRootHasOnlyScalarSources(Match& match) { return PatHasOnlyScalarSources(*match.Inst(match.Pattern().root)); }

// Looks for a second pair shaped like a and b: an instruction of a's opcode that shares a source
// with a, and whose result feeds an instruction w of b's opcode that shares a source with b.
// Regrouping both pairs then gives them a common subexpression.
bool PatHasReassociationPartner(const SCMachineInst& a, const SCMachineInst& b, const Match& match) {
  if (a.Has(MachineInstFlag::Reassociated) || b.Has(MachineInstFlag::Reassociated)) return false;
  if (match.Uses().HasMoreUses(a.GetDst(), 1)) return false;
  if (IsScalarRegisterKind(a.GetSrcKind(0)) || IsScalarRegisterKind(a.GetSrcKind(1))) return false;
  const SCUseMap& uses = match.Uses();
  for (u32 k = 0; k < 2; ++k) {
    const SCMachineOperand* const source = a.GetSrc(k);
    if (!IsRegisterOrToken(source)) continue;
    for (const SCUse& use : uses.UsesOf(source)) {
      if (use.inst == &a || use.inst->Opcode() != a.Opcode()) continue;
      for (const SCUse& further : uses.UsesOf(use.inst->GetDst())) {
        const SCMachineInst& w = *further.inst;
        if (w.Opcode() != b.Opcode()) continue;
        for (u32 i = 0; i < 2; ++i) {
          for (u32 j = 0; j < 2; ++j) {
            if (!AreSameSources(w.GetSrcSlot(i), b.GetSrcSlot(j))) continue;
            const SCMachineOperand* const other = w.GetSrc(i);
            if (!IsRegisterOrToken(other)) return true;
            // A shared register counts only while no instruction of a's opcode reads it. The first
            // shared source found settles the answer, and the search does not go on.
            return std::ranges::none_of(uses.UsesOf(other),
                                        [&](const SCUse& u) { return u.inst->Opcode() == a.Opcode(); });
          }
        }
      }
    }
  }
  return false;
}

// --- Float modes ---

namespace {

bool HaveSameFloatMode(const SCMachineInstValu& a, const SCMachineInstValu& b) {
  return a.denormMode == b.denormMode && a.roundMode == b.roundMode;
}

// The matched instruction of the vector unit nearest the root that has the opcode.
const SCMachineInstValu* MatchedValuOf(const Match& match, MachineOp opcode) {
  // The templates are walked from the back, where the ones nearest the root stand, so the first
  // hit wins. Null means that no matched vector instruction has this opcode.
  const SCArenaVector<SCMachineInst*>& sources = match.Pattern().sources;
  for (u32 i = sources.size(); i-- > 0;) {
    const SCMachineInstValu* const matched = match.Inst(sources[i])->AsValu();
    if (matched && matched->Opcode() == opcode) return matched;
  }
  return nullptr;
}

}  // namespace

// Made for rules whose first two source instructions are both vector ones, as neither the count
// nor the type is checked.
bool PatHaveSameRoundingMode(Match& match) {
  const SCArenaVector<SCMachineInst*>& sources = match.Pattern().sources;
  return match.Inst(sources[0])->AsValu()->roundMode == match.Inst(sources[1])->AsValu()->roundMode;
}

bool PatIsFusableProductMode(DenormMode mode) {
  using enum DenormMode;
  return IsOneOf(mode, Unset, Flush, KeepDstFlushSrc, Any, FlushDstAnySrc, KeepDstAnySrc, AnyDstFlushSrc);
}

// Stricter than the product list: the two modes that keep denormal results, KeepDstFlushSrc and
// KeepDstAnySrc, are accepted for a product but not for a sum.
bool PatIsFusableSumMode(DenormMode mode) {
  using enum DenormMode;
  return IsOneOf(mode, Unset, Flush, Any, FlushDstAnySrc, AnyDstFlushSrc);
}

namespace {

// The matched instructions of one opcode treat denormals alike, and round alike where withRounding.
bool HaveConsistentModes(Match& match, bool withRounding) {
  return std::ranges::all_of(match.Pattern().sources, [&](const SCMachineInst* tmpl) {
    const SCMachineInstValu* const matched = match.Inst(tmpl)->AsValu();
    if (!matched) return true;
    // The lookup cannot come back null, as the instruction itself has the opcode asked for.
    // Instructions of different opcodes may differ in mode, because each is compared within its
    // own opcode.
    const SCMachineInstValu& first = *MatchedValuOf(match, matched->Opcode());
    return withRounding ? HaveSameFloatMode(*matched, first) : matched->denormMode == first.denormMode;
  });
}

}  // namespace

bool PatHaveConsistentFloatModes(Match& match) { return HaveConsistentModes(match, /*withRounding=*/true); }
bool PatHaveConsistentDenormModes(Match& match) { return HaveConsistentModes(match, /*withRounding=*/false); }

// A new instruction takes its modes from the matched one of the same opcode, or from the root when
// there is none, so the root has to be a vector instruction. Where several share an opcode,
// PatHaveConsistentFloatModes makes it irrelevant which one is found.
void PatTakeMatchedFloatModes(Match& match) {
  const SCMachineInstValu& root = *match.Inst(match.Pattern().root)->AsValu();
  for (const SCMachineInst* tmpl : match.Pattern().targets) {
    SCMachineInstValu* const made = match.Inst(tmpl)->AsValu();
    if (!made) continue;
    const SCMachineInstValu* const matched = MatchedValuOf(match, made->Opcode());
    made->denormMode = (matched ? *matched : root).denormMode;
    made->roundMode = (matched ? *matched : root).roundMode;
  }
}

// --- Lanes of a wave ---

namespace {

constexpr u32 kRowLanes = 16, kQuadLanes = 4, kSwizzleGroup = 32;
constexpr u32 kMaxLaneIndexDepth = 8;

// A source read whole, without modifiers.
bool IsPlainRead(const SCMachineInst& inst, u32 i) {
  const SCMachineSrcSlot& slot = inst.GetSrcSlot(i);
  const SCMachineInstValu* const valu = inst.AsValu();
  return slot.offset == 0 && slot.size == 4 && (!valu || (!valu->GetSrcNeg(i) && !valu->GetSrcAbs(i)));
}

std::optional<u32> LaneIndexValue(const SCMachineSrcSlot& slot, u32 lane, u32 depth);

// Opcodes other than the 32-bit integer compares are turned away at once: PatEvaluateCompare would
// answer false for an unknown one, which here would pass for a known answer.
std::optional<bool> CompareInLane(const SCMachineInst& compare, u32 lane, u32 depth) {
  if (!compare.Is(MachineOp::VCmpI32, MachineOp::VCmpU32, MachineOp::SCmpI32, MachineOp::SCmpU32)) return std::nullopt;
  const std::optional<u32> a = LaneIndexValue(compare.GetSrcSlot(0), lane, depth + 1);
  const std::optional<u32> b = LaneIndexValue(compare.GetSrcSlot(1), lane, depth + 1);
  if (!a || !b || !IsPlainRead(compare, 0) || !IsPlainRead(compare, 1)) return std::nullopt;
  return PatEvaluateCompare(compare, compare.GetCondition(), *a, *b);
}

// Runs the expression for one lane, with the lane's own number wherever LaneId stands. In lane 5,
// (LaneId & 3) | 8 gives 9. A single leaf that is neither an immediate nor LaneId makes the whole
// value unknown. No answers are kept, so the depth limit bounds the work.
std::optional<u32> LaneIndexValue(const SCMachineSrcSlot& slot, u32 lane, u32 depth) {
  using enum MachineOp;
  const SCMachineOperand* const operand = slot.operand;
  if (!operand) return std::nullopt;
  if (operand->IsImmediate()) return operand->Imm32();
  const SCMachineInst* const inst = operand->def;
  if (!inst || depth > kMaxLaneIndexDepth) return std::nullopt;
  if (inst->Is(LaneId)) return lane;
  std::array<u32, 3> v{};
  const u32 count = std::min(inst->GetNumSrcSlots(), u32(v.size()));
  const bool isSelect = inst->Is(VCndmaskB32);
  // Source 0 of a select is a lane mask, not a dword, and is worked out separately below.
  for (u32 i = isSelect ? 1 : 0; i < count; ++i) {
    const std::optional<u32> value = LaneIndexValue(inst->GetSrcSlot(i), lane, depth + 1);
    if (!value || !IsPlainRead(*inst, i)) return std::nullopt;
    v[i] = *value;
  }
  if (isSelect) {
    const SCMachineOperand* const mask = inst->GetSrc(0);
    // An immediate mask holds one bit per lane. Otherwise the mask has to come from a compare that
    // can itself be worked out for this lane.
    const std::optional<bool> set = mask->IsImmediate() ? std::optional(bool(mask->value >> lane & 1))
                                    : mask->def         ? CompareInLane(*mask->def, lane, depth)
                                                        : std::nullopt;
    if (!set) return std::nullopt;
    return *set ? v[2] : v[1];
  }
  switch (inst->Opcode()) {
    case VAndB32:
    case SAndB32: return v[0] & v[1];
    case VOrB32:
    case SOrB32: return v[0] | v[1];
    case VXorB32:
    case SXorB32: return v[0] ^ v[1];
    case VAddU32:
    case SAddU32: return v[0] + v[1];
    case VSubU32:
    case SSubU32: return v[0] - v[1];
    case VAndOrB32: return (v[0] & v[1]) | v[2];
    case VBfiB32: return (v[1] & v[0]) | (v[2] & ~v[0]);
    default: return std::nullopt;
  }
}

// Lane L of each group of 32 reads ((L & and) | or) ^ xor; the quad form permutes each quad; the rotation form, where
// the generation has it, rotates the lanes of a mask within each 32.
std::optional<u32> SwizzleSource(const SCIsaGeneration& isa, u32 pattern, u32 lane) {
  constexpr u32 kQuadForm = 0x8000, kRotationForm = 0xC000, kRotatingSwizzleCapability = 8, kField = 31;
  // The rotation form has the bit of the quad form set too, so it must be tested first. Without
  // the capability, the same pattern is read as a quad permute.
  if ((pattern & kRotationForm) == kRotationForm && isa.TestCapabilityMask(kRotatingSwizzleCapability)) {
    // The low five bits of the pattern name the lane bits that stay fixed. For 0xC038 these are
    // bits 3 and 4 and the count is 1, so lanes rotate in groups of 8: lane 6 reads lane 7, and
    // lane 7 reads lane 0.
    const u32 rotating = ~pattern & kField, count = pattern >> 5 & kField;
    const u32 moved = pattern >> 10 & 1 ? lane - count : lane + count;
    return (lane & ~rotating) | (moved & rotating);
  }
  // Two bits for each lane of the quad: 0x80B1 makes lanes 0 to 3 read lanes 1, 0, 3 and 2.
  if (pattern & kQuadForm) return AlignDown(lane, kQuadLanes) + (pattern >> (2 * (lane % kQuadLanes)) & 3);
  // The fields are five bits each, from bits 0, 5 and 10. 0x041F keeps all lane bits and flips the
  // lowest, so lane 5 reads lane 4 and lane 37 reads lane 36.
  const u32 local = ((lane & pattern & kField) | (pattern >> 5 & kField)) ^ (pattern >> 10 & kField);
  return AlignDown(lane, kSwizzleGroup) + local;
}

// A row moves by 1 to 15 lanes: the encoding has no other amounts.
std::optional<u32> RowSource(const SCMachineInstValuCrossLane& read, u32 count, u32 lane) {
  // The direction is the way the data moves, so a left shift reads from a higher lane. With a
  // count of 3, lane 14 has no source in its row when shifting left, but reads lane 1 when
  // rotating left. nullopt means that no lane is read.
  const u32 column = lane % kRowLanes, rowStart = lane - column;
  switch (read.crossLaneDirection) {
    case CrossLaneDirection::ShiftLeft: return column + count < kRowLanes ? std::optional(lane + count) : std::nullopt;
    case CrossLaneDirection::ShiftRight: return column >= count ? std::optional(lane - count) : std::nullopt;
    case CrossLaneDirection::RotateLeft: return rowStart + (column + count) % kRowLanes;
    case CrossLaneDirection::RotateRight: return rowStart + (column + kRowLanes - count) % kRowLanes;
  }
  return std::nullopt;
}

std::optional<u32> WaveSource(CrossLaneDirection direction, u32 lane) {
  switch (direction) {
    case CrossLaneDirection::ShiftLeft: return lane + 1 < kPatWaveLanes ? std::optional(lane + 1) : std::nullopt;
    case CrossLaneDirection::ShiftRight: return lane > 0 ? std::optional(lane - 1) : std::nullopt;
    case CrossLaneDirection::RotateLeft: return (lane + 1) % kPatWaveLanes;
    case CrossLaneDirection::RotateRight: return (lane + kPatWaveLanes - 1) % kPatWaveLanes;
  }
  return std::nullopt;
}

std::optional<u32> ReadSource(const SCMachineInstValuCrossLane& read, u32 argument, u32 lane) {
  const u32 rowStart = AlignDown(lane, kRowLanes);
  switch (read.crossLaneKind) {
    case CrossLaneKind::QuadPermute: return AlignDown(lane, kQuadLanes) + (argument >> (2 * (lane % kQuadLanes)) & 3);
    case CrossLaneKind::Wave: return WaveSource(read.crossLaneDirection, lane);
    case CrossLaneKind::Row: return RowSource(read, argument, lane);
    case CrossLaneKind::RowMirror: return lane ^ (kRowLanes - 1);
    case CrossLaneKind::HalfRowMirror: return lane ^ (kRowLanes / 2 - 1);
    // Each row reads the last lane of the row before it: lane 20 reads lane 15. The first row has
    // none before it and gets no source.
    case CrossLaneKind::Broadcast15: return rowStart > 0 ? std::optional(rowStart - 1) : std::nullopt;
    case CrossLaneKind::Broadcast31: return lane >= kSwizzleGroup ? std::optional(kSwizzleGroup - 1) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<u32> PatLaneIndexValue(const SCMachineSrcSlot& slot, u32 lane) { return LaneIndexValue(slot, lane, 0); }

// Works out the mask bit by bit, one evaluation of the compare per lane. One lane that cannot be
// worked out makes the whole mask unknown, as a partial mask would be of no use to the caller.
std::optional<u64> PatLaneMaskOf(const SCMachineSrcSlot& slot) {
  const SCMachineOperand* const operand = slot.operand;
  if (operand->IsImmediate()) return operand->value;
  if (!operand->def) return std::nullopt;
  u64 lanes = 0;
  for (u32 lane = 0; lane < kPatWaveLanes; ++lane) {
    const std::optional<bool> set = CompareInLane(*operand->def, lane, 0);
    if (!set) return std::nullopt;
    lanes |= u64{*set} << lane;
  }
  return lanes;
}

// Fills in the lane that each lane reads, with nullopt for a lane that reads none. The return
// value says whether the read could be worked out at all; when it is false, sources is left
// untouched.
bool PatCrossLaneSources(const SCMachineInst& inst, std::array<std::optional<u32>, kPatWaveLanes>& sources) {
  if (inst.Is(MachineOp::DsSwizzleB32)) {
    const u32 pattern = inst.Cast<SCMachineInstDs>().offset0;
    for (u32 lane = 0; lane < kPatWaveLanes; ++lane)
      sources[lane] = SwizzleSource(inst.Compiler().Isa(), pattern, lane);
    return true;
  }
  const auto& read = inst.Cast<SCMachineInstValuCrossLane>();
  if (!read.IsSrcImmediate(3)) return false;
  const u32 argument = read.GetSrc(3)->Imm32();
  const bool isRow = read.crossLaneKind == CrossLaneKind::Row;
  if (isRow && (argument == 0 || argument >= kRowLanes)) return false;
  for (u32 lane = 0; lane < kPatWaveLanes; ++lane) sources[lane] = ReadSource(read, argument, lane);
  return true;
}

// --- Source slots of a match ---

u32 PatMatchedSrcIndex(const Match& match, const SCMachineInst* tmpl, u32 j) {
  // A commutative instruction may have matched with its first two sources exchanged. This maps a
  // source index of the template to that of the real instruction; from index 2 on they agree.
  return j < 2 && match.IsSwapped(tmpl) ? 1 - j : j;
}

// k counts the instructions on the right side of the rule from 0, in the order in which they are
// written there.
SCMachineInst& PatReplacement(const Match& match, u32 k) { return *match.Inst(match.Pattern().targets[k]); }

namespace {
// Each amount is cut to five bits before the addition, as each shift would do for itself, so the
// sum is at most 62.
u32 SummedShiftAmount(const Match& match) { return (match.U32("s") & 31) + (match.U32("p") & 31); }
}  // namespace

// Shifts by 20 and then 15 leave zero, but one shift by 35 would act as a shift by 3. The sum may
// therefore be written only when it is below 32, and PatWriteSummedShiftAmount relies on this
// having been checked.
bool PatShiftAmountsAddBelow32(Match& match) { return SummedShiftAmount(match) < 32; }
void PatWriteSummedShiftAmount(Match& match) { match.Set("k", SummedShiftAmount(match)); }

void PatShiftAddImm64(Match& match) {
  constexpr u32 kShiftBits = 63, kAddendIndex = 1;
  SCMachineInst& add = *match.Inst(match.Pattern().targets.back());
  // Moves a shift inside an addition: (x + k) << s equals (x << s) + (k << s) modulo 2^64. With k
  // = 3 and s = 4 the new addend is 48.
  add.SetSrcImm64(kAddendIndex, match.U64("k") << (match.U32("s") & kShiftBits));
}

// --- Float modes: meets. ---

namespace {

// Any agrees with whatever the other side asks for. Two different firm demands have no common
// answer.
std::optional<Denormals> MeetDenormals(Denormals a, Denormals b) {
  if (a == Denormals::Any) return b;
  if (b == Denormals::Any || a == b) return a;
  return std::nullopt;
}

}  // namespace

// Finds one mode that satisfies both, with sources and results settled separately; a conflict on
// either side fails the whole. Unset makes no statement that could be combined, so it meets
// nothing but itself.
std::optional<DenormMode> PatMeetDenormModes(DenormMode a, DenormMode b) {
  if (a == DenormMode::Unset || b == DenormMode::Unset) {
    return a == b ? std::optional(DenormMode::Unset) : std::nullopt;
  }
  const DenormalSides x = DenormalSidesOf(a), y = DenormalSidesOf(b);
  const std::optional<Denormals> src = MeetDenormals(x.src, y.src), dst = MeetDenormals(x.dst, y.dst);
  if (!src || !dst) return std::nullopt;
  return DenormModeOf({*src, *dst});
}

// Keeps what the mode says about sources and leaves results open, so that a later meet with
// another mode is not held back by the result side.
DenormMode PatSrcDenormModeOf(DenormMode mode) {
  if (mode == DenormMode::Unset) return mode;
  return DenormModeOf({DenormalSidesOf(mode).src, Denormals::Any});
}

}  // namespace qor::sc
