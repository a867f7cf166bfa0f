// The scalar ALU on constants: integer arithmetic with the hardware's wrap, shift-count and division rules, and SCC.
// A 32-bit result leaves the high half of the value as it was, and an opcode that defines no SCC leaves the condition.
#include <bit>

#include "common/bits.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/isa/evaluate/integer_rules.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u64 kSignBit32 = u64{1} << 31;

}  // namespace

// The sources go into a fresh context_, but result_ is not cleared, so a field that the opcode
// does not set still holds what an earlier fold left there. A false return comes before the first
// write to result_.
bool SCOpcodeEvaluator::EvaluateSop2(const SCMachineInst& inst) {
  context_ = Context{};
  const bool takesCarry = inst.Is(SAddcU32, SSubbU32);
  // Without this check a missing third slot would leave srcs[2] at zero, and the instruction would
  // fold as if no carry came in.
  if (takesCarry && (inst.GetNumSrcSlots() != 3 || inst.GetSrcSlot(2).size != 8)) return false;
  if (!ReadSourceConstants(inst, inst.GetNumSrcSlots())) return false;
  const u64 x = context_.srcs[0], y = context_.srcs[1];
  const u32 a = u32(x), b = u32(y);
  // The carry source is a 64-bit mask, and a nonzero pattern of whatever shape adds exactly one.
  const u32 carryIn = takesCarry && context_.srcs[2] != 0 ? 1 : 0;

  const auto set32 = [&](u64 value) { result_.value = (result_.value & ~u64{0xFFFFFFFF}) | u32(value); };
  const auto set64 = [&](u64 value) { result_.value = value; };
  const auto withScc32 = [&](u64 value, bool scc) {
    set32(value);
    result_.condition = scc;
  };
  const auto withScc64 = [&](u64 value, bool scc) {
    set64(value);
    result_.condition = scc;
  };
  const auto logic32 = [&](u32 value) {
    set32(value);
    result_.condition = value != 0;
  };
  const auto logic64 = [&](u64 value) {
    set64(value);
    result_.condition = value != 0;
  };

  switch (inst.Opcode()) {
    // The value wraps as a u32 before it is widened, so the carry needs its own 64-bit sum:
    // 0xFFFFFFFF + 1 stores 0, while the comparison sees 0x100000000 and sets the condition.
    case SAddU32: withScc32(a + b, u64{a} + b > 0xFFFFFFFF); break;
    case SAddI32: {
      const u32 sum = a + b;
      set32(sum);
      // Signed overflow needs sources of one sign and a sum of the other: 0x7FFFFFFF + 1 gives
      // 0x80000000 and sets the condition.
      result_.condition = ((a ^ b) & kSignBit32) == 0 && ((sum ^ a) & kSignBit32) != 0;
      break;
    }
    case SAddcU32: withScc32(a + b + carryIn, u64{a} + b + carryIn > 0xFFFFFFFF); break;
    case SSubU32: withScc32(a - b, a < b); break;
    case SSubI32: {
      const u32 difference = a - b;
      set32(difference);
      // A difference can overflow only when the signs of the sources differ: 0x80000000 - 1 gives
      // 0x7FFFFFFF, whose sign is no longer that of a.
      result_.condition = ((a ^ b) & kSignBit32) != 0 && ((difference ^ a) & kSignBit32) != 0;
      break;
    }
    // The borrow is compared in 64 bits because b plus the carry can wrap: with b = 0xFFFFFFFF and
    // a carry, a 32-bit sum would be 0 and the borrow would be lost.
    case SSubbU32: withScc32(a - b - carryIn, u64{a} < u64{b} + carryIn); break;
    case SAddU64: withScc64(x + y, false); break;
    case SSubU64: withScc64(x - y, false); break;
    // For the minimum and maximum the condition says that the first source won strictly, so equal
    // sources clear it.
    case SMinI32: withScc32(i32(a) < i32(b) ? a : b, i32(a) < i32(b)); break;
    case SMinU32: withScc32(a < b ? a : b, a < b); break;
    case SMaxI32: withScc32(i32(a) > i32(b) ? a : b, i32(a) > i32(b)); break;
    case SMaxU32: withScc32(a > b ? a : b, a > b); break;
    case SAndB32: logic32(a & b); break;
    case SAndB64: logic64(x & y); break;
    case SOrB32: logic32(a | b); break;
    case SOrB64: logic64(x | y); break;
    case SXorB32: logic32(a ^ b); break;
    case SXorB64: logic64(x ^ y); break;
    case SAndn2B32: logic32(a & ~b); break;
    case SAndn2B64: logic64(x & ~y); break;
    case SOrn2B32: logic32(a | ~b); break;
    case SOrn2B64: logic64(x | ~y); break;
    case SNandB32: logic32(~(a & b)); break;
    case SNandB64: logic64(~(x & y)); break;
    case SNorB32: logic32(~(a | b)); break;
    case SNorB64: logic64(~(x | y)); break;
    case SXnorB32: logic32(~(a ^ b)); break;
    case SXnorB64: logic64(~(x ^ y)); break;
    // The count is taken modulo the width, so 33 shifts by 1; C++ leaves a shift by the full width
    // or more undefined.
    case SLshlB32: logic32(a << (b & 31)); break;
    case SLshrB32: logic32(a >> (b & 31)); break;
    case SAshrI32: logic32(u32(i32(a) >> (b & 31))); break;
    case SLshlB64: logic64(x << (y & 63)); break;
    case SLshrB64: logic64(x >> (y & 63)); break;
    case SAshrI64: logic64(u64(i64(x) >> (y & 63))); break;
    // The first source is the width and the second the offset: 4 and 8 give 0xF00. A width of 32
    // is masked to 0 and gives an empty mask.
    case SBfmB32: set32(((u32{1} << (a & 31)) - 1) << (b & 31)); break;
    case SBfmB64: set64(((u64{1} << (x & 63)) - 1) << (y & 63)); break;
    case SBfeU32: logic32(u32(BitFieldExtract(a, b, 32, false))); break;
    case SBfeI32: logic32(u32(BitFieldExtract(a, b, 32, true))); break;
    case SBfeU64: logic64(BitFieldExtract(x, y, 64, false)); break;
    case SBfeI64: logic64(BitFieldExtract(x, y, 64, true)); break;
    case SMulI32: set32(a * b); break;
    case SMulHiI32: set32(u64(i64(i32(a)) * i64(i32(b))) >> 32); break;
    case SMulHiU32: set32((u64{a} * b) >> 32); break;
    // Division by zero must be caught before the host divides; the quotient and the remainder both
    // become all ones.
    case SDivU32: set32(b ? a / b : 0xFFFFFFFF); break;
    case SModU32: set32(b ? a % b : 0xFFFFFFFF); break;
    case SDivI32: set32(DivideSigned(a, b, false)); break;
    case SModI32: set32(DivideSigned(a, b, true)); break;
    case SLshl1AddU32:
    case SLshl2AddU32:
    case SLshl3AddU32:
    case SLshl4AddU32: {
      // The shift comes from the distance between opcodes, so the four must stay consecutive and
      // in this order in MachineOp.
      const u32 shift = ToUnderlying(inst.Opcode()) - ToUnderlying(SLshl1AddU32) + 1;
      const u64 sum = (u64{a} << shift) + b;
      set32(sum);
      // The sum is 64 bits wide, so bits shifted out of a count as carry too: 0x80000000 shifted
      // by 1 plus 0 stores 0 and sets the condition.
      result_.condition = sum > 0xFFFFFFFF;
      break;
    }
    default: return false;
  }
  return true;
}

bool SCOpcodeEvaluator::EvaluateSop1(const SCMachineInst& inst) {
  context_ = Context{};
  if (!ReadSourceConstants(inst, inst.GetNumSrcSlots())) return false;
  const bool isWide = inst.GetSrcSlot(0).size == 8;
  // The counts below work on 64 bits and rely on the high half of a 32-bit source being zero.
  const u64 x = isWide ? context_.srcs[0] : u32(context_.srcs[0]);
  const u32 bits = isWide ? 64 : 32;

  const auto set32 = [&](u64 value) { result_.value = (result_.value & ~u64{0xFFFFFFFF}) | u32(value); };
  const auto setSized = [&](u64 value, bool wide) {
    if (wide) {
      result_.value = value;
    } else {
      set32(value);
    }
  };
  const auto withScc = [&](u64 value, bool wide) {
    setSized(value, wide);
    result_.condition = value != 0;
  };
  // Counting opcodes give a 32-bit count whatever their source.
  const auto count = [&](u32 value) { set32(value); };

  switch (inst.Opcode()) {
    // The mask matters for the condition: without it the inverse of 0xFFFFFFFF would keep ones in
    // its high half and count as nonzero.
    case SNotB32: withScc(~x & LowMask<u64>(32), false); break;
    case SNotB64: withScc(~x, true); break;
    case SWqmB32: withScc(WholeQuadMode(x, 8), false); break;
    case SWqmB64: withScc(WholeQuadMode(x, 16), true); break;
    case SBrevB32: setSized(ReverseBits(x, 32), false); break;
    case SBrevB64: setSized(ReverseBits(x, 64), true); break;
    case SBcnt0I32B32:
    case SBcnt0I32B64: {
      const u32 zeros = bits - u32(std::popcount(x));
      count(zeros);
      result_.condition = zeros != 0;
      break;
    }
    case SBcnt1I32B32:
    case SBcnt1I32B64: {
      const u32 ones = u32(std::popcount(x));
      count(ones);
      result_.condition = ones != 0;
      break;
    }
    case SFf0I32B32:
    case SFf0I32B64: {
      // The lowest zero is found as the lowest one of the inverse, so 0x7 gives 3. The mask keeps
      // an all-ones 32-bit source from reporting bit 32; it gives -1 instead.
      const u64 inverted = ~x & LowMask<u64>(bits);
      count(inverted ? u32(std::countr_zero(inverted)) : ~0u);
      break;
    }
    case SFf1I32B32:
    case SFf1I32B64: count(x ? u32(std::countr_zero(x)) : ~0u); break;
    case SFlbitI32B32:
    // The leading zeros are counted in 64 bits, so a 32-bit source takes off 32: the value 1 gives
    // 63 - 32 = 31. Zero gives -1.
    case SFlbitI32B64: count(x ? u32(std::countl_zero(x)) - (64 - bits) : ~0u); break;
    case SFlbitI32:
    case SFlbitI32I64: count(LeadingSignBits(x, bits)); break;
    case SSextI32I8: set32(u32(i32(i8(x)))); break;
    case SSextI32I16: set32(u32(i32(i16(x)))); break;
    default: return false;
  }
  return true;
}

// A compare writes the condition alone and leaves the value of result_ as it was.
bool SCOpcodeEvaluator::EvaluateSopc(const SCMachineInst& inst) {
  context_ = Context{};
  if (!inst.Is(SCmpI32, SCmpU32) || !ReadSourceConstants(inst, inst.GetNumSrcSlots())) return false;
  const bool isSigned = inst.Is(SCmpI32);
  // Flipping the sign bit orders signed values as unsigned ones.
  const u32 flip = isSigned ? 0x80000000 : 0;
  // With the flip, -1 becomes 0x7FFFFFFF and 1 becomes 0x80000001, so one set of unsigned
  // comparisons serves both opcodes.
  const u32 a = u32(context_.srcs[0]) ^ flip, b = u32(context_.srcs[1]) ^ flip;
  // Not-equal has no scalar encoding of its own; its producers use equal with the arms exchanged.
  switch (inst.GetCondition()) {
    case SCCompareCond::Eq: result_.condition = a == b; break;
    case SCCompareCond::Gt: result_.condition = a > b; break;
    case SCCompareCond::Ge: result_.condition = a >= b; break;
    case SCCompareCond::Lt: result_.condition = a < b; break;
    case SCCompareCond::Le: result_.condition = a <= b; break;
    case SCCompareCond::Lg: result_.condition = a != b; break;
    default: return false;
  }
  return true;
}

}  // namespace qor::sc
