// Instructions that become one QORIL instruction, with conversions around it where 16-bit values take part.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

// Looks up the QORIL opcode and control bits of a decoded instruction, then picks one of three
// ways to write it. EmitAlu first tries the 16-bit float opcode, with every source brought to 16
// bits; next an opcode that RawOpcode finds for registers taken as they are; and last the 32-bit
// opcode with the general operand translators. The order matters, since the first way that fits
// ends the search. Conversions that the translators write come out ahead of the instruction that
// reads them.
struct AluForm {
  IlOp opcode;
  // These bits go with whichever opcode EmitAlu picks, so they have to suit the 16-bit opcode as
  // well as the 32-bit one.
  u32 control = 0;
  std::optional<IlOp> half;  // the opcode for 16-bit floats
};

// A form without a third value is a statement too: EmitAlu then skips the 16-bit way, and half
// operands are left to RawOpcode or the general translators.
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
    // The plain derivative and the coarse one give the same form; only the fine one needs a
    // control bit.
    case DxbcOp::DerivRtx:
    case DxbcOp::DerivRtxCoarse: return {DerivX};
    case DxbcOp::DerivRty:
    case DxbcOp::DerivRtyCoarse: return {DerivY};
    case DxbcOp::DerivRtxFine: return {DerivX, kFineDerivative};
    case DxbcOp::DerivRtyFine: return {DerivY, kFineDerivative};
    // All three searches share one opcode, so the control bits alone tell them apart.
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
    // Where assert is compiled out, an opcode of another kind turns into a Nop, so a new case
    // needs its line here.
    default: assert(!"not of the ALU kind"); return {Nop};
  }
}

// Integer comparisons can stay out: their forms have no 16-bit opcode, so it makes no difference
// which operand EmitAlu asks.
bool IsFloatComparison(DxbcOp opcode) {
  return opcode == DxbcOp::Eq || opcode == DxbcOp::Ne || opcode == DxbcOp::Lt || opcode == DxbcOp::Ge;
}

// Gives a 16-bit source for the 16-bit opcodes. A half operand passes through; any other is
// narrowed into a new temporary, and that conversion is written at once, before the instruction
// that uses it.
IlSrcOperand TranslateHalfSrc(DxbcConversionContext& context, const DxbcOperand& operand) {
  const IlSrcOperand source = TranslateRawSrc(context, operand);
  if (operand.IsHalf()) return source;
  const IlRegister narrow = context.NewTemp();
  context.Write(IlOp::F32ToF16, narrow, {source});
  return narrow;
}

// A select has no 16-bit form: its modifiers would treat the bits as a 32-bit float.
bool SelectsHalvesUnchanged(const DxbcInst& inst) {
  const auto isPlainHalf = [](const DxbcOperand& operand) {
    return operand.IsHalf() && !operand.negate && !operand.abs;
  };
  // The span starts at the destination and takes in the condition, so a single 32-bit operand
  // among them sends the select to the general translators.
  return !inst.saturate && std::ranges::all_of(std::span(inst.operands).first(inst.operandCount), isPlainHalf);
}

// The opcode that works on the registers as they are, where a conversion is the work or none is needed.
std::optional<IlOp> RawOpcode(const DxbcInst& inst, IlOp opcode) {
  const bool toHalf = inst[0].IsHalf();
  const bool fromHalf = inst[1].IsHalf();
  const bool fromShort =
      inst[1].precision == dxbc::MinPrecision::Sint16 || inst[1].precision == dxbc::MinPrecision::Uint16;
  switch (opcode) {
    case IlOp::Mov:
      // A saturating move is left to the general way, and so is one between two 32-bit registers,
      // which is a plain Mov there.
      if (inst.saturate || (!toHalf && !fromHalf)) return std::nullopt;
      // Half to 32 bits gives F16ToF32, half to half Mov16, and 32 bits to half F32ToF16.
      return !toHalf ? IlOp::F16ToF32 : fromHalf ? IlOp::Mov16 : IlOp::F32ToF16;
    case IlOp::MovC: return SelectsHalvesUnchanged(inst) ? std::optional(opcode) : std::nullopt;
    // Only a 16-bit integer going to a half has a direct opcode; a 32-bit integer going to a half
    // takes the general way.
    case IlOp::IToF: return toHalf && fromShort ? std::optional(IlOp::IToF16) : std::nullopt;
    case IlOp::UToF: return toHalf && fromShort ? std::optional(IlOp::UToF16) : std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

void EmitAlu(DxbcConversionContext& context, const DxbcInst& inst) {
  const AluForm form = FormOf(inst.opcode);
  // Marks such as else and endloop have no operands, so this return has to come before anything
  // reads inst[0].
  if (inst.operandCount == 0) return context.Write(IlInst(form.opcode).Precise(inst.preciseMask));

  // The place of a sample comes from the driver's table, by the pipeline's sample count.
  if (inst.opcode == DxbcOp::EvalSampleIndex) {
    context.NoteUsage(ShaderUsage::SampleInfo);
    context.NoteUsage(ShaderUsage::SamplePosition);
  }

  // Operand 0 is the destination and the rest are sources in DXBC order. The record is written
  // last, so that a conversion made while its sources are translated stands before it.
  const auto emit = [&](IlOp opcode, auto translateDst, auto translateSrc) {
    IlInst record(opcode);
    record.Control(il::InstToken::kControl(form.control)).Precise(inst.preciseMask);
    record.Dst(translateDst(context, inst[0]).Saturated(inst.saturate));
    for (u32 position = 1; position < inst.operandCount; ++position) record.Src(translateSrc(context, inst[position]));
    context.Write(record);
  };
  // A comparison always has a 32-bit result, so its first source decides.
  const bool half = inst[IsFloatComparison(inst.opcode) ? 1 : 0].IsHalf();
  // An add with a half destination and one 32-bit source becomes F32ToF16 and then Add16. With a
  // 32-bit destination it stays a 32-bit Add, even if its sources are halves.
  if (half && form.half) return emit(*form.half, TranslateRawDst, TranslateHalfSrc);
  if (const std::optional<IlOp> raw = RawOpcode(inst, form.opcode)) return emit(*raw, TranslateRawDst, TranslateRawSrc);
  emit(form.opcode, TranslateDstOperand, TranslateSrcOperand);
}

}  // namespace qor::translator
