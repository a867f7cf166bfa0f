// Instructions that become one QORIL instruction, with conversions around it where 16-bit values take part.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

struct AluForm {
  IlOp opcode;
  u32 control = 0;
  std::optional<IlOp> half;  // the opcode for 16-bit floats
};

AluForm FormOf(DxbcOp opcode) {
  using namespace il::alu;
  using enum il::Opcode;
  switch (opcode) {
    case DxbcOp::Add: return {Add, 0, Add16};
    case DxbcOp::Mul: return {Mul, kIeee, Mul16};
    case DxbcOp::Mad: return {Mad, kIeee, Mad16};
    case DxbcOp::Div: return {Div, kZeroGivesInf, Div16};
    case DxbcOp::Min: return {Min, kIeee, Min16};
    case DxbcOp::Max: return {Max, kIeee, Max16};
    case DxbcOp::Dp2: return {Dp2, kIeee};
    case DxbcOp::Dp3: return {Dp3, kIeee, Dp3Half};
    case DxbcOp::Dp4: return {Dp4, kIeee, Dp4Half};
    case DxbcOp::Eq: return {Eq, 0, Eq16};
    case DxbcOp::Ne: return {Ne, 0, Ne16};
    case DxbcOp::Lt: return {Lt, 0, Lt16};
    case DxbcOp::Ge: return {Ge, 0, Ge16};
    case DxbcOp::Exp: return {Exp, 0, Exp16};
    case DxbcOp::Log: return {Log, 0, Log16};
    case DxbcOp::Rcp: return {Rcp, 0, Rcp16};
    case DxbcOp::Rsq: return {Rsq, 0, Rsq16};
    case DxbcOp::Sqrt: return {Sqrt, 0, Sqrt16};
    case DxbcOp::Frc: return {Frc, 0, Frc16};
    case DxbcOp::RoundNe: return {RoundNe, 0, RoundNe16};
    case DxbcOp::RoundNi: return {RoundNi, 0, RoundNi16};
    case DxbcOp::RoundPi: return {RoundPi, 0, RoundPi16};
    case DxbcOp::RoundZ: return {RoundZ, 0, RoundZ16};
    case DxbcOp::DerivRtx:
    case DxbcOp::DerivRtxCoarse: return {DerivX};
    case DxbcOp::DerivRty:
    case DxbcOp::DerivRtyCoarse: return {DerivY};
    case DxbcOp::DerivRtxFine: return {DerivX, kFineDerivative};
    case DxbcOp::DerivRtyFine: return {DerivY, kFineDerivative};
    case DxbcOp::FirstBitLo: return {FirstBit, kFirstBitLow};
    case DxbcOp::FirstBitHi: return {FirstBit, kFirstBitHigh};
    case DxbcOp::FirstBitShi: return {FirstBit, kFirstBitSignedHigh};
    case DxbcOp::Mov: return {Mov};
    case DxbcOp::MovC: return {MovC};
    case DxbcOp::And: return {And};
    case DxbcOp::Or: return {Or};
    case DxbcOp::Xor: return {Xor};
    case DxbcOp::Not: return {Not};
    case DxbcOp::IAdd: return {IAdd};
    case DxbcOp::INeg: return {INeg};
    case DxbcOp::IMin: return {IMin};
    case DxbcOp::IMax: return {IMax};
    case DxbcOp::UMin: return {UMin};
    case DxbcOp::UMax: return {UMax};
    case DxbcOp::IShl: return {IShl};
    case DxbcOp::IShr: return {IShr};
    case DxbcOp::UShr: return {UShr};
    case DxbcOp::IEq: return {IEq};
    case DxbcOp::INe: return {INe};
    case DxbcOp::ILt: return {ILt};
    case DxbcOp::IGe: return {IGe};
    case DxbcOp::ULt: return {ULt};
    case DxbcOp::UGe: return {UGe};
    case DxbcOp::FToI: return {FToI};
    case DxbcOp::FToU: return {FToU};
    case DxbcOp::IToF: return {IToF};
    case DxbcOp::UToF: return {UToF};
    case DxbcOp::F32ToF16: return {F32ToF16};
    case DxbcOp::F16ToF32: return {F16ToF32};
    case DxbcOp::CountBits: return {CountBits};
    case DxbcOp::UBfe: return {UBfe};
    case DxbcOp::IBfe: return {IBfe};
    case DxbcOp::Bfi: return {Bfi};
    case DxbcOp::BfRev: return {BfRev};
    case DxbcOp::Msad: return {Msad};
    case DxbcOp::EvalSampleIndex: return {EvalSampleIndex};
    case DxbcOp::EvalCentroid: return {EvalCentroid};
    case DxbcOp::Nop: return {Nop};
    case DxbcOp::Else: return {Else};
    case DxbcOp::EndIf: return {EndIf};
    case DxbcOp::Loop: return {Loop};
    case DxbcOp::EndLoop: return {EndLoop};
    case DxbcOp::Break: return {Break};
    case DxbcOp::Continue: return {Continue};
    case DxbcOp::Default: return {Default};
    case DxbcOp::EndSwitch: return {EndSwitch};
    case DxbcOp::Ret: return {Ret};
    case DxbcOp::Cut: return {Cut};
    case DxbcOp::Emit: return {Emit};
    case DxbcOp::EmitThenCut: return {EmitThenCut};
    case DxbcOp::HsControlPointPhase: return {HsControlPointPhase};
    default: assert(!"not of the ALU kind"); return {Nop};
  }
}

// Whether a source of a 16-bit instruction must be narrowed first.
bool Holds32Bits(const DxbcOperand& source) {
  if (source.IsHalf()) return source.IsConstant();
  return source.type == OperandType::Temp || source.type == OperandType::Immediate32;
}

bool Uses16Bits(const DxbcInst& inst) {
  // A comparison has a 32-bit result, so its first source decides.
  return inst[0].IsHalf() || (inst.operandCount == 3 && inst[1].IsHalf() && !inst[1].IsConstant());
}

IlOp MoveOpcode(const DxbcConversionContext& context, const DxbcOperand& destination, const DxbcOperand& source) {
  // Vertex attributes and a pixel's position arrive 32 bits wide.
  const dxbc::ProgramType stage = context.version.Type();
  const bool wideInput =
      source.type == OperandType::Input &&
      (stage == dxbc::ProgramType::Vertex || (stage == dxbc::ProgramType::Pixel && source.Register() == 0));
  const bool fromHalf = source.IsHalf() && !wideInput && !source.IsConstant();
  if (destination.IsHalf()) return fromHalf ? IlOp::Mov16 : IlOp::F32ToF16;
  return fromHalf ? IlOp::F16ToF32 : IlOp::Mov;
}

void EmitMove(DxbcConversionContext& context, const DxbcInst& inst, const IlDstOperand& destination,
              IlSrcOperand source) {
  const IlOp opcode = MoveOpcode(context, inst[0], inst[1]);
  if (opcode == IlOp::Mov)
    return context.Write(opcode, destination.Saturated(inst.saturate), {source}, inst.preciseMask);
  if (!inst.saturate) return context.Write(opcode, destination, {source}, inst.preciseMask);

  // Only the 32-bit move saturates.
  if (opcode != IlOp::F32ToF16) source = context.Widen(source, inst.preciseMask);
  if (!inst[0].IsHalf()) return context.Write(IlOp::Mov, destination.Saturated(true), {source}, inst.preciseMask);
  const IlRegister saturated = context.NewTemp();
  context.Write(IlOp::Mov, saturated.Masked(inst[0].mask).Saturated(true), {source}, inst.preciseMask);
  context.Write(IlOp::F32ToF16, destination, {saturated}, inst.preciseMask);
}

void EmitIntToHalf(DxbcConversionContext& context, const DxbcInst& inst, IlOp opcode, const IlDstOperand& destination,
                   const IlSrcOperand& source) {
  if (inst[1].precision == dxbc::MinPrecision::Sint16 || inst[1].precision == dxbc::MinPrecision::Uint16) {
    return context.Write(opcode == IlOp::IToF ? IlOp::IToF16 : IlOp::UToF16, destination, {source}, inst.preciseMask);
  }
  const IlRegister wide = context.NewTemp();
  context.Write(opcode, wide.Masked(inst[0].mask), {source}, inst.preciseMask);
  context.Write(IlOp::F32ToF16, destination, {wide}, inst.preciseMask);
}

}  // namespace

void EmitSelect(DxbcConversionContext& context, const DxbcInst& inst, const DxbcOperand& result,
                const IlDstOperand& destination, const std::array<SelectSource, 3>& sources) {
  const bool allHalf = std::ranges::all_of(sources, [](const SelectSource& source) { return source.operand.IsHalf(); });
  const bool narrows = result.IsHalf() && !allHalf;
  const IlDstOperand selected = narrows ? IlDstOperand(context.NewTemp()) : destination;
  IlInst select(IlOp::MovC);
  select.Precise(inst.preciseMask).Dst(selected.Saturated(inst.saturate));
  for (const auto& [operand, translated] : sources) {
    const bool widens = narrows && operand.IsHalf() && !operand.IsConstant();
    select.Src(widens ? context.Widen(translated, inst.preciseMask) : translated);
  }
  context.Write(select);
  if (narrows) context.Write(IlOp::F32ToF16, destination, {selected.reg}, inst.preciseMask);
}

void EmitAlu(DxbcConversionContext& context, const DxbcInst& inst) {
  const AluForm form = FormOf(inst.opcode);
  if (inst.operandCount == 0) return context.Write(IlInst(form.opcode).Precise(inst.preciseMask));

  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  const auto translate = [&](u32 position) { return TranslateSrcOperand(context, inst[position]); };
  if (form.opcode == IlOp::Mov) return EmitMove(context, inst, destination, translate(1));
  if (form.opcode == IlOp::MovC) {
    return EmitSelect(context, inst, inst[0], destination,
                      {{{inst[1], translate(1)}, {inst[2], translate(2)}, {inst[3], translate(3)}}});
  }
  if ((form.opcode == IlOp::IToF || form.opcode == IlOp::UToF) && inst[0].IsHalf()) {
    return EmitIntToHalf(context, inst, form.opcode, destination, translate(1));
  }

  const bool half = form.half && Uses16Bits(inst);
  IlInst record(half ? *form.half : form.opcode);
  record.Control(il::InstToken::kControl(form.control)).Precise(inst.preciseMask);
  record.Dst(destination.Saturated(inst.saturate));
  for (u32 position = 1; position < inst.operandCount; ++position) {
    IlSrcOperand source = translate(position);
    if (half && Holds32Bits(inst[position])) {
      const IlRegister narrow = context.NewTemp();
      context.Write(IlOp::F32ToF16, narrow, {source}, inst.preciseMask);
      source = narrow;
    }
    record.Src(source);
  }
  context.Write(record);
}

}  // namespace qor::translator
