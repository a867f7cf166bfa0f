// Sums with a carry, and the low 64 bits of products.
#include "compiler/machine/lower/wide_integers.h"

#include "common/bits.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Rewrites 64-bit sums, products and bit scans as 32-bit instructions, emitted just before the
// instruction that they replace. Sums and full products are worked out by halves and end in
// ReplaceWithHalves, while the clamped multiply and the bit scan yield a single dword. Products by
// a constant are tried first, since some factors need fewer instructions. The clamped multiply
// emits 64-bit operations of its own, so it has to run before those are expanded. The check here
// recognizes a value whose high dword is known to be zero: a Merge of a dword with an immediate 0,
// read from its start.
bool IsZeroExtended(const MachineSrc& value) {
  const SCMachineInst* const def = value.Operand().def;
  return def && def->Is(Merge) && value.slot.offset == 0 && def->GetSrcSlot(0).size == 4 && def->IsSrcImmediate(1) &&
         def->GetSrcSlot(1).size >= 4 && def->GetSrc(1)->Imm32() == 0;
}

// Null unless one instruction will do.
SCMachineInst* EmitTrivialProduct(MachineBuilder& b, const MachineSrc& a, u64 factor) {
  // A factor of 0 becomes a move of 0, and 1 a move of `a`. A factor of 8 has a single bit and
  // becomes a shift by 3; 6 gives null, with nothing emitted.
  if (factor <= 1) return b.Emit(VMovB64, factor == 0 ? MachineSrc(factor) : a);
  if (!std::has_single_bit(factor)) return nullptr;
  return UseShiftFormOfGeneration(b.Emit(VLshlB64, a, Log2(factor)));
}

// False if neither dword of the factor is zero.
bool ExpandMulU64ByConstant(SCMachineInst& inst, u64 factor) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc a = Src(&inst, 0);
  if (SCMachineInst* const product = EmitTrivialProduct(b, a, factor)) {
    b.Replace(&inst, product);
  } else if (High32(factor) == 0) {
    // The high dword is the part of Lo(a) * factor above 32 bits, plus the low dword of Hi(a) *
    // factor. For a = 0x180000000 and a factor of 3 that is 1 + 3 = 4, over a low dword of
    // 0x80000000.
    SCMachineInst* high = b.Emit(VMulHiU32, Lo(a), Low32(factor));
    if (!IsZeroExtended(a)) high = b.Emit(VAddU32, b.Emit(VMulLoU32, Hi(a), Low32(factor)), high);
    ReplaceWithHalves(b, inst, b.Emit(VMulLoU32, Lo(a), Low32(factor)), high);
  } else if (Low32(factor) == 0) {
    // The factor is a multiple of 2^32, so Lo(a) reaches only the high dword and Hi(a) is shifted
    // out past bit 63.
    auto* const high = b.Emit(VMulLoU32, Lo(a), High32(factor));
    ReplaceWithHalves(b, inst, b.Emit(VMovB32, 0), high);
  } else {
    // Nothing has been replaced on this path, so ExpandMulU64 can go on to the general form.
    return false;
  }
  return true;
}

}  // namespace

void ExpandAddSubU64(SCMachineInst& inst) {
  const bool adds = inst.Is(VAddCoU64);
  const MachineSrc x = Src(&inst, 0), y = Src(&inst, 1);
  MachineBuilder b = MachineBuilder::Before(&inst);
  // The low half comes first because the high half consumes its carry or borrow. 0xFFFFFFFF + 1
  // gives low 0 with a carry, then high 0 + 0 + 1 = 1.
  auto* const low = b.EmitWithCarry(adds ? VAddCoU32 : VSubCoU32, Lo(x), Lo(y));
  auto* const high = b.Emit(adds ? VAddcCoU32 : VSubbCoU32, Hi(x), Hi(y), Carry(low));
  // The carry out of the whole sum is that of the high half, which therefore takes over the
  // operand that the old instruction defined.
  if (SCMachineOperand* const carryOut = inst.GetDst(1)) high->SetDstOperand(1, carryOut);
  ReplaceWithHalves(b, inst, low, high);
}

void ExpandMulU64(SCMachineInst& inst) {
  // Only source 1 is tested; an immediate in source 0 takes the general form.
  if (inst.IsSrcImmediate(1) && ExpandMulU64ByConstant(inst, inst.GetSrc(1)->value)) return;
  const MachineSrc x = Src(&inst, 0), y = Src(&inst, 1);
  MachineBuilder b = MachineBuilder::Before(&inst);
  // Hi(x) * Hi(y) has weight 2^64 and drops out. The cross products have weight 2^32, so their low
  // dwords are enough and the additions may wrap.
  auto* const lowByHigh = b.Emit(VMulLoU32, Lo(x), Hi(y));
  auto* const highByLow = b.Emit(VMulLoU32, Hi(x), Lo(y));
  auto* const crossTerms = b.Emit(VAddU32, lowByHigh, highByLow);
  auto* const carry = b.Emit(VMulHiU32, Lo(x), Lo(y));
  auto* const high = b.Emit(VAddU32, crossTerms, carry);
  ReplaceWithHalves(b, inst, b.Emit(VMulLoU32, Lo(x), Lo(y)), high);
}

// The 64-bit product and sum are expanded by the late pass. Operand legalization clamps these by way of the 64-bit
// multiply-add, where there is one.
bool EmulateClampedMul24(SCMachineInstValu& inst) {
  using Cond = SCCompareCond;
  if (inst.Compiler().Isa().HasOpcode(VMadU64U32)) return false;
  const bool isSigned = inst.Info().dstType == DataType::Int;
  MachineBuilder b = MachineBuilder::Before(&inst);
  const auto widen = [&](const MachineSrc& x) {
    return b.Emit(Merge, x, isSigned ? MachineSrc(b.Emit(VAshrI32, x, 31)) : MachineSrc(0));
  };
  // Only the low 24 bits of each factor count. Their product stays below 2^48 in magnitude, so a
  // 32-bit addend cannot overflow the 64-bit sum.
  auto* const a = b.Emit(isSigned ? VBfeI32 : VBfeU32, Src(&inst, 0), 0, 24);
  auto* const c = b.Emit(isSigned ? VBfeI32 : VBfeU32, Src(&inst, 1), 0, 24);
  auto* const wideA = widen(a);
  auto* const wideC = widen(c);
  SCMachineInst* exact = b.Emit(VMulU64, wideA, wideC);
  if (inst.GetNumFixedSrcs() > 2) {
    auto* const addend = widen(Src(&inst, 2));
    exact = b.Emit(VAddCoU64, exact, addend);
  }
  if (!isSigned) {
    // The select takes its last operand where the mask is set. 0xFFFFFF * 0xFFFFFF =
    // 0xFFFFFE000001 has a high dword of 0xFFFF, so it becomes UINT32_MAX.
    auto* const fits = b.Compare(VCmpU32, Cond::Eq, 0, Hi(exact));
    b.Replace(&inst, b.Emit(VCndmaskB32, fits, UINT32_MAX, Lo(exact)));
    return true;
  }
  // The bound follows the sign of the 64-bit result, because bit 31 of an overflowed low dword
  // says nothing about it.
  auto* const isNegative = b.Compare(VCmpI32, Cond::Gt, 0, Hi(exact));
  auto* const saturated = b.Emit(VCndmaskB32, isNegative, 0x7FFFFFFF, 0x80000000);
  auto* const signOfLow = b.Emit(VAshrI32, Lo(exact), 31);
  // A signed result fits if its high dword only repeats bit 31 of the low one. 0x10000 * 0x8000 =
  // 0x80000000 has high 0 but a sign fill of all ones, so it becomes 0x7FFFFFFF.
  auto* const fits = b.Compare(VCmpU32, Cond::Eq, Hi(exact), signOfLow);
  b.Replace(&inst, b.Emit(VCndmaskB32, fits, saturated, Lo(exact)));
  return true;
}

// The high dword of n.lo m.lo comes from products of 16-bit halves; their middle column, summed in 64 bits, keeps its
// carries.
void ExpandScalarMulU64(SCMachineInst& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0), m = Src(&inst, 1);
  if (inst.IsSrcImmediate(1)) {
    const u64 factor = m.Operand().value;
    if (factor <= 1) {
      b.Replace(&inst, b.Emit(SMovB64, factor == 0 ? MachineSrc(u64{0}) : n));
      return;
    }
    if (std::has_single_bit(factor)) {
      b.Replace(&inst, b.Emit(SLshlB64, n, Log2(factor)));
      return;
    }
    if (Low32(factor) == 0) {
      auto* const high = b.Emit(SMulI32, Lo(n), High32(factor));
      ReplaceWithHalves(b, inst, b.Emit(SMovB32, 0), high);
      return;
    }
  }
  // The field operand holds the width from bit 16 up and the offset in its low bits: 16 bits from
  // bit 0.
  constexpr u32 kLowHalfField = 16 << 16;
  const auto zeroExtended = [&](SCMachineInst* x) { return b.EmitTo(MachineReg::NewSgpr(8), Merge, x, 0); };
  auto* const lowByHigh = b.Emit(SMulI32, Lo(n), Hi(m));
  auto* const highByLow = b.Emit(SMulI32, Hi(n), Lo(m));
  auto* const crossTerms = b.Emit(SAddI32, lowByHigh, highByLow);
  auto* const nHigh = b.Emit(SLshrB32, Lo(n), 16);
  auto* const nLow = b.Emit(SBfeU32, Lo(n), kLowHalfField);
  auto* const mHigh = b.Emit(SLshrB32, Lo(m), 16);
  auto* const mLow = b.Emit(SBfeU32, Lo(m), kLowHalfField);
  auto* const lowColumn = b.Emit(SLshrB32, b.Emit(SMulI32, nLow, mLow), 16);
  auto* const lowTimesHigh = b.Emit(SMulI32, nLow, mHigh);
  auto* const highTimesLow = b.Emit(SMulI32, nHigh, mLow);
  auto* const lowTimesHighWide = zeroExtended(lowTimesHigh);
  // Each product can reach 0xFFFE0001, so two of them can pass 32 bits; hence the widening before
  // the addition.
  auto* const middleTerms = b.Emit(SAddU64, lowTimesHighWide, zeroExtended(highTimesLow));
  auto* const middleColumn = b.Emit(SAddU64, zeroExtended(lowColumn), middleTerms);
  auto* const middleCarry = b.Emit(SLshrB64, middleColumn, 16);
  // If both low dwords are 0xFFFFFFFF, the middle column is 0xFFFE + 2 * 0xFFFE0001 = 0x1FFFD0000,
  // which shifts down to 0x1FFFD. Adding nHigh * mHigh = 0xFFFE0001 gives 0xFFFFFFFE, the exact
  // high dword.
  auto* const lowProductHigh = b.Emit(SAddU32, b.Emit(SMulI32, nHigh, mHigh), Lo(middleCarry));
  auto* const high = b.Emit(SAddI32, crossTerms, lowProductHigh);
  ReplaceWithHalves(b, inst, b.Emit(SMulI32, Lo(n), Lo(m)), high);
}

// The scan of the half that holds the bit, or 32 more than the scan of the other. Counting from the first bit that
// differs from the sign is counting the leading zeros of x or of ~x, whichever is not negative.
void ExpandBitScan64(SCMachineInst& inst) {
  using Cond = SCCompareCond;
  MachineBuilder b = MachineBuilder::Before(&inst);
  MachineSrc lo = Lo(Src(&inst, 0)), hi = Hi(Src(&inst, 0));
  if (inst.Is(VFfbhI64)) {
    auto* const notLo = b.Emit(VNotB32, lo);
    auto* const notHi = b.Emit(VNotB32, hi);
    auto* const isNegative = b.Compare(VCmpI32, Cond::Gt, 0, hi);
    // The sign of the high half decides for both halves. An input of -1 becomes 0 and so counts as
    // having no bit to find.
    lo = b.Emit(VCndmaskB32, isNegative, lo, notLo);
    hi = b.Emit(VCndmaskB32, isNegative, hi, notHi);
  }
  const bool fromBottom = inst.Is(VFfblB64);
  const MachineOp scan = fromBottom ? VFfblB32 : VFfbhU32;
  auto* const isLoZero = b.Compare(VCmpI32, Cond::Eq, 0, lo);
  auto* const isHiZero = b.Compare(VCmpI32, Cond::Eq, 0, hi);
  auto* const loScan = b.Emit(scan, lo);
  auto* const hiScan = b.Emit(scan, hi);
  // From the top, 0x10000 has a zero high half and a low scan of 15, which gives 47.
  auto* const pastFirst = b.Emit(VAddU32, 32, fromBottom ? hiScan : loScan);
  auto* const scanned =
      fromBottom ? b.Emit(VCndmaskB32, isLoZero, loScan, pastFirst) : b.Emit(VCndmaskB32, isHiZero, hiScan, pastFirst);
  // Without this last select, zero would give 32 plus the all ones of an empty scan, which wraps
  // to 31.
  auto* const isZero = b.EmitMask(SAndB64, isLoZero, isHiZero);
  b.Replace(&inst, b.Emit(VCndmaskB32, isZero, scanned, UINT32_MAX));
}

}  // namespace qor::sc
