// Ranges of 32-bit results: the instruction is evaluated with its sources replaced by immediates of their bounds, for
// opcodes that are monotone in each source over the whole of the sources' ranges, and its operands are put back. A
// bound that would wrap around records nothing.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxRangeSrcs = 3;
constexpr u32 kMaxGroupThreads = 1024;
constexpr u32 kPositiveInfinity = 0x7F800000;
constexpr u32 kSmallestNormalFloat = 0x00800000;
constexpr u32 kShiftAmountMask = 31;  // The bits of a shift amount or a field's offset and width that are read.

struct Bounds {
  u32 lower, upper;
};

// How the result grows with the sources.
enum class Growth : u8 {
  Sum,          // Rises with both; wraps when one bound carries out and the other does not.
  Product,      // Rises with both; wraps when the product does.
  HighProduct,  // The high half of a product, which cannot wrap.
  FloatRising,  // Rises with both on non-negative floats.
  ShiftLeft,    // Rises with the value; wraps when bits leave it.
  Or,           // Not monotone: bounded by the ones below the highest bit.
  Difference,   // Rises with the first source, falls with the second.
  FloatDifference,
  ShiftRight,  // Rises with the value, falls with the amount.
};

constexpr bool FallsWithSecond(Growth growth) {
  return growth == Growth::Difference || growth == Growth::FloatDifference || growth == Growth::ShiftRight;
}

struct RangeRule {
  MachineOp opcode;
  Growth growth;
  u8 valueSrc = 0;  // Of a shift, or the first source of a difference.
  u8 srcBits = 32;  // The bits of each source that the opcode reads.
  bool signedSrcs = false;
};

// clang-format off
constexpr RangeRule kRangeRules[] = {
    {VAddCoU32, Growth::Sum}, {VAddI32, Growth::Sum}, {VAddU32, Growth::Sum}, {SAddI32, Growth::Sum},
    {SAddU32, Growth::Sum},
    {SMulI32, Growth::Product, 0, 32, true}, {VMulLoI32, Growth::Product, 0, 32, true},
    {VMulLoU32, Growth::Product}, {VMulI32I16, Growth::Product, 0, 16, true},
    {VMulI32I24, Growth::Product, 0, 24, true}, {VMulU32U16, Growth::Product, 0, 16},
    {VMulU32U24, Growth::Product, 0, 24},
    {VMulHiI32, Growth::HighProduct, 0, 32, true}, {VMulHiI32I24, Growth::HighProduct, 0, 24, true},
    {VMulHiU32, Growth::HighProduct}, {VMulHiU32U24, Growth::HighProduct, 0, 24},
    {VAddF32, Growth::FloatRising}, {VMulF32, Growth::FloatRising}, {VMulLegacyF32, Growth::FloatRising},
    {VLshlrevB32, Growth::ShiftLeft, 1}, {VLshlB32, Growth::ShiftLeft, 0},
    {SOrB32, Growth::Or}, {VOrB32, Growth::Or},
    {SSubI32, Growth::Difference, 0, 32, true}, {VSubCoU32, Growth::Difference},
    {VSubF32, Growth::FloatDifference},
    {VAshrI32, Growth::ShiftRight, 0, 32, true}, {VLshrB32, Growth::ShiftRight, 0},
    {VAshrrevI32, Growth::ShiftRight, 1, 32, true}, {VLshrrevB32, Growth::ShiftRight, 1},
};
// clang-format on

constexpr auto kRangeRuleRows = RowsByOpcode(kRangeRules);

const RangeRule* FindRangeRule(MachineOp opcode) {
  const u8 row = kRangeRuleRows[ToUnderlying(opcode)];
  return row == kNoOpcodeRow ? nullptr : &kRangeRules[row];
}

// The adds, whose negative immediates are subtractions and keep the result rising with the other source.
bool AdmitsNegativeImmediate(const SCMachineInst* inst) {
  return inst->Is(VAddCoU32, VAddI32, VAddU32, SAddI32, SAddU32);
}

bool IsNonNegativeFloat(u32 bits) { return bits <= kPositiveInfinity; }

bool IsBelowZero(u32 bits) { return std::bit_cast<float>(bits) < 0.0f; }

u32 ImmediateOf(const SCMachineInst* inst, u32 index) { return u32(inst->GetSrc(index)->value); }

bool FitsSourceBits(const RangeRule& rule, Bounds bounds) {
  const u64 limit = u64{1} << (rule.signedSrcs ? rule.srcBits - 1 : rule.srcBits);
  return bounds.upper < limit;
}

u64 SumCarry(u32 a, u32 b) { return (u64(a) + b) >> 32; }

u64 ProductHigh(u32 a, u32 b) { return (u64(a) * b) >> 32; }

bool IsSingleNonNegative(Bounds bounds) { return bounds.lower == bounds.upper && i32(bounds.upper) >= 0; }

bool MayBeZeroTimesInfinity(Bounds zero, Bounds infinity) {
  return zero.lower < kSmallestNormalFloat && infinity.upper == kPositiveInfinity;
}

// A float sum rises with each addend whatever its sign, so a constant one may be negative; a product falls with a
// negative factor, and is no number where one factor may be 0 (or a denormal that flushes to it) and the other
// infinite.
bool IsFloatRisingOver(const RangeRule& rule, std::span<const Bounds> srcs) {
  const bool rising = std::ranges::all_of(
      srcs, [&](Bounds b) { return IsNonNegativeFloat(b.upper) || (rule.opcode == VAddF32 && b.lower == b.upper); });
  const bool mayBeNoNumber =
      rule.opcode == VMulF32 && (MayBeZeroTimesInfinity(srcs[0], srcs[1]) || MayBeZeroTimesInfinity(srcs[1], srcs[0]));
  return rising && !mayBeNoNumber;
}

// Whether evaluating at the bounds gives the bounds of every result. Where it does not (a sum or product that wraps
// between the bounds, a narrow multiply of sources wider than it reads, a float range below zero, whose bits order
// backwards), the bounds of the evaluation are no bounds of the results.
bool IsMonotoneOver(const RangeRule& rule, std::span<const Bounds> srcs) {
  const auto fits = [&](Bounds bounds) { return FitsSourceBits(rule, bounds); };
  switch (rule.growth) {
    // The sums between those of the bounds order as their low 32 bits do when both bounds carry out alike.
    case Growth::Sum: return SumCarry(srcs[0].lower, srcs[1].lower) == SumCarry(srcs[0].upper, srcs[1].upper);
    // The low 32 bits of a product are those of the product of the sources' bits, whether the opcode reads them as
    // signed or not; they order as the product does while its high bits stay the same. A narrow multiply must read
    // the whole of each source.
    case Growth::Product:
      return (rule.srcBits == 32 || std::ranges::all_of(srcs, fits)) &&
             ProductHigh(srcs[0].lower, srcs[1].lower) == ProductHigh(srcs[0].upper, srcs[1].upper);
    // A signed high product falls with a source where the other is negative, but rises with one (in the order of its
    // bits too) by a single factor that is not negative.
    case Growth::HighProduct:
      return std::ranges::all_of(srcs, fits) || (rule.srcBits == 32 && std::ranges::any_of(srcs, IsSingleNonNegative));
    case Growth::FloatRising: return IsFloatRisingOver(rule, srcs);
    case Growth::FloatDifference:
      return std::ranges::all_of(srcs, [](Bounds b) { return IsNonNegativeFloat(b.upper); });
    case Growth::ShiftLeft: {
      const Bounds value = srcs[rule.valueSrc], amount = srcs[1 - rule.valueSrc];
      return amount.upper < 32 && (u64(value.upper) << amount.upper) <= UINT32_MAX;
    }
    case Growth::Or: return true;
    // The differences between those of the bounds order as their low 32 bits do when both bounds borrow alike, whether
    // the sources are read as signed or not.
    case Growth::Difference: return (srcs[0].lower >= srcs[1].upper) == (srcs[0].upper >= srcs[1].lower);
    // An arithmetic shift of a negative value rises with the amount, so a value that may be negative takes a single
    // amount; by one amount the shift rises with the value's bits.
    case Growth::ShiftRight: {
      const Bounds value = srcs[rule.valueSrc], amount = srcs[1 - rule.valueSrc];
      return amount.upper < 32 && (fits(value) || amount.lower == amount.upper);
    }
  }
  return false;
}

// A part of a flagged result stands for the whole of it: the part of a value below the group's thread count is no
// larger than the value, unless a single byte of it is read sign-extended.
bool IsPartOfBoundedResult(const SCMachineInst* inst, u32 index) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  const SCMachineInst* const definer = slot.operand->IsImmediate() ? nullptr : slot.operand->def;
  if (!definer || !definer->flags.HasAny(MachineInstFlag::LaneSequential | MachineInstFlag::ThreadIdInGroup)) {
    return false;
  }
  return !(inst->IsValu() && inst->ClassifySrcWidth(index) == SrcExtension::Sign && slot.size < 2);
}

// A left shift loses at most as many leading zeros as the amount at which the upper bound was evaluated, a logical
// right shift gains at least as many: the shifted value's own count, from its value info or its bits, moves by that
// amount. Other results claim none.
u8 ShiftLeadingZeros(const SCMachineInst* inst, const RangeRule& rule, const SCSavedOperands& saved, u32 amount) {
  const bool isLeft = rule.growth == Growth::ShiftLeft;
  const bool isLogicalRight = inst->Is(VLshrB32, VLshrrevB32);
  if (!isLeft && !isLogicalRight) return 0;
  const SCMachineOperand* const value = saved.Src(rule.valueSrc).operand;
  u32 count = 0;
  if (value->IsImmediate()) {
    count = u32(std::countl_zero(u32(value->value)));
  } else if (const SCOperandAnnotation* const annotation = AnnotationOf(value);
             annotation && annotation->info && annotation->info->hasRange) {
    count = annotation->info->leadingZeros;
  }
  amount &= kShiftAmountMask;
  return u8(isLeft ? (count > amount ? count - amount : 0) : std::min(count + amount, 32u));
}

}  // namespace

bool IsRangeCandidate(const SCMachineInst* inst, const SCShaderResultBuilder& builder) {
  if (!inst->IsAlu()) return false;
  const SCMachineInstValu* const valu = inst->IsVector() ? inst->AsValu() : nullptr;
  if (valu && valu->HasOutputModifiers() && builder.RequiresExactFloat(inst)) return false;
  if (inst->GetNumSrcSlots() > kMaxRangeSrcs || inst->GetNumDsts() != 1) return false;
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (!slot.operand) return false;
    // A modifier or a select of a whole value moves it out of its range, whatever bounds its definer.
    if (slot.size == slot.operand->size) {
      if (valu && (valu->GetSrcNeg(i) || valu->GetSrcAbs(i) || inst->ClassifySrcWidth(i) != SrcExtension::None)) {
        return false;
      }
    } else if (!IsPartOfBoundedResult(inst, i)) {
      return false;
    }
  }
  return true;
}

bool IsRangeFoldOpcode(const SCMachineInst* inst) {
  const RangeRule* const rule = FindRangeRule(inst->Opcode());
  return rule && !FallsWithSecond(rule->growth);
}

namespace {

// s_sub_i32, v_sub_co_u32, v_sub_f32 and the right shifts: they rise with the minuend or the shifted value and fall
// with the subtrahend or the amount.
bool FallsWithSecondSource(const SCMachineInst* inst) {
  const RangeRule* const rule = FindRangeRule(inst->Opcode());
  return rule && FallsWithSecond(rule->growth);
}

}  // namespace

bool SubstituteRangeBound(u32 index, SCMachineInst* inst, RangeBound which) {
  const SCMachineOperand* const src = inst->GetSrc(index);
  if (!src) return false;
  if (!src->IsImmediate()) {
    const SCOperandAnnotation* const annotation = AnnotationOf(src);
    const SCValueInfo* const info = annotation ? annotation->info : nullptr;
    if (!info || !info->hasRange) return false;
    inst->SetSrcImm32(index, which == RangeBound::Lower ? info->lower : info->upper);
    return true;
  }
  // A negative immediate makes the result fall where it rises with the source; only the adds take one, as a
  // subtraction. The sign is the immediate's own, whether or not the opcode reads its sources as unsigned.
  const u32 bits = u32(src->value);
  if (inst->Info().srcType == DataType::Float) return !IsBelowZero(bits) || inst->Is(VAddF32);
  return i32(bits) >= 0 || AdmitsNegativeImmediate(inst);
}

SCSavedOperands::SCSavedOperands(const SCMachineInst* inst)
    : dstCount_(inst->GetNumDsts()), srcCount_(inst->GetNumSrcSlots()) {
  for (u32 i = 0; i < dstCount_; ++i) {
    if (i < kHeld) {
      dsts_[i] = inst->GetDst(i);
    } else {
      moreDsts_.push_back(inst->GetDst(i));
    }
  }
  for (u32 i = 0; i < srcCount_; ++i) {
    if (i < kHeld) {
      srcs_[i] = inst->GetSrcSlot(i);
    } else {
      moreSrcs_.push_back(inst->GetSrcSlot(i));
    }
  }
}

SCSavedOperands SaveOperands(const SCMachineInst* inst) { return SCSavedOperands(inst); }

void RestoreOperands(SCMachineInst* inst, const SCSavedOperands& saved) {
  for (u32 i = 0; i < saved.DstCount(); ++i) {
    if (inst->GetDst(i) != saved.Dst(i)) inst->SetDstOperand(i, saved.Dst(i));
  }
  for (u32 i = 0; i < saved.SrcCount(); ++i) inst->MutableSrcSlot(i) = saved.Src(i);
}

void SCPeepholeCombiner::WriteRange(SCMachineInst* inst, u32 lower, u32 upper, u8 leadingZeros) {
  SCValueInfo* const info = ValueInfoForWrite(inst->GetDst(0));
  info->lower = lower;
  info->upper = upper;
  info->hasRange = true;
  info->leadingZeros = leadingZeros;
}

// Replaces every source from `first` on by its bound, and notes the immediates that the sources then hold.
bool SCPeepholeCombiner::SubstituteBounds(SCMachineInst* inst, u32 first, std::span<const RangeBound> which,
                                          std::span<u32> at) {
  if (inst->GetNumSrcSlots() > which.size()) return false;
  for (u32 i = first; i < inst->GetNumSrcSlots(); ++i) {
    if (!SubstituteRangeBound(i, inst, which[i])) return false;
    at[i] = ImmediateOf(inst, i);
  }
  return true;
}

std::optional<u32> SCPeepholeCombiner::EvaluateLow32(SCMachineInst* inst) {
  if (!evaluator_->FoldConstantInstruction(*inst)) return std::nullopt;
  return u32(evaluator_->Result().value);
}

bool SCPeepholeCombiner::FoldValueRange(SCMachineInst* inst) {
  if (IsOptimisticMode() || !inst->GetDst(0)) return false;

  // A thread's place in its group is below the number of threads of the group.
  if (inst->flags.HasAny(MachineInstFlag::LaneSequential | MachineInstFlag::ThreadIdInGroup)) {
    const u32 threads = compiler_.Builder().ThreadsPerGroup();
    const u32 upper = threads != 0 ? threads - 1 : kMaxGroupThreads - 1;
    WriteRange(inst, 0, upper, u8(std::countl_zero(upper)));
    return true;
  }
  // Bits that the instruction keeps of the old destination are none of the result's bounds.
  if (const SCMachineInstValu* const valu = inst->AsValu(); valu && valu->HasPartialDst()) return false;
  if (inst->Is(VCndmaskB32)) return FoldSelectRange(inst);
  if (inst->Is(VMinU32, VMaxU32)) return FoldBoundRange(inst);
  if (!IsRangeCandidate(inst, compiler_.Builder())) return false;
  const SCSavedOperands saved = SaveOperands(inst);
  bool recorded = false;
  if (inst->Is(SAndB32, VAndB32)) {
    recorded = FoldMaskRange(inst);
  } else if (inst->Is(VBfeU32)) {
    recorded = FoldFieldRange(inst);
  } else if ((IsRangeFoldOpcode(inst) || FallsWithSecondSource(inst)) && inst->GetNumSrcSlots() == 2) {
    recorded = FoldMonotoneRange(inst, saved);
  }
  RestoreOperands(inst, saved);
  return recorded;
}

// The smaller and the larger of what the two values may be. A modifier of a value, or a part of it, would make the
// value's range say nothing of what the select gives.
bool SCPeepholeCombiner::FoldSelectRange(SCMachineInst* inst) {
  const SCMachineInstValu* const valu = inst->AsValu();
  if (inst->GetNumSrcSlots() != kMaxRangeSrcs || valu->HasOutputModifiers() || valu->negMask || valu->absMask ||
      inst->ClassifySrcWidth(1) != SrcExtension::None || inst->ClassifySrcWidth(2) != SrcExtension::None) {
    return false;
  }
  const SCSavedOperands saved = SaveOperands(inst);
  std::array<u32, kMaxRangeSrcs> lower{}, upper{};
  constexpr std::array<RangeBound, kMaxRangeSrcs> kLower{RangeBound::Lower, RangeBound::Lower, RangeBound::Lower};
  constexpr std::array<RangeBound, kMaxRangeSrcs> kUpper{RangeBound::Upper, RangeBound::Upper, RangeBound::Upper};
  bool substituted = SubstituteBounds(inst, 1, kLower, lower);
  RestoreOperands(inst, saved);
  substituted = substituted && SubstituteBounds(inst, 1, kUpper, upper);
  RestoreOperands(inst, saved);
  if (!substituted) return false;
  const u32 least = std::min(lower[1], lower[2]), greatest = std::max(upper[1], upper[2]);
  WriteRange(inst, least, greatest, 0);
  return true;
}

// A bound by a known constant: the result lies on one side of it. The constant is the 32 bits that its source reads:
// a part of a known register, widened as the opcode widens it, not the register's first bytes.
bool SCPeepholeCombiner::FoldBoundRange(SCMachineInst* inst) {
  const std::optional<u32> a = KnownSrcValue(inst, 0), b = KnownSrcValue(inst, 1);
  if (!a && !b) return false;
  const bool isMin = inst->Is(VMinU32);
  if (a && b) {
    const u32 value = isMin ? std::min(*a, *b) : std::max(*a, *b);
    WriteRange(inst, value, value, 0);
  } else {
    const u32 c = a ? *a : *b;
    isMin ? WriteRange(inst, 0, c, 0) : WriteRange(inst, c, UINT32_MAX, 0);
  }
  return true;
}

// At most the smaller of the two upper bounds.
bool SCPeepholeCombiner::FoldMaskRange(SCMachineInst* inst) {
  constexpr std::array<RangeBound, kMaxRangeSrcs> kUpper{RangeBound::Upper, RangeBound::Upper, RangeBound::Upper};
  std::array<u32, kMaxRangeSrcs> at{};
  if (inst->GetNumSrcSlots() != 2 || !SubstituteBounds(inst, 0, kUpper, at)) return false;
  const u32 upper = std::min(at[0], at[1]);
  WriteRange(inst, 0, upper, i32(upper) <= 0 ? 0 : u8(std::countl_zero(upper)));
  return true;
}

// A field of w bits is below 1 << w, and has 32 - w leading zeros where it lies below bit 31 at a known offset. The
// hardware reads the low five bits of the width and the offset.
bool SCPeepholeCombiner::FoldFieldRange(SCMachineInst* inst) {
  if (inst->GetNumSrcSlots() != kMaxRangeSrcs) return false;
  // A width that varies up to 32 or more may be any of the widths that its low five bits take: its upper bound's low
  // bits bound none of them.
  if (!inst->GetSrc(2)->IsImmediate()) {
    const SCOperandAnnotation* const annotation = AnnotationOf(inst->GetSrc(2));
    const SCValueInfo* const info = annotation ? annotation->info : nullptr;
    const bool isSingle = info && (info->hasRange ? info->lower == info->upper : info->isConstant);
    if (!isSingle && !(info && info->hasRange && info->upper <= kShiftAmountMask)) return false;
  }
  if (!SubstituteRangeBound(2, inst, RangeBound::Upper)) return false;
  const u32 width = ImmediateOf(inst, 2) & kShiftAmountMask;
  u8 leadingZeros = 0;
  if (SubstituteRangeBound(1, inst, RangeBound::Upper) && width != 0 &&
      (ImmediateOf(inst, 1) & kShiftAmountMask) + width < 32) {
    leadingZeros = u8(32 - width);
  }
  WriteRange(inst, 0, u32((u64{1} << width) - 1), leadingZeros);
  return true;
}

// Of an opcode that rises with each source, or with its first and falls with its second: evaluated where the result is
// least and where it is greatest.
bool SCPeepholeCombiner::FoldMonotoneRange(SCMachineInst* inst, const SCSavedOperands& saved) {
  const RangeRule& rule = *FindRangeRule(inst->Opcode());
  const bool falls = FallsWithSecond(rule.growth);
  const u32 first = falls ? rule.valueSrc : 0, second = 1 - first;
  std::array<RangeBound, 2> least{RangeBound::Lower, RangeBound::Lower};
  std::array<RangeBound, 2> greatest{RangeBound::Upper, RangeBound::Upper};
  if (falls) std::swap(least[second], greatest[second]);

  std::array<u32, 2> atLeast{}, atGreatest{};
  if (!SubstituteBounds(inst, 0, least, atLeast)) return false;
  const std::optional<u32> lower = rule.growth == Growth::Or ? std::optional<u32>(0) : EvaluateLow32(inst);
  if (!lower) return false;
  const DataType dstType = inst->Info().dstType;
  if (falls && ((dstType == DataType::Int && i32(*lower) < 0) || (dstType == DataType::Float && IsBelowZero(*lower)))) {
    return false;
  }
  RestoreOperands(inst, saved);
  if (!SubstituteBounds(inst, 0, greatest, atGreatest)) return false;

  std::array<Bounds, 2> srcs{};
  for (u32 i = 0; i < 2; ++i) srcs[i] = {std::min(atLeast[i], atGreatest[i]), std::max(atLeast[i], atGreatest[i])};
  if (!IsMonotoneOver(rule, srcs)) return false;
  // An or has no more ones than those below the highest of either source, and no less than the larger source.
  if (rule.growth == Growth::Or) {
    const u32 high = std::max(srcs[0].upper, srcs[1].upper);
    WriteRange(inst, std::max(srcs[0].lower, srcs[1].lower), high == 0 ? 0 : UINT32_MAX >> std::countl_zero(high), 0);
    return true;
  }
  const std::optional<u32> upper = EvaluateLow32(inst);
  if (!upper || *lower > *upper) return false;
  const bool isFloat = rule.growth == Growth::FloatRising || rule.growth == Growth::FloatDifference;
  if (isFloat && (!IsNonNegativeFloat(*lower) || !IsNonNegativeFloat(*upper))) return false;
  WriteRange(inst, *lower, *upper, ShiftLeadingZeros(inst, rule, saved, atGreatest[1 - rule.valueSrc]));
  return true;
}

}  // namespace qor::sc
