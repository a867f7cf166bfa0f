// The instructions that each need a short, fixed sequence of their own.
#include "compiler/il/resources/declarations/declarations.h"
#include "compiler/il/resources/images/sample_positions.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

void ReadAccessStatus(Context& context) {
  SCIlSymbol* const status = context.NewTemp();
  SCInst* const read =
      context.NewInst(IrOp::ReadAccessStatus, {status, kChannelsX}, {context.Symbol(RegType::AccessStatus)});
  read->Set(InstFlag::DstIsSymbol);
  context.Append(read);
  EmitMoveToIlDst(context, {status, kXXXX});
}

// A value that the driver puts into user data, such as the first vertex of the draw. The earlier generations have no
// user data, and nothing there would write the register that the value is read from.
void LoadUserData(Context& context) {
  if (context.compiler.UsesClassicTarget()) {
    context.compiler.Fail(SCError::Unsupported, "LoadFetchBase has no form on the earlier generations");
  }
  const il::Operand& operand = *context.inst.destination;
  if (!context.inst.token.Has(il::InstToken::kHasFlags) || operand.Type() != il::RegType::Temp)
    context.FailUnsupported();

  const i32 number = i32(il::user_data::kNumber.Get(context.inst.controls[0]));
  SCIlSymbol* const value = context.Symbol(RegType::UserData, number);
  if (!value->GetFirstDef()) {
    value->hasFixedRegister = true;
    value->hwReg = number;
    SCInst* const input = context.NewInst(IrOp::SystemInput, {value, ChannelMask::None()});
    context.unit.Entry()->PlaceInst(input);
    value->AddDef(input);
  }
  value->GetFirstDef()->mask.Add(WriteMaskOf(operand));
  EmitMoveToIlDst(context, value);
}

void MoveLiteral(Context& context) {
  const SCIlDest dst = DecodeDstOperand(context, IrOp::Mov);
  if (dst.modes != ResultModes()) context.FailUnsupported();
  const std::span<const u32> values = context.inst.trailing;
  SCInst* const move = context.NewInst(IrOp::Mov, dst);
  move->SetSrcLiteralInt(1, values[kX], values[kY], values[kZ], values[kW]);
  context.Append(move);
}

// Source 0 is an index into a stream, of which the driver supplies four constants; source 1 is the value to export.
// Both writes name their registers, and so stay whatever their uses.
void ExportToMemory(Context& context) {
  constexpr u32 kLastStreamConstant = 19;
  constexpr u32 kLastRegister = 4;
  const u32 stream = context.inst.token.Get(il::memory_export::kStream);
  const u32 named = context.inst.token.Get(il::memory_export::kRegister);
  const i32 number = named <= kLastRegister ? i32(named) : 0;
  SCIlSymbol* const collector = context.Symbol(RegType::MemoryCollector);
  SCIlSymbol* const address = context.Symbol(RegType::ExportAddress);
  context.Emit(IrOp::MemoryCollector, collector);

  SCInst* const locate = context.NewInst(IrOp::FMadLegacy, address, {DecodeSrcOperand(context, 0).Channel(kX)});
  LiteralVector constants;
  for (const u32 channel : kAllChannels) constants[channel] = ReferenceLiteral(kLastStreamConstant - channel, stream);
  locate->SetSrcLiteralF32(2, 0, 1, 0, 0);
  locate->SetSrcLiteral(3, constants);
  locate->AppendSrcSymbol(collector);
  if (std::exchange(context.resources.hasMemoryExport, true)) locate->AppendSrcSymbol(address);
  context.Append(locate)->SetDstReg(RegType::ExportAddress, 0);
  locate->Set(InstFlag::DstIsSymbol);

  SCIlSymbol* const memory = context.Symbol(RegType::Memory, number);
  context.Emit(IrOp::Mov, memory, {DecodeSrcOperand(context, 1), address, collector})
      ->SetDstReg(RegType::Memory, number);
}

// Fills the shared register that r0.x names with (-1, r0.z, -1, -1), and goes on to the next.
void StepRepeatLoop(Context& context) {
  SCIlSymbol* const counter = context.Symbol(RegType::Temp);
  const auto newAccess = [&] {
    return context.Symbol(RegType::SharedIndexed, context.NextAccessNumber(RegType::SharedIndexed));
  };
  SCIlSymbol* const index = newAccess();
  context.Emit(IrOp::SecondaryResult, index, {{counter, kXXXX}})->SecondaryResult().isIntegerIndex = true;

  SCIlSymbol* const shared = newAccess();
  const ChannelSet y = ChannelSet::Of(kY);
  context.unit.FindOrAddInst(context.Emit(IrOp::Mov, {shared, ~y}, {IntLiteral(UINT32_MAX), {index, kXXXX}}));
  context.unit.FindOrAddInst(context.Emit(IrOp::Mov, {shared, y}, {{counter, kZZZZ}, {index, kXXXX}}));
  context.Emit(IrOp::IAdd, {counter, kChannelsX}, {{counter, kXXXX}, IntLiteral(1)});
}

// ---- Pixel inputs elsewhere than where they are declared

SCIlSymbol* ReadInputAtVertex(Context& context, const SCIlSource& input) {
  SCIlSymbol* const value = context.NewTemp();
  for (const u32 channel : WriteMaskOf(*context.inst.destination)) {
    SCInst* const read =
        context.Emit(IrOp::InterpConstant, {value, ChannelMask::Of(channel)}, {input.Channel(channel)});
    read->Interp() = {.hasVertex = true, .vertex = u8(ToUnderlying(context.inst.Op()) - ToUnderlying(InputAtVertex0))};
  }
  return value;
}

// The target expands these once it knows how every input is interpolated.
SCIlSymbol* EvaluateInput(Context& context, const SCIlSource& input) {
  SCIlSymbol* const value = context.NewTemp();
  SCInst* const evaluation = context.NewInst(GetIrOpcode(context.inst.Op()), value, {input});
  if (evaluation->Is(IrOp::EvalAtOffset)) {
    const SCIlSource place = DecodeSrcOperand(context, 1);
    SCIlSymbol* const offset = context.inst.Op() == EvalSampleIndex
                                   ? LoadSamplePosition(context, LoadRasterizerSamples(context), place)
                                   : context.Compute(IrOp::Mov, kAllChannels, {place});
    evaluation->SetSrc(2, offset);
  }
  context.Append(evaluation);
  return value;
}

}  // namespace

void TranslateSpecialInst(Context& context) {
  switch (context.inst.Op()) {
    case InitInput: return DeclareInputRegister(context, context.currentBlock, il::Usage::Generic);
    case AccessStatus: return ReadAccessStatus(context);
    case LoadFetchBase: return LoadUserData(context);
    case MovLiteral: return MoveLiteral(context);
    case MemoryExport: return ExportToMemory(context);
    case RepeatStep: return StepRepeatLoop(context);
    default: context.FailUnsupported();
  }
}

void TranslateInputEvaluation(Context& context) {
  if (context.Stage() != SCStage::Pixel || context.inst.sources[0].Type() != il::RegType::Input) {
    context.compiler.Fail(SCError::InvalidShader, "only a pixel input can be evaluated");
  }
  const SCIlSource input = DecodeSrcOperand(context, 0);
  const bool isAtVertex = context.inst.Op() >= InputAtVertex0;
  EmitMoveToIlDst(context, isAtVertex ? ReadInputAtVertex(context, input) : EvaluateInput(context, input));
}

}  // namespace qor::sc
