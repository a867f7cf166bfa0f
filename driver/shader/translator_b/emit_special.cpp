// Instructions with two results, with a number outside their operands, or with an operand that needs converting.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

// The first result waits in a temporary, because its destination may be a source of the second.
void EmitTwoResults(DxbcConversionContext& context, const DxbcInst& inst, IlOp firstOpcode, IlOp secondOpcode) {
  const IlDstOperand first = TranslateDstOperand(context, inst[0]).Saturated(inst.saturate);
  const IlDstOperand second = TranslateDstOperand(context, inst[1]).Saturated(inst.saturate);
  std::array<IlSrcOperand, 2> sources;
  // The first two operands are the destinations, so a SinCos with three operands has one source
  // and a UMul with four has two. The array holds no more than two.
  const u32 sourceCount = inst.operandCount - 2;
  // Translated once and ahead of both records, which then read the same operands.
  for (u32 i = 0; i < sourceCount; ++i) sources[i] = TranslateSrcOperand(context, inst[i + 2]);
  const auto emit = [&](IlOp opcode, const IlDstOperand& destination) {
    IlInst record(opcode);
    record.Precise(inst.preciseMask).Dst(destination);
    for (u32 i = 0; i < sourceCount; ++i) record.Src(sources[i]);
    context.Write(record);
  };

  // With one destination null there is a single record, which reads its sources before it writes,
  // so no temporary is needed. With both null nothing is written.
  if (inst[0].IsNull() || inst[1].IsNull()) {
    if (!inst[0].IsNull()) emit(firstOpcode, first);
    if (!inst[1].IsNull()) emit(secondOpcode, second);
    return;
  }
  // In a SinCos that writes r0 and r1 and reads r0, a sine written straight to r0 would be what
  // the cosine then reads.
  const IlRegister held = context.NewTemp();
  // The temporary carries no modifier: the write mask and the saturation of the first destination
  // take effect only in the closing Mov.
  emit(firstOpcode, held);
  emit(secondOpcode, second);
  context.Write(IlOp::Mov, first, {held}, inst.preciseMask);
}

// Every operand after the destination becomes a source, in its DXBC order. The caller has already
// chosen between the signed, unsigned and 24-bit opcodes.
void EmitMultiplyAdd(DxbcConversionContext& context, const DxbcInst& inst, IlOp opcode) {
  IlInst record(opcode);
  record.Precise(inst.preciseMask).Dst(TranslateDstOperand(context, inst[0]));
  for (u32 i = 1; i < inst.operandCount; ++i) record.Src(TranslateSrcOperand(context, inst[i]));
  context.Write(record);
}

// Computes a - b as a + (-b) in wrapping 32-bit arithmetic: for a = 3 and b = 5 the negation is
// 0xFFFFFFFB and the sum 0xFFFFFFFE, which is -2. The borrow can't be read off that sum, so it
// gets an instruction of its own on the unchanged operands.
void EmitSubtractWithBorrow(DxbcConversionContext& context, const DxbcInst& inst) {
  const IlDstOperand result = TranslateDstOperand(context, inst[0]);
  const IlDstOperand borrow = TranslateDstOperand(context, inst[1]);
  const IlSrcOperand a = TranslateSrcOperand(context, inst[2]);
  const IlSrcOperand b = TranslateSrcOperand(context, inst[3]);
  const IlRegister negated = context.NewTemp();
  const IlRegister difference = context.NewTemp();
  context.Write(IlOp::INeg, negated, {b}, inst.PreciseIn(kMaskAll));
  context.Write(IlOp::IAdd, difference, {a, negated}, inst.preciseMask);
  // Comes before the result is stored, because the result's register may be a or b. The borrow may
  // overwrite either of them, since the difference is already held.
  if (!inst[1].IsNull()) context.Write(IlOp::USubBorrow, borrow, {a, b}, inst.preciseMask);
  if (!inst[0].IsNull()) context.Write(IlOp::Mov, result, {difference}, inst.preciseMask);
}

// Where the condition is nonzero the first destination gets b and the second a; elsewhere they get
// a and b.
void EmitSwap(DxbcConversionContext& context, const DxbcInst& inst) {
  const IlDstOperand first = TranslateDstOperand(context, inst[0]);
  const IlDstOperand second = TranslateDstOperand(context, inst[1]);
  const IlSrcOperand condition = TranslateSrcOperand(context, inst[2]);
  const IlSrcOperand a = TranslateSrcOperand(context, inst[3]);
  const IlSrcOperand b = TranslateSrcOperand(context, inst[4]);
  const IlRegister held = context.NewTemp();
  // Held back because the usual use swaps in place: with r0 as both first destination and a,
  // writing r0 here would make the next MovC read the new value. The temporary needs just the
  // channels that the final Mov copies.
  if (!inst[0].IsNull()) context.Write(IlOp::MovC, held.Masked(inst[0].mask), {condition, b, a}, inst.preciseMask);
  if (!inst[1].IsNull()) context.Write(IlOp::MovC, second, {condition, a, b}, inst.preciseMask);
  if (!inst[0].IsNull()) context.Write(IlOp::Mov, first, {held}, inst.preciseMask);
}

void EmitCounter(DxbcConversionContext& context, const DxbcInst& inst, IlOp opcode) {
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  IlInst record(opcode);
  // The counter is named by its binding id in the control bits, not by a source operand.
  record.Precise(inst.preciseMask).Control(il::uav::kId(GetBindingId(context, inst[1])));
  if (context.AllowsExtendedShaderModel()) {
    // This word has to precede the destination, as the record appends its words and operands in
    // the order of the calls.
    record.Control(il::uav::kBound(true)).Word(il::uav::kDimension(il::Dimension::Buffer));
    record.Dst(destination).Src(MakeElementIndexOperand(context, inst[1]));
  } else {
    record.Dst(destination);
  }
  context.Write(record);
}

// The offset comes as signed 4-bit numbers of sixteenths of a pixel; QORIL takes pixels.
void EmitEvalSnapped(DxbcConversionContext& context, const DxbcInst& inst) {
  // Shifting left and then arithmetically right by 28 extends the sign of the low 4 bits and drops
  // whatever stood above them. 0xF becomes 0xF0000000, then -1, and after the division -0.0625;
  // 0x8 becomes -8, which gives -0.5. The largest offset is 7 / 16 = 0.4375.
  constexpr u32 kUnusedBits = 32 - 4;
  // Literals are defined as raw words, so the divisor is given as the bits of a float.
  constexpr u32 kStepsPerPixel = FloatBits(16.0f);
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]).Saturated(inst.saturate);
  const IlSrcOperand attribute = TranslateSrcOperand(context, inst[1]);
  const IlSrcOperand steps = TranslateSrcOperand(context, inst[2]);
  const IlRegister offset = context.NewTemp();
  const IlRegister shift = context.DefineLiteral({kUnusedBits, kUnusedBits});
  // The conversion steps write the whole temporary, so their precision is asked for in all four
  // channels and not in those of the destination.
  const u32 precise = inst.PreciseIn(kMaskAll);
  context.Write(IlOp::IShl, offset, {steps, shift}, precise);
  context.Write(IlOp::IShr, offset, {offset, shift}, precise);
  context.Write(IlOp::IToF, offset, {offset}, precise);
  context.Write(IlOp::Div, offset, {offset, context.DefineLiteral({kStepsPerPixel, kStepsPerPixel})}, precise);
  context.Write(IlOp::EvalSnapped, destination, {attribute, offset}, inst.preciseMask);
}

}  // namespace

// Picks the emitter, or writes the record itself where a single number or source is all there is.
void EmitSpecial(DxbcConversionContext& context, const DxbcInst& inst) {
  using enum il::Opcode;
  // Affects just the integer multiplies and multiply-adds below; division and addition keep their
  // full-width opcodes.
  const bool narrow = context.Has(TranslatorOption::Multiply24);
  const auto withWord = [&](IlOp opcode, u32 word) {
    context.Write(IlInst(opcode).Precise(inst.preciseMask).Word(word));
  };
  // The stream's number is packed into the control bits, whereas a call, label or case has its
  // number in a word of its own.
  const auto onStream = [&](IlOp opcode) {
    context.Write(IlInst(opcode).Precise(inst.preciseMask).Control(context.ControlValue(inst[0].Register())));
  };
  switch (inst.opcode) {
    case DxbcOp::Call: return withWord(Call, inst[0].Register());
    case DxbcOp::Label: return withWord(Label, inst[0].Register());
    case DxbcOp::Case: return withWord(Case, inst[0].values[0]);
    case DxbcOp::Switch:
      return context.Write(IlInst(Switch).Precise(inst.preciseMask).Src(TranslateSrcOperand(context, inst[0])));
    case DxbcOp::EmitStream: return onStream(EmitStream);
    case DxbcOp::CutStream: return onStream(CutStream);
    case DxbcOp::EmitThenCutStream: return onStream(EmitThenCutStream);
    case DxbcOp::IMad: return EmitMultiplyAdd(context, inst, narrow ? IMad24 : IMad);
    case DxbcOp::UMad: return EmitMultiplyAdd(context, inst, narrow ? UMad24 : UMad);
    // DXBC puts the high half first and the low half second. A multiply that wants only the low
    // half has a null first operand and so becomes one instruction.
    case DxbcOp::IMul: return EmitTwoResults(context, inst, narrow ? IMulHigh24 : IMulHigh, narrow ? IMul24 : IMul);
    case DxbcOp::UMul: return EmitTwoResults(context, inst, narrow ? UMulHigh24 : UMulHigh, narrow ? UMul24 : UMul);
    // The quotient is the first result and the remainder the second.
    case DxbcOp::UDiv: return EmitTwoResults(context, inst, UDiv, UMod);
    case DxbcOp::UAddC: return EmitTwoResults(context, inst, IAdd, UAddCarry);
    case DxbcOp::SinCos: return EmitTwoResults(context, inst, Sin, Cos);
    case DxbcOp::USubB: return EmitSubtractWithBorrow(context, inst);
    case DxbcOp::SwapC: return EmitSwap(context, inst);
    case DxbcOp::ImmAtomicAlloc: return EmitCounter(context, inst, CounterAlloc);
    case DxbcOp::ImmAtomicConsume: return EmitCounter(context, inst, CounterConsume);
    case DxbcOp::EvalSnapped: return EmitEvalSnapped(context, inst);
    case DxbcOp::HsDecls:
    case DxbcOp::HsForkPhase:
    case DxbcOp::HsJoinPhase: return;  // these open a block, which writes its own marker
    // Where asserts are compiled out, an opcode that doesn't belong here writes nothing.
    default: assert(!"not of the special kind");
  }
}

}  // namespace qor::translator
