// Arithmetic: the table-driven path that most instructions take, and the instructions whose QORIL form differs.
#include <algorithm>
#include <span>

#include "common/il/controls.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

using dxbc::MinPrecision;

u32 ControlOf(DxbcOp opcode) {
  using enum DxbcOp;
  switch (opcode) {
    case Dp2:
    case Dp3:
    case Dp4:
    case Mad:
    case Min:
    case Max:
    case Mul: return il::alu::kIeee;
    case FirstBitHi: return il::alu::kFirstBitHigh;
    case Div: return il::alu::kZeroGivesInf;
    case FirstBitShi: return il::alu::kFirstBitSignedHigh;
    case DerivRtxFine:
    case DerivRtyFine: return il::alu::kFineDerivative;
    default: return 0;
  }
}

// The 16-bit forms that read integers, or give an integer or a comparison's mask: their other side is 32 bits wide.
bool ReadsHalves(IlOp opcode) { return opcode != IlOp::IToF16 && opcode != IlOp::UToF16; }
bool GivesHalves(IlOp opcode) {
  using enum IlOp;
  return opcode != Eq16 && opcode != Ge16 && opcode != Lt16 && opcode != Ne16 && opcode != FToI16 && opcode != FToU16;
}

// A select moves the bits of 16-bit values unchanged, unless a modifier would take them for a 32-bit float.
bool SelectsHalvesUnchanged(const Operand& destination, std::span<const Operand> sources, bool saturate) {
  const auto plainHalf = [](const Operand& operand) { return operand.IsHalf() && !operand.negate && !operand.abs; };
  return !saturate && plainHalf(destination) && std::ranges::all_of(sources.subspan(1), plainHalf);
}

bool ReadsRegisterOf(const Operand& source, const Operand& destination) {
  return !source.IsImmediate() && source.type == destination.type && source.dimensions == destination.dimensions &&
         source.Number() == destination.Number();
}

// Makes a source select explicitly, so that its selectors can be moved.
void MakeSwizzled(Operand& source) {
  if (!source.IsVector() || source.selects) return;
  source.selects = true;
  source.swizzle = {0, 1, 2, 3};
}

struct TwoResultOps {
  IlOp first, second;
};

TwoResultOps TwoResultOpsOf(DxbcOp opcode) {
  switch (opcode) {
    case DxbcOp::IMul: return {IlOp::IMulHigh, IlOp::IMul};
    case DxbcOp::UDiv: return {IlOp::UDiv, IlOp::UMod};
    case DxbcOp::UMul: return {IlOp::UMulHigh, IlOp::UMul};
    case DxbcOp::UAddC: return {IlOp::IAdd, IlOp::UAddCarry};
    default: return {IlOp::Sin, IlOp::Cos};
  }
}

}  // namespace

void DxbcToIlTranslator::TranslateGeneric() {
  const u32 count = inst_->operandCount;
  std::optional<Operand> destination;
  if (count > 0) {
    destination = Read(0);
    // Only 16-bit floats take the 16-bit forms. Integers of minimum precision stay 32 bits wide: QORIL converts no
    // integer between the widths, so a 16-bit integer result could not be widened for a 32-bit reader.
    if (options_.minPrecision && destination->precision != MinPrecision::Float10) {
      opcodes_.SetHalfForms(destination->IsHalf());
    }
  }
  std::optional<IlOp> opcode = opcodes_.GetIlOpcode(inst_->opcode);
  if (!opcode) return Refuse("an instruction that this road does not translate");
  if (info_->flags.Has(ShaderInfoFlag::InputCoverage) && coverageTemp_ == 0) CopyCoverageToTemp();
  if (*opcode == IlOp::UMad && (options_.multiplyMode == 1 || options_.multiplyMode == 2)) opcode = IlOp::UMad24;
  if (*opcode == IlOp::IMad && options_.multiplyMode == 2) opcode = IlOp::IMad24;

  std::array<Operand, DxbcInst::kMaxOperands> sources;
  for (u32 i = 1; i < count; ++i) sources[i - 1] = Read(i);
  if (options_.minPrecision && count == 2 && *opcode == IlOp::Mov) {
    const bool toHalf = destination->IsHalf(), fromHalf = sources[0].IsHalf();
    if (toHalf && !fromHalf) opcode = IlOp::F32ToF16;
    if (!toHalf && fromHalf) opcode = IlOp::F16ToF32;
    // A plain move copies the bits; a modifier of a 32-bit move would take them for a 32-bit float.
    if (toHalf && fromHalf && (saturate_ || sources[0].negate || sources[0].abs)) opcode = IlOp::Mov16;
    return EmitGeneric(*opcode, *destination, std::span(sources).first(1), toHalf);
  }
  if (options_.minPrecision && count == 3 && !destination->IsHalf() && sources[0].IsHalf()) {
    opcodes_.SetHalfForms(true);
    opcode = opcodes_.GetIlOpcode(inst_->opcode);
  }
  if (!destination) {
    EmitPrecise();
    return Emit(*opcode, ControlOf(inst_->opcode));
  }
  const std::span<Operand> read = std::span(sources).first(count - 1);
  const bool givesHalves = options_.minPrecision ? FitSourcesToWidth(*opcode, *destination, read) : false;
  EmitGeneric(*opcode, *destination, read, givesHalves);
}

// Values of minimum precision sit in registers as 16-bit floats. An instruction of the other width than a source gets
// it converted first. Answers whether the instruction leaves 16-bit floats.
bool DxbcToIlTranslator::FitSourcesToWidth(IlOp opcode, const Operand& destination, std::span<Operand> sources) {
  if (opcode == IlOp::MovC && SelectsHalvesUnchanged(destination, sources, saturate_)) return true;
  const bool halfForm = opcodes_.GivesHalfForm(inst_->opcode);
  const bool readsHalves = halfForm && ReadsHalves(opcode);
  for (Operand& source : sources) {
    if (readsHalves && !source.IsHalf()) source = ConvertedToTemp(source, IlOp::F32ToF16);
    if (!readsHalves && source.IsHalf()) source = ConvertedToTemp(source, IlOp::F16ToF32);
  }
  return halfForm && GivesHalves(opcode);
}

// An instruction whose result is of the other width than its destination holds writes a temporary, converted from
// there into the destination.
void DxbcToIlTranslator::EmitGeneric(IlOp opcode, Operand& destination, std::span<const Operand> sources,
                                     bool givesHalves) {
  std::optional<IlOp> conversion;
  if (givesHalves && !destination.IsHalf()) conversion = IlOp::F16ToF32;
  if (!givesHalves && destination.IsHalf()) conversion = IlOp::F32ToF16;
  const std::optional<u32> result = conversion ? std::optional(FreshTemp()) : std::nullopt;
  EmitPrecise();
  Emit(opcode, ControlOf(inst_->opcode));
  if (result) {
    EmitTempDst(*result, WriteMaskOf(WrittenMask(destination)), saturate_);
  } else {
    EmitDst(destination, saturate_);
  }
  for (const Operand& source : sources) EmitSrc(source);
  if (!result) return;
  EmitPrecise();
  Emit(*conversion);
  EmitDst(destination);
  EmitTempSrc(*result);
}

void DxbcToIlTranslator::TranslateTwoResultOp() {
  const bool isSinCos = inst_->opcode == DxbcOp::SinCos;
  if (isSinCos) info_->flags.Set(ShaderInfoFlag::SinCos);
  Operand first = Read(0), second = Read(1);
  const u32 sourceCount = isSinCos ? 1 : 2;
  std::array<Operand, 2> sources;
  for (u32 i = 0; i < sourceCount; ++i) sources[i] = Read(2 + i);
  const auto emitSources = [&] {
    for (u32 i = 0; i < sourceCount; ++i) EmitSrc(sources[i]);
  };
  const auto [firstOp, secondOp] = TwoResultOpsOf(inst_->opcode);
  if (!first.IsNull() && !second.IsNull()) {
    const u32 temp = FreshTemp();
    EmitPreciseAny();
    Emit(firstOp);
    EmitTempDst(temp, kAllWritten, false, true);
    emitSources();
    EmitPrecise();
    Emit(secondOp);
    EmitDst(second, saturate_);
    emitSources();
    EmitPrecise();
    Emit(IlOp::Mov);
    EmitDst(first, saturate_);
    return EmitTempSrc(temp);
  }
  if (first.IsNull() && second.IsNull()) return;
  EmitPrecise();
  Emit(first.IsNull() ? secondOp : firstOp);
  EmitDst(first.IsNull() ? second : first, saturate_);
  emitSources();
}

// a - b is a + -b, and the borrow is its own instruction.
void DxbcToIlTranslator::TranslateUSubB() {
  Operand difference = Read(0), borrow = Read(1);
  const Operand a = Read(2), b = Read(3);
  const u32 negated = FreshTemp();
  EmitPreciseAny();
  Emit(IlOp::INeg);
  EmitTempDst(negated);
  EmitSrc(b);
  const u32 sum = FreshTemp();
  EmitPreciseAny();
  Emit(IlOp::IAdd);
  EmitTempDst(sum);
  EmitSrc(a);
  EmitTempSrc(negated);
  if (!borrow.IsNull()) {
    EmitPrecise();
    Emit(IlOp::USubBorrow);
    EmitDst(borrow);
    EmitSrc(a);
    EmitSrc(b);
  }
  if (difference.IsNull()) return;
  EmitPrecise();
  Emit(IlOp::Mov);
  EmitDst(difference);
  EmitTempSrc(sum);
}

void DxbcToIlTranslator::TranslateSwapC() {
  Operand first = Read(0), second = Read(1);
  const Operand condition = Read(2), a = Read(3), b = Read(4);
  const u32 temp = FreshTemp();
  if (!first.IsNull()) {
    EmitPreciseAny();
    Emit(IlOp::MovC);
    EmitTempDst(temp, WriteMaskOf(first.mask));
    EmitSrc(condition);
    EmitSrc(b);
    EmitSrc(a);
  }
  if (!second.IsNull()) {
    EmitPrecise();
    Emit(IlOp::MovC);
    EmitDst(second);
    EmitSrc(condition);
    EmitSrc(a);
    EmitSrc(b);
  }
  if (first.IsNull()) return;
  EmitPrecise();
  Emit(IlOp::Mov);
  EmitDst(first);
  EmitTempSrc(temp);
}

// A double takes two components; an instruction of two doubles is written once for each pair.
void DxbcToIlTranslator::TranslateDoubleResult() {
  // A double is never a 16-bit value, whatever width the instruction before it had.
  opcodes_.SetHalfForms(false);
  const IlOp opcode = *opcodes_.GetIlOpcode(inst_->opcode);
  const u32 count = inst_->operandCount - 1;
  Operand destination = Read(0);
  std::array<Operand, 3> sources;
  bool aliasing = false;
  for (u32 i = 0; i < count; ++i) {
    sources[i] = Read(1 + i);
    aliasing |= ReadsRegisterOf(sources[i], destination);
  }
  constexpr u32 kLow = il::kMaskX | il::kMaskY, kHigh = il::kMaskZ | il::kMaskW;
  const bool writesLow = (destination.mask & kLow) == kLow, writesHigh = (destination.mask & kHigh) == kHigh;
  const std::optional<u32> temp = aliasing && writesLow && writesHigh ? std::optional(FreshTemp()) : std::nullopt;
  const auto emitPair = [&](u32 pair) {
    Operand target = temp ? TempOperand(*temp, pair) : destination;
    target.mask = pair;
    EmitPrecise();
    Emit(opcode);
    EmitDst(target, saturate_);
    for (u32 i = 0; i < count; ++i) EmitSrc(sources[i]);
  };
  if (writesLow) emitPair(kLow);
  if (writesHigh) {
    const DxbcOp dxbcOp = inst_->opcode;
    const bool fromSingles = dxbcOp == DxbcOp::FToD || dxbcOp == DxbcOp::IToD || dxbcOp == DxbcOp::UToD;
    for (u32 i = 0; i < count; ++i) {
      Operand& source = sources[i];
      MoveImmediateToTemp(source);
      MakeSwizzled(source);
      if (fromSingles || (dxbcOp == DxbcOp::DMovC && i == 0)) {
        source.swizzle[0] = source.swizzle[1];
      } else {
        source.swizzle[0] = source.swizzle[2];
        source.swizzle[1] = source.swizzle[3];
      }
    }
    emitPair(kHigh);
  }
  if (!temp) return;
  // The halves of a double are moved as they are: the instructions above saturated the values.
  EmitPrecise();
  Emit(IlOp::Mov);
  EmitDst(destination);
  EmitTempSrc(*temp);
}

void DxbcToIlTranslator::TranslateDoubleToSingle() {
  const IlOp opcode = *opcodes_.GetIlOpcode(inst_->opcode);
  const u32 count = inst_->operandCount - 1;
  Operand destination = Read(0);
  std::array<Operand, 2> sources;
  bool aliasing = false;
  for (u32 i = 0; i < count; ++i) {
    sources[i] = Read(1 + i);
    aliasing |= ReadsRegisterOf(sources[i], destination);
  }
  const u32 mask = destination.IsVector() && !destination.selects ? destination.mask : il::kMaskX;
  const std::optional<u32> temp = aliasing && std::popcount(mask) > 1 ? std::optional(FreshTemp()) : std::nullopt;
  u32 written = 0;
  for (const u32 c : SetBits(mask)) {
    if (written == 2) break;
    if (written == 1) {
      for (u32 i = 0; i < count; ++i) {
        MoveImmediateToTemp(sources[i]);
        MakeSwizzled(sources[i]);
        sources[i].swizzle[0] = sources[i].swizzle[2];
        sources[i].swizzle[1] = sources[i].swizzle[3];
      }
    }
    Operand target = temp ? TempOperand(*temp, 1u << c) : destination;
    target.mask = 1u << c;
    EmitPrecise();
    Emit(opcode);
    EmitDst(target, !temp && saturate_);
    for (u32 i = 0; i < count; ++i) EmitSrc(sources[i]);
    ++written;
  }
  if (!temp) return;
  EmitPrecise();
  Emit(IlOp::Mov);
  EmitDst(destination, saturate_);
  EmitTempSrc(*temp);
}

// The offset is two signed 4-bit values in the low bits of x and y, in sixteenths of a pixel.
void DxbcToIlTranslator::TranslateEvalSnapped() {
  Operand destination = Read(0);
  const Operand attribute = Read(1), offset = Read(2);
  constexpr u32 kSignShift = 28;
  const u32 shift = DeclareLiteral(kSignShift, kSignShift, 0, 0);
  const u32 temp = FreshTemp();
  EmitPreciseAny();
  Emit(IlOp::IShl);
  EmitTempDst(temp);
  EmitSrc(offset);
  EmitLiteralSrc(shift);
  EmitPreciseAny();
  Emit(IlOp::IShr);
  EmitTempDst(temp);
  EmitTempSrc(temp);
  EmitLiteralSrc(shift);
  EmitPreciseAny();
  Emit(IlOp::IToF);
  EmitTempDst(temp);
  EmitTempSrc(temp);
  const u32 sixteenths = DeclareLiteral(FloatBits(16.0f), FloatBits(16.0f), FloatBits(1.0f), FloatBits(1.0f));
  EmitPreciseAny();
  Emit(IlOp::Div);
  EmitTempDst(temp);
  EmitTempSrc(temp);
  EmitLiteralSrc(sixteenths);
  EmitPrecise();
  Emit(IlOp::EvalSnapped);
  EmitDst(destination, saturate_);
  EmitSrc(attribute);
  EmitTempSrc(temp);
}

void DxbcToIlTranslator::TranslateEvalSampleIndex() {
  info_->flags.Set(ShaderInfoFlag::EvalSampleIndex);
  Operand destination = Read(0);
  const Operand attribute = Read(1), sample = Read(2);
  EmitPrecise();
  Emit(IlOp::EvalSampleIndex);
  EmitDst(destination, saturate_);
  EmitSrc(attribute);
  EmitSrc(sample);
}

}  // namespace qor::translator_a
