// Ranges of 32-bit results: the instruction is evaluated at the bounds of its sources, for opcodes that are monotone
// in each source over the whole of the sources' ranges. A bound that would wrap around records nothing.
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
constexpr u32 kSignBit = 0x80000000;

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
  Difference,   // Rises with the first source, falls with the second.
  FloatDifference,
  ShiftRight,  // Rises with the value, falls with the amount.
  Or,          // Not monotone: bounded by the ones below the highest bit.
};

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

bool IsNonNegativeFloat(u32 bits) { return bits <= kPositiveInfinity; }

// The sources as the evaluator reads them: each register at the bound chosen for it.
class BoundReader final : public SCConstantReader {
 public:
  void Set(const SCMachineOperand* operand, u32 value) {
    for (u32 i = 0; i < count_; ++i) {
      if (operands_[i] == operand) {
        values_[i] = value;
        return;
      }
    }
    operands_[count_] = operand;
    values_[count_++] = value;
  }

  std::optional<SCConstantBits> ConstantOf(const SCMachineOperand& operand) const override {
    for (u32 i = 0; i < count_; ++i) {
      if (operands_[i] == &operand) return SCConstantBits::Of(values_[i]);
    }
    return std::nullopt;
  }

 private:
  std::array<const SCMachineOperand*, kMaxRangeSrcs> operands_{};
  std::array<u32, kMaxRangeSrcs> values_{};
  u32 count_ = 0;
};

// The range of a source: a known range, a known constant or an immediate; of a value that nothing is known about, every
// 32-bit value.
inline std::optional<Bounds> BoundsOf(const SCMachineOperand* operand) {
  if (!operand) return std::nullopt;
  if (operand->IsImmediate()) return Bounds{u32(operand->value), u32(operand->value)};
  const SCOperandAnnotation* const annotation = AnnotationOf(operand);
  const SCValueInfo* const info = annotation ? annotation->info : nullptr;
  if (info && info->isConstant && !info->hasRange) return Bounds{info->constant[0], info->constant[0]};
  if (!info || !info->hasRange || info->lower > info->upper) return Bounds{0, UINT32_MAX};
  return Bounds{info->lower, info->upper};
}

bool FitsSourceBits(const RangeRule& rule, Bounds bounds) {
  const u64 limit = u64{1} << (rule.signedSrcs ? rule.srcBits - 1 : rule.srcBits);
  return bounds.upper < limit;
}

u64 SumCarry(u32 a, u32 b) { return (u64(a) + b) >> 32; }

// Whether evaluating at the bounds gives the bounds of every result.
bool IsMonotoneOver(const RangeRule& rule, std::span<const Bounds> srcs) {
  const auto fits = [&](Bounds bounds) { return FitsSourceBits(rule, bounds); };
  switch (rule.growth) {
    // The sums between those of the bounds order as their low 32 bits do when both bounds carry out alike.
    case Growth::Sum: return SumCarry(srcs[0].lower, srcs[1].lower) == SumCarry(srcs[0].upper, srcs[1].upper);
    case Growth::Product:
      return std::ranges::all_of(srcs, fits) && u64(srcs[0].upper) * srcs[1].upper <= UINT32_MAX &&
             (!rule.signedSrcs || u64(srcs[0].upper) * srcs[1].upper < kSignBit);
    case Growth::HighProduct: return std::ranges::all_of(srcs, fits);
    // A sum rises with each addend whatever its sign, so a constant one may be negative; a product falls with a
    // negative factor, and the bits of a range of negative values order backwards.
    case Growth::FloatRising:
      return std::ranges::all_of(srcs, [&](Bounds b) {
        return IsNonNegativeFloat(b.upper) || (rule.opcode == VAddF32 && b.lower == b.upper);
      });
    case Growth::FloatDifference:
      return std::ranges::all_of(srcs, [](Bounds b) { return IsNonNegativeFloat(b.upper); });
    case Growth::ShiftLeft: {
      const Bounds value = srcs[rule.valueSrc], amount = srcs[1 - rule.valueSrc];
      return amount.upper < 32 && (u64(value.upper) << amount.upper) <= UINT32_MAX;
    }
    case Growth::Difference: return srcs[0].lower >= srcs[1].upper && fits(srcs[0]) && fits(srcs[1]);
    case Growth::ShiftRight: return srcs[1 - rule.valueSrc].upper < 32 && fits(srcs[rule.valueSrc]);
    case Growth::Or: return true;
  }
  return false;
}

// What the evaluator gives at the bounds of an integer rule that IsMonotoneOver admits, for sources that no modifier
// changes: there nothing wraps but a sum, which wraps as the opcode does, and no source has bits above those the opcode
// reads, so every integer opcode of a rule gives what its growth names. Null for the float rules, which round.
std::optional<u32> IntegerResultAt(const RangeRule& rule, std::span<const u32, 2> at) {
  const u32 value = at[rule.valueSrc], amount = at[1 - rule.valueSrc];
  switch (rule.growth) {
    case Growth::Sum: return at[0] + at[1];
    case Growth::Product: return at[0] * at[1];
    case Growth::HighProduct: return u32(u64{at[0]} * at[1] >> 32);
    case Growth::ShiftLeft: return value << amount;
    case Growth::Difference: return at[0] - at[1];
    case Growth::ShiftRight: return value >> amount;
    case Growth::FloatRising:
    case Growth::FloatDifference:
    case Growth::Or: return std::nullopt;
  }
  return std::nullopt;
}

bool FallsWithSecond(Growth growth) {
  return growth == Growth::Difference || growth == Growth::FloatDifference || growth == Growth::ShiftRight;
}

}  // namespace

void SCPeepholeCombiner::WriteRange(SCMachineInst* inst, u32 lower, u32 upper, u8 leadingZeros) {
  SCValueInfo* const info = ValueInfoForWrite(inst->GetDst(0));
  info->lower = lower;
  info->upper = upper;
  info->hasRange = true;
  info->leadingZeros = leadingZeros;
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
  if (inst->GetDst(0)->size != 4) return false;
  // The result of any other opcode has no range that follows from those of its sources.
  const RangeRule* const rule = FindRangeRule(inst->Opcode());
  if (!rule && !inst->Is(VCndmaskB32, VMinU32, VMaxU32, SAndB32, VAndB32, VBfeU32)) return false;
  return FoldRangeFromSources(inst);
}

bool SCPeepholeCombiner::FoldRangeFromSources(SCMachineInst* inst) {
  const RangeRule* const rule = FindRangeRule(inst->Opcode());
  if (inst->Is(VCndmaskB32)) {
    const std::optional<Bounds> a = BoundsOf(inst->GetSrc(1)), b = BoundsOf(inst->GetSrc(2));
    if (!a || !b || inst->AsValu()->HasOutputModifiers() || inst->AsValu()->negMask || inst->AsValu()->absMask ||
        inst->ClassifySrcWidth(1) != SrcExtension::None || inst->ClassifySrcWidth(2) != SrcExtension::None) {
      return false;
    }
    const Bounds either{std::min(a->lower, b->lower), std::max(a->upper, b->upper)};
    if (either.lower == 0 && either.upper == UINT32_MAX) return false;  // Says nothing.
    WriteRange(inst, either.lower, either.upper, 0);
    return true;
  }

  if (inst->Is(VMinU32, VMaxU32)) {
    const SCMachineOperand* const a = inst->GetSrc(0);
    const SCMachineOperand* const b = inst->GetSrc(1);
    const bool knownA = IsKnownConstant(a), knownB = IsKnownConstant(b);
    if ((!knownA && !knownB) || inst->AsValu()->HasOutputModifiers()) return false;
    const bool isMin = inst->Is(VMinU32);
    if (knownA && knownB) {
      const u32 x = u32(GetKnownConstant(a)), y = u32(GetKnownConstant(b));
      const u32 value = isMin ? std::min(x, y) : std::max(x, y);
      WriteRange(inst, value, value, 0);
    } else {
      const u32 c = u32(GetKnownConstant(knownA ? a : b));
      isMin ? WriteRange(inst, 0, c, 0) : WriteRange(inst, c, UINT32_MAX, 0);
    }
    return true;
  }

  if (inst->GetNumDsts() != 1 || !inst->IsAlu() || inst->GetNumSrcSlots() > kMaxRangeSrcs) return false;
  const SCMachineInstValu* const valu = inst->AsValu();
  if (valu && (valu->HasOutputModifiers() || valu->HasPartialDst() || valu->negMask || valu->absMask)) return false;
  std::array<Bounds, kMaxRangeSrcs> bounds{};
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (!slot.operand || slot.offset != 0 || slot.size != slot.operand->size || slot.size != 4 ||
        inst->ClassifySrcWidth(i) != SrcExtension::None) {
      return false;
    }
    const std::optional<Bounds> source = BoundsOf(slot.operand);
    if (!source) return false;
    bounds[i] = *source;
  }
  const u32 srcCount = inst->GetNumSrcSlots();

  if (inst->Is(SAndB32, VAndB32) && srcCount == 2) {
    const u32 upper = std::min(bounds[0].upper, bounds[1].upper);
    WriteRange(inst, 0, upper, i32(upper) <= 0 ? 0 : u8(std::countl_zero(upper)));
    return true;
  }
  if (inst->Is(VBfeU32) && srcCount == 3) {
    const u32 width = bounds[2].upper & 31;
    if (bounds[2].lower != bounds[2].upper) {
      // A field width that varies is at most the largest one, unless it wraps past 31.
      if (bounds[2].upper >= 32) return false;
    }
    const u32 upper = width == 0 ? 0 : u32((u64{1} << width) - 1);
    // The field lies below bit 31 at the offset as the hardware reads it, its low five bits. Nothing is known of the
    // offset where it is negative, or a value of unknown range, whose low bits may be any.
    const SCMachineOperand* const offset = inst->GetSrc(1);
    const bool isNegative = offset->IsImmediate() && i32(offset->value) < 0;
    u8 leadingZeros = 0;
    if (width != 0 && !isNegative && (bounds[1].upper & 31) + width < 32) leadingZeros = u8(32 - width);
    WriteRange(inst, 0, upper, leadingZeros);
    return true;
  }

  if (!rule || srcCount != 2 || inst->GetSrc(0) == inst->GetSrc(1) ||
      !IsMonotoneOver(*rule, std::span(bounds).first(srcCount))) {
    return false;
  }
  if (rule->growth == Growth::Or) {
    const u32 high = std::max(bounds[0].upper, bounds[1].upper);
    const u32 upper = high == 0 ? 0 : UINT32_MAX >> std::countl_zero(high);
    WriteRange(inst, std::max(bounds[0].lower, bounds[1].lower), upper, u8(std::countl_zero(upper)));
    return true;
  }

  const bool falls = FallsWithSecond(rule->growth);
  const u32 second = falls ? 1 - rule->valueSrc : 1;
  const auto evaluate = [&](std::span<const u32, 2> at) -> std::optional<u32> {
    BoundReader reader;
    for (u32 i = 0; i < srcCount; ++i) {
      if (!inst->GetSrc(i)->IsImmediate()) reader.Set(inst->GetSrc(i), at[i]);
    }
    if (!evaluator_->FoldConstantInstruction(*inst, &reader)) return std::nullopt;
    return u32(evaluator_->Result().value);
  };
  // The evaluator reads every source that is a register or an immediate.
  const bool readsEverySource = std::ranges::all_of(
      inst->Srcs(), [](const SCMachineSrcSlot& slot) { return slot.operand->kind != OperandKind::None; });
  const auto evaluateAt = [&](bool upper) -> std::optional<u32> {
    std::array<u32, 2> at{};
    for (u32 i = 0; i < srcCount; ++i) {
      const bool wantsUpper = falls && i == second ? !upper : upper;
      at[i] = wantsUpper ? bounds[i].upper : bounds[i].lower;
    }
    const std::optional<u32> result = readsEverySource ? IntegerResultAt(*rule, at) : std::nullopt;
    if (!result) return evaluate(at);
    if constexpr (kCheckedBuild) {
      if (evaluate(at) != result) compiler_.Fail(SCError::Internal, "a range's bound differs from the evaluator's");
    }
    return result;
  };
  const std::optional<u32> lower = evaluateAt(false);
  const std::optional<u32> upper = lower ? evaluateAt(true) : std::nullopt;
  if (!upper || *lower > *upper) return false;
  const bool isFloat = rule->growth == Growth::FloatRising || rule->growth == Growth::FloatDifference;
  if (isFloat && (!IsNonNegativeFloat(*lower) || !IsNonNegativeFloat(*upper))) return false;

  u8 leadingZeros = isFloat ? 0 : u8(std::countl_zero(*upper));
  WriteRange(inst, *lower, *upper, leadingZeros);
  return true;
}

}  // namespace qor::sc
