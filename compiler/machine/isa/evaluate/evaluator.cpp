// The entry of the evaluator, the reading of constant sources and the front of the vector instructions.
#include "compiler/machine/isa/evaluate/evaluator.h"

#include <cmath>

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The reversed and the subtracting forms, evaluated as the plain form of their sources.
struct OperandOrderRewrite {
  MachineOp opcode;
  MachineOp evaluatedAs;
  bool swaps;
  i8 negatedSrc;  // -1 for none.
};
constexpr OperandOrderRewrite kOperandOrderRewrites[] = {
    {VAshrrevI16, VAshrI16, true, -1},         {VAshrrevI32, VAshrI32, true, -1}, {VAshrrevI64, VAshrI64, true, -1},
    {VLshlrevB16, VLshlB16, true, -1},         {VLshlrevB32, VLshlB32, true, -1}, {VLshlrevB64, VLshlB64, true, -1},
    {VLshrrevB16, VLshrB16, true, -1},         {VLshrrevB32, VLshrB32, true, -1}, {VLshrrevB64, VLshrB64, true, -1},
    {VSubrevCoU32, VSubCoU32, true, -1},       {VSubrevU16, VSubU16, true, -1},   {VSubrevU32, VSubU32, true, -1},
    {VSubbrevCoU32, VSubbCoU32, true, -1},     {VSubF16, VAddF16, false, 1},      {VSubF32, VAddF32, false, 1},
    {VSubrevF16, VAddF16, false, 0},           {VSubrevF32, VAddF32, false, 0},   {VMacF32, VMadF32, false, -1},
    {VMacLegacyF32, VMadLegacyF32, false, -1},
};

constexpr auto kOperandOrderRows = RowsByOpcode(kOperandOrderRewrites);

constexpr MachineOp kFoldedCompares[] = {VCmpClassF16, VCmpClassF32, VCmpClassF64, VCmpF16, VCmpF32, VCmpF64,
                                         VCmpI16,      VCmpI32,      VCmpI64,      VCmpU16, VCmpU32, VCmpU64};

// The second family clamps integer results itself; the first family's hardware ignores the bit. The clamp of these
// the compiler builds from other instructions where the hardware has none, so they saturate on every generation: the
// adds and subtracts without a carry out, which no generation encodes, and the 24-bit multiplies.
constexpr MachineOp kClampsBuiltOnEveryGeneration[] = {VAddU32,    VSubU32,    VAddI32,    VSubI32,
                                                       VMulU32U24, VMulI32I24, VMadU32U24, VMadI32I24};

bool ClampIsBuiltOnEveryGeneration(MachineOp op) {
  return std::ranges::find(kClampsBuiltOnEveryGeneration, op) != std::end(kClampsBuiltOnEveryGeneration);
}

u64 SignBitOfSize(u32 bytes) {
  return bytes == 8 ? u64{1} << 63 : bytes == 4 ? u64{1} << 31 : bytes == 2 ? 1u << 15 : 0;
}

}  // namespace

SCOpcodeEvaluator::SCOpcodeEvaluator(const SCIsaGeneration& isa) : SCSoftFloat(isa.HasHalfPrecision()), isa_(isa) {
  strictMinMax = isa.UsesStrictMinMax();
}

bool SCOpcodeEvaluator::FoldConstantInstruction(const SCMachineInst& inst, const SCConstantReader* constants) {
  constants_ = constants;
  if (inst.IsSalu()) {
    switch (inst.GetNumFixedSrcs()) {
      case 2: return inst.IsCompare() ? EvaluateSopc(inst) : EvaluateSop2(inst);
      case 1: return EvaluateSop1(inst);
      default: return false;
    }
  }
  if (const SCMachineInstValu* valu = inst.AsValu()) return EvaluateValu(*valu);
  return false;
}

bool SCOpcodeEvaluator::IsLaneMaskSource(const SCMachineInst& inst, u32 index) const {
  return inst.IsValu() && inst.IsSrcLaneMask(index);
}

// A uniform lane mask is all ones or all zeros of the width it is read at; any other mask differs from lane to lane.
bool SCOpcodeEvaluator::ReadLaneMask(u64 value, u32 bytes) {
  const u64 allOnes = LowMask<u64>(8 * bytes);
  if (value != 0 && value != allOnes) return false;
  context_.laneMask = value != 0;
  return true;
}

bool SCOpcodeEvaluator::ReadSource(const SCMachineInst& inst, u32 index, u64& value) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  if (!slot.operand) return false;
  const bool isLaneMask = IsLaneMaskSource(inst, index);
  if (slot.operand->IsImmediate()) {
    const u64 immediate = slot.operand->value;
    if (isLaneMask) return ReadLaneMask(immediate, 8);
    value = slot.size == 8 ? immediate : slot.offset == 4 ? immediate >> 32 : u32(immediate);
    return true;
  }
  if (!constants_ || slot.operand->kind == OperandKind::None) return false;
  const std::optional<SCConstantBits> bits = constants_->ConstantOf(*slot.operand);
  const u32 word = slot.offset / 4;
  if (!bits || word >= bits->words.size()) return false;
  if (inst.IsValu() && inst.ClassifySrcWidth(index) != SrcExtension::None) {
    const u32 bytes = slot.size == 1 ? 1 : 2;
    value = ExtractBits(bits->words[word], 8 * (slot.offset % 4), 8 * bytes);
    return isLaneMask ? ReadLaneMask(value, bytes) : true;
  }
  if (slot.size == 8) {
    if (slot.offset % 4 != 0 || word + 1 >= bits->words.size()) return false;
    const u64 wide = u64{bits->words[word + 1]} << 32 | bits->words[word];
    if (isLaneMask) return ReadLaneMask(wide, 8);
    value = wide;
    return true;
  }
  if (slot.offset % 4 != 0) return false;
  value = bits->words[word];
  if (!isLaneMask) return true;
  const u32 bytes = std::min<u32>(slot.size, 4);
  return ReadLaneMask(ExtractBits(value, 0, 8 * bytes), bytes);
}

bool SCOpcodeEvaluator::ReadSourceConstants(const SCMachineInst& inst, u32 count) {
  const SCMachineInstValu* valu = inst.AsValu();
  const i32 preserved = valu ? valu->PreservedSrcIndex() : -1;
  for (u32 i = 0; i < count; ++i) {
    u64 value = 0;
    if (!ReadSource(inst, i, value)) return false;
    if (i32(i) == preserved) {
      context_.preserved = value;
    } else if (IsLaneMaskSource(inst, i)) {
      continue;
    } else if (i < context_.srcs.size()) {
      context_.srcs[i] = value;
    } else {
      return false;
    }
  }
  return true;
}

// --- The vector front. ---

std::optional<SCOpcodeEvaluator::DstSelect> SCOpcodeEvaluator::DstSelectOf(const SCMachineInstValu& inst) const {
  if (!inst.HasPartialDst()) return DstSelect{};
  const bool isByte = inst.dstWidth == 1 && inst.dstOffset < 4;
  const bool isWord = inst.dstWidth == 2 && (inst.dstOffset == 0 || inst.dstOffset == 2);
  if (!isByte && !isWord) return std::nullopt;
  return DstSelect{inst.dstOffset, inst.dstWidth, inst.dstUnused};
}

// The quietening of signaling NaNs, the ignored output modifiers and the maximum's tie-break are what the hardware
// does with the IEEE bit of its mode set. A fold gives what the unfolded instruction would compute, so they apply only
// where the wave runs with that bit and the instruction must keep exact float results; a program that is not being
// built starts with the bit clear.
bool SCOpcodeEvaluator::FollowsIeeeNanRules(const SCMachineInstValu& inst) const {
  const SCShaderResultBuilder* const builder = isa_.Compiler().shader.builder;
  return builder && builder->ieeeMode && builder->RequiresExactFloat(&inst);
}

bool SCOpcodeEvaluator::PrepareValuContext(const SCMachineInstValu& inst) {
  context_ = Context{};
  context_.opcode = inst.Opcode();
  context_.rounding = inst.roundMode;
  context_.denormals = KeptDenormalsOf(inst.denormMode == DenormMode::Unset ? unsetDenormMode_ : inst.denormMode);
  context_.outputModifier = SCIsaGeneration::EncodeOutputModifier(inst.omod);
  context_.clamp = inst.clamp;
  context_.strictNan = FollowsIeeeNanRules(inst);
  context_.saturatesHalves = inst.halfResultMode == HalfResultMode::ClampOverflow;
  context_.dstSelect = DstSelectOf(inst);
  return context_.dstSelect && ReadSourceConstants(inst, inst.GetNumSrcSlots());
}

void SCOpcodeEvaluator::NormalizeOperandOrder(std::array<SrcModifiers, 3>& modifiers) {
  const u8 row = kOperandOrderRows[ToUnderlying(context_.opcode)];
  if (row == kNoOpcodeRow) return;
  const OperandOrderRewrite& rewrite = kOperandOrderRewrites[row];
  context_.opcode = rewrite.evaluatedAs;
  if (rewrite.swaps) {
    std::swap(context_.srcs[0], context_.srcs[1]);
    std::swap(modifiers[0], modifiers[1]);
  }
  if (rewrite.negatedSrc >= 0) modifiers[rewrite.negatedSrc].neg = !modifiers[rewrite.negatedSrc].neg;
}

// Widens sub-dword sources, then applies negate and absolute value to the sign bit of the size the opcode reads.
void SCOpcodeEvaluator::ApplySourceModifiers(const std::array<SrcModifiers, 3>& modifiers) {
  for (u32 i = 0; i < 3; ++i) {
    u64& value = context_.srcs[i];
    const SrcModifiers& note = modifiers[i];
    if (note.signExtend || note.zeroExtend) {
      const u32 bits = note.slotSize == 1 ? 8 : note.slotSize == 2 ? 16 : 0;
      if (bits) {
        const u64 field = ExtractBits(value, 0, bits);
        const bool negative = note.signExtend && (field >> (bits - 1)) & 1;
        value = negative ? u32(field | ~LowMask<u64>(bits)) : field;
      }
    }
    const u64 sign = SignBitOfSize(note.expectedSize);
    if (note.abs && note.neg) {
      value |= sign;
    } else if (note.neg) {
      value ^= sign;
    } else if (note.abs) {
      value &= ~sign;
    }
  }
}

bool SCOpcodeEvaluator::EvaluateValu(const SCMachineInstValu& inst) {
  const u32 count = inst.GetNumSrcSlots();
  const i32 preserved = inst.PreservedSrcIndex();
  if (count > 4 || (count == 4 && !IsLaneMaskSource(inst, 3))) return false;
  if (!PrepareValuContext(inst)) return false;

  // The modifiers are noted in the order of the instruction, and applied in the order of evaluation.
  std::array<SrcModifiers, 3> modifiers{};
  for (u32 i = 0; i < 3 && i < count; ++i) {
    if (IsLaneMaskSource(inst, i) || i32(i) == preserved) continue;
    const SrcExtension extension = inst.ClassifySrcWidth(i);
    modifiers[i] = {
        inst.GetSrcNeg(i),       inst.GetSrcAbs(i), extension == SrcExtension::Sign, extension == SrcExtension::Zero,
        inst.GetSrcSlot(i).size, inst.GetSrcSize(i)};
  }
  NormalizeOperandOrder(modifiers);
  ApplySourceModifiers(modifiers);
  if (inst.IsCompare()) return EvaluateVopc(inst);
  if (!EvaluateValuOpcode()) return false;
  ApplyDstSelect();
  return true;
}

void SCOpcodeEvaluator::LoadEnvironment() {
  result_ = SCEvalResult{};
  currentRounding = singleRounding = doubleRounding = context_.rounding;
  for (bool& keep : keepInputDenormals) keep = context_.denormals.src;
  for (bool& keep : keepOutputDenormals) keep = context_.denormals.dst;
  strictNan = context_.strictNan;
  integerClamp = context_.clamp && (isa_.IsSecondFamily() || ClampIsBuiltOnEveryGeneration(context_.opcode));
  sixteenBitMode = context_.saturatesHalves;
}

void SCOpcodeEvaluator::ApplyDstSelect() {
  const DstSelect& select = *context_.dstSelect;
  if (select.width >= 4) return;
  const u32 low = 8 * select.byteOffset, bits = 8 * select.width;
  const u32 part = ExtractBits(u32(result_.value), 0, bits);
  u32 others = 0;
  if (select.unused == DstUnused::Preserve) {
    others = u32(context_.preserved);
  } else if (select.unused == DstUnused::SignExtend && (part >> (bits - 1)) & 1) {
    others = ~LowMask<u32>(low + bits);  // The parts above the written one.
  }
  result_.value = InsertBits(others, low, bits, part);
}

// --- Vector compares. ---

bool SCOpcodeEvaluator::EvaluateVopc(const SCMachineInstValu& inst) {
  LoadEnvironment();
  const MachineOp op = context_.opcode;
  if (std::ranges::find(kFoldedCompares, op) == std::end(kFoldedCompares)) return false;
  const u32 condition = ToUnderlying(inst.GetCondition());
  const u64 a = context_.srcs[0], b = context_.srcs[1];
  bool answer = false;

  if (op == VCmpClassF16 || op == VCmpClassF32 || op == VCmpClassF64) {
    // A single or a double is classified as the instruction reads it: a denormal that its mode flushes is a zero,
    // and a signaling NaN is what the strict-NaN rules leave of it. A half is classified as its bits stand.
    const FloatFormat& format = op == VCmpClassF16 ? kF16 : op == VCmpClassF32 ? kF32 : kF64;
    const u64 value = op == VCmpClassF16 ? a : Prepare(format, a);
    // The bits of the class mask, in the order of its ten classes.
    u32 bit;
    if (format.IsNan(value)) {
      bit = value & format.QuietBit() ? 1 : 0;
    } else {
      constexpr u32 kByClass[] = {2, 3, 4, 5, 6, 7, 8, 9};
      bit = kByClass[ToUnderlying(Classify(format, value))];
    }
    answer = (b >> bit) & 1;
  } else if (op == VCmpF16 || op == VCmpF32 || op == VCmpF64) {
    if (condition < 1 || condition > 12) return false;
    const auto value = [&](u64 x) {
      if (op == VCmpF16) return ToHostDouble(kF32, ConvertF16ToF32(u16(Prepare(kF16, x))));
      const FloatFormat& format = op == VCmpF32 ? kF32 : kF64;
      return ToHostDouble(format, Prepare(format, x));
    };
    const double x = value(a), y = value(b);
    const bool unordered = std::isnan(x) || std::isnan(y);
    switch (SCCompareCond(condition)) {
      case SCCompareCond::Eq: answer = !unordered && x == y; break;
      case SCCompareCond::Ne: answer = unordered || x != y; break;
      case SCCompareCond::Gt: answer = x > y; break;
      case SCCompareCond::Ge: answer = x >= y; break;
      case SCCompareCond::Lt: answer = x < y; break;
      case SCCompareCond::Le: answer = x <= y; break;
      case SCCompareCond::Lg: answer = x < y || x > y; break;
      case SCCompareCond::Ngt: answer = !(x > y); break;
      case SCCompareCond::Nge: answer = !(x >= y); break;
      case SCCompareCond::Nlt: answer = !(x < y); break;
      case SCCompareCond::Nle: answer = !(x <= y); break;
      case SCCompareCond::Nlg: answer = unordered || x == y; break;
      default: return false;
    }
  } else {
    if (condition < 1 || condition > 6) return false;
    const bool isSigned = op == VCmpI16 || op == VCmpI32 || op == VCmpI64;
    const u32 bits = op == VCmpI16 || op == VCmpU16 ? 16 : op == VCmpI32 || op == VCmpU32 ? 32 : 64;
    const auto order = [&](u64 x) {
      // Flipping the sign bit orders signed values as unsigned ones.
      const u64 field = ExtractBits(x, 0, bits);
      return isSigned ? field ^ (u64{1} << (bits - 1)) : field;
    };
    const u64 x = order(a), y = order(b);
    switch (SCCompareCond(condition)) {
      case SCCompareCond::Eq: answer = x == y; break;
      case SCCompareCond::Ne: answer = x != y; break;
      case SCCompareCond::Gt: answer = x > y; break;
      case SCCompareCond::Ge: answer = x >= y; break;
      case SCCompareCond::Lt: answer = x < y; break;
      case SCCompareCond::Le: answer = x <= y; break;
      default: return false;
    }
  }
  result_.condition = answer;
  result_.value = answer ? ~u64{0} : 0;
  return true;
}

}  // namespace qor::sc
