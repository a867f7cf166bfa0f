// Arithmetic: the instructions that have a middle-IR opcode, and those that become a short sequence.
#include <optional>
#include <string>
#include <utility>

#include "common/il/controls.h"
#include "common/one_of.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/translators.h"

namespace qor::sc {
namespace {

using Op = il::Opcode;
using Context = SCIlTranslationContext;

constexpr u32 kMaxAluSources = SCIlInstOperands::kMaxSources;
constexpr float kTurnsPerRadian = FloatFromBits(0x3E22F983);

IrOp IeeeFormOf(IrOp legacy) {
  switch (legacy) {
    case IrOp::Dot2AddLegacy: return IrOp::Dot2Add;
    case IrOp::Dot3Legacy: return IrOp::Dot3;
    case IrOp::Dot4Legacy: return IrOp::Dot4;
    case IrOp::FMadLegacy: return IrOp::FMad;
    case IrOp::FMaxLegacy: return IrOp::FMax;
    case IrOp::FMinLegacy: return IrOp::FMin;
    case IrOp::FMulLegacy: return IrOp::FMul;
    default: return legacy;
  }
}

// The form that follows IEEE 754, in which zero times infinity is not a number, if the instruction asks for it.
IrOp ChooseFloatRules(const Context& context, IrOp legacy) {
  if (!(context.inst.token.Control() & il::alu::kIeee) || context.Has(Option::NonIeeeMath)) return legacy;
  if (!context.compiler.RequiresExactFloat() && context.preciseChannels.Empty()) return legacy;
  return IeeeFormOf(legacy);
}

// An arithmetic row asks for the IEEE form by its control bit, which the shader takes where it keeps its float results
// exact.
IrOp ChooseAluFloatRules(const Context& context, IrOp legacy) {
  const bool asksIeee = (context.inst.token.Control() & il::alu::kIeee) != 0;
  if (!asksIeee || !context.compiler.RequiresExactFloat()) return legacy;
  return IeeeFormOf(legacy);
}

// The earlier generations' table keeps most of the later table's arithmetic rows, and has three of its own; it makes
// some of the others expansions, and has no instruction for the rest. These are its categories for every row that
// is arithmetic in either table.
struct ClassicCategoryRange {
  u16 first, last;
  il::Category category;
};
// clang-format off
constexpr ClassicCategoryRange kClassicArithmeticCategories[] = {
    {3, 3, il::Category::Alu}, {14, 14, il::Category::Alu}, {34, 35, il::Category::Alu}, {37, 38, il::Category::Alu},
    {48, 48, il::Category::Alu}, {54, 54, il::Category::Alu}, {64, 65, il::Category::Alu}, {68, 68, il::Category::Alu},
    {71, 71, il::Category::Alu}, {73, 73, il::Category::Alu}, {99, 99, il::Category::Alu},
    {142, 145, il::Category::Alu}, {147, 148, il::Category::Alu}, {151, 152, il::Category::Alu},
    {155, 155, il::Category::Alu}, {162, 163, il::Category::Alu}, {165, 165, il::Category::Alu},
    {172, 172, il::Category::Alu}, {174, 174, il::Category::Alu}, {176, 176, il::Category::Alu},
    {179, 183, il::Category::Alu}, {191, 193, il::Category::Alu}, {195, 196, il::Category::Alu},
    {198, 198, il::Category::Alu}, {203, 203, il::Category::Alu}, {295, 295, il::Category::Alu},
    {297, 298, il::Category::Alu}, {301, 301, il::Category::Alu}, {322, 323, il::Category::Alu},
    {326, 336, il::Category::Alu}, {340, 340, il::Category::Alu}, {387, 389, il::Category::Alu},
    {392, 393, il::Category::Alu}, {425, 426, il::Category::Alu}, {484, 485, il::Category::Alu},
    {552, 552, il::Category::Alu}, {741, 742, il::Category::Alu},

    {149, 150, il::Category::ChannelAlu}, {166, 171, il::Category::ChannelAlu}, {175, 175, il::Category::ChannelAlu},
    {177, 177, il::Category::ChannelAlu}, {184, 184, il::Category::ChannelAlu}, {187, 187, il::Category::ChannelAlu},
    {324, 325, il::Category::ChannelAlu}, {350, 350, il::Category::ChannelAlu}, {433, 435, il::Category::ChannelAlu},
    {447, 448, il::Category::ChannelAlu},

    {156, 160, il::Category::Expansion}, {204, 205, il::Category::Expansion}, {208, 208, il::Category::Expansion},
    {408, 411, il::Category::Expansion}, {414, 414, il::Category::Expansion}, {416, 419, il::Category::Expansion},
    {422, 422, il::Category::Expansion}, {436, 437, il::Category::Expansion}, {443, 446, il::Category::Expansion},
    {463, 467, il::Category::Expansion}, {551, 551, il::Category::Expansion},
};
// clang-format on

bool IsArithmetic(il::Category category) {
  return category == il::Category::Alu || category == il::Category::ChannelAlu;
}

// Where the two tables give an arithmetic row different middle-IR opcodes: the earlier generations add and subtract
// unsigned integers with the signed operations, have a not-equal of doubles of their own, and three operations that
// the later generations do not know.
constexpr std::pair<Op, IrOp> kClassicAluOpcodes[] = {
    {Op::AddU32, IrOp::IAdd}, {Op::SubU32, IrOp::ISub}, {Op::DNe, IrOp::DCompare366},
    {Op::Op191, IrOp::Op358}, {Op::Op335, IrOp::Op452}, {Op::Op336, IrOp::Op455},
};

std::optional<il::Category> ClassicCategoryOf(Op opcode) {
  const u32 number = ToUnderlying(opcode);
  for (const ClassicCategoryRange& range : kClassicArithmeticCategories) {
    if (number >= range.first && number <= range.last) return range.category;
  }
  return std::nullopt;
}

IrOp AluOpcodeOf(const Context& context) {
  if (context.compiler.UsesClassicTarget()) {
    for (const auto& [opcode, irOpcode] : kClassicAluOpcodes) {
      if (opcode == context.inst.Op()) return irOpcode;
    }
  }
  return GetIrOpcode(context.inst.Op());
}

// Whether the instruction is computed by one middle-IR instruction for each channel that it writes. What the earlier
// generations expand of the later table's rows, they compute as that table does.
bool IsPerChannel(const Context& context) {
  const il::Category later = il::GetInfo(context.inst.Op()).category;
  if (!context.compiler.UsesClassicTarget()) return later == il::Category::ChannelAlu;
  const il::Category earlier = TranslationCategoryOf(context);
  return earlier == il::Category::ChannelAlu ||
         (earlier == il::Category::Expansion && later == il::Category::ChannelAlu);
}

void ApplyControlBits(const il::Instruction& il, SCInst* inst) {
  if (inst->Has(OpTrait::QuadDerivative)) {
    inst->Image().isFineDerivative = (il.token.Control() & il::alu::kFineDerivative) != 0;
  } else if (il.Op() == Op::BindStaticResource) {
    const bool isSampler = il.destination->Type() == il::RegType::StaticSampler;
    inst->Set(isSampler ? InstFlag::NonUniformSampler : InstFlag::NonUniformResource,
              il.token.Has(il::static_resource::kNonUniform));
  }
}

// Decodes the sources of the current instruction, and emits operations in the shapes that their opcodes need.
class AluEmitter {
 public:
  explicit AluEmitter(Context& context) : context_(context) {
    assert(context.inst.sourceCount <= kMaxAluSources);
    for (u32 i = 0; i < context.inst.sourceCount; ++i) sources[i] = DecodeSrcOperand(context, i);
  }
  AluEmitter(Context& context, const SCIlInstOperands& operands) : context_(context) {
    std::ranges::copy(operands.Sources(), sources.begin());
  }

  // A step on the way, in the channels that the instruction writes.
  SCIlSource Step(IrOp op, Context::Sources srcs) {
    SCIlSymbol* const result = context_.NewTemp();
    Emit(op, {result, WriteMaskOf(*context_.inst.destination)}, srcs);
    return result;
  }

  // The step that gives the result.
  void Finish(IrOp op, std::span<const SCIlSource> srcs) { Emit(op, DecodeDstOperand(context_, op), srcs); }
  void Finish(IrOp op, Context::Sources srcs) { Finish(op, std::span(srcs)); }

  // The instruction that does the work, or the last of them; null if nothing is written.
  SCInst* Emit(IrOp op, const SCIlDest& dst, std::span<const SCIlSource> given) {
    const ChannelSet written = dst.mask.Written();
    if (written.Empty()) return nullptr;

    const TargetOpInfo& info = TargetInfoOf(op);
    std::array<SCIlSource, kMaxAluSources> buffer;
    const std::span<SCIlSource> srcs(buffer.data(), given.size());
    for (u32 i = 0; i < srcs.size(); ++i) {
      srcs[i] = info.Has(TargetOpFlag::Integer) ? WithoutModifiers(context_, given[i]) : given[i];
    }

    if (InfoOf(op).category == OpCategory::Double) return EmitDouble(op, dst, srcs);
    if (info.Has(TargetOpFlag::ScalarLayout) || IsPerChannel(context_)) {
      return EmitPerChannel(op, dst, srcs);
    }
    if (info.Has(TargetOpFlag::Replicated) && written.Count() > 1) {
      return EmitAndSpread(op, dst, srcs, ChannelSet::Of(written.First()), Swizzle::Replicate(written.First()));
    }
    return Append(op, dst, srcs, context_.preciseChannels);
  }

  std::array<SCIlSource, kMaxAluSources> sources;

 private:
  // `marked` says which of the channels that the instruction computes are precise.
  SCInst* Append(IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs, ChannelSet marked) {
    SCInst* const inst = NewIlInst(context_.unit, op, dst, srcs);
    ApplyControlBits(context_.inst, inst);
    return context_.AppendSplitByPrefix(inst, marked);
  }

  // What is computed in `computed` alone reaches all the channels of `dst`.
  ChannelSet MarksOfSpread(const SCIlDest& dst, ChannelSet computed) const {
    return (context_.preciseChannels & dst.mask.Written()).Empty() ? ChannelSet() : computed;
  }

  SCIlDest Redirected(SCIlDest dst, SCIlSymbol* temp, ChannelSet channels) const {
    dst.symbol = temp;
    dst.mask = channels;
    return dst;
  }

  SCInst* EmitAndSpread(IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs, ChannelSet computed,
                        Swizzle spread) {
    SCIlSymbol* const temp = context_.NewTemp();
    SCInst* const inst = Append(op, Redirected(dst, temp, computed), srcs, MarksOfSpread(dst, computed));
    context_.Emit(IrOp::Mov, {dst.symbol, dst.mask}, {{temp, spread}});
    return inst;
  }

  // The operation reads its doubles in x and y, and leaves its one result there.
  SCInst* EmitDouble(IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs) {
    const bool isPair = dst.mask.Written().HasAll(kChannelsXY) || dst.mask.Written().HasAll(kChannelsZW);
    const ChannelSet computed = isPair && HasDoubleResult(context_.inst.Op()) ? kChannelsXY : kChannelsX;
    if (dst.mask == computed) return Append(op, dst, srcs, MarksOfSpread(dst, computed));
    return EmitAndSpread(op, dst, srcs, computed, computed == kChannelsX ? kXXXX : Swizzle(kX, kY, kX, kY));
  }

  // The channels meet in a temporary, since a source may be the destination.
  SCInst* EmitPerChannel(IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs) {
    if (dst.mask.SingleChannel() >= 0 && dst.symbol->Type() == RegType::Temp) {
      return Append(op, dst, srcs, context_.preciseChannels);
    }
    SCIlSymbol* const temp = context_.NewTemp();
    SCInst* last = nullptr;
    for (const u32 channel : dst.mask.Written())
      last = Append(op, Redirected(dst, temp, ChannelSet::Of(channel)), srcs, context_.preciseChannels);
    context_.Emit(IrOp::Mov, {dst.symbol, dst.mask}, {temp});
    return last;
  }

  Context& context_;
};

// On the scalar/vector chips the y of the stencil register is the operation value, which is an output of its own,
// numbered as the register that the move reads; the earlier chips export the stencil register whole.
bool SplitsStencilOp(const Context& context, IrOp op, const SCIlDest& dst) {
  return context.compiler.UsesScalarVectorBackend() && op == IrOp::Mov && dst.symbol->Type() == RegType::Stencil &&
         dst.mask.Writes(kY) && context.inst.sourceCount > 0;
}

void SplitOffStencilOp(Context& context, SCIlDest& dst, const SCIlSource& value) {
  SCIlDest operation = dst;
  const il::Operand& lastSource = context.inst.Sources().back();
  operation.symbol = context.Symbol(RegType::StencilOp, i32(lastSource.first.number));
  operation.mask = ChannelMask::Of(kY);
  context.AppendSplitByPrefix(context.NewInst(IrOp::Mov, operation, {value}));
  dst.mask = dst.mask.Writes(kX) ? dst.mask.RestrictedTo(~ChannelSet::Of(kY)) : ChannelMask::None();
}

// ---- Expansions

// The middle IR has only the greater-than of these.
IrOp GreaterThanFor(Op lessThan) {
  switch (lessThan) {
    case Op::Lt: return IrOp::FGt;
    case Op::ILt: return IrOp::IGt;
    case Op::ULt: return IrOp::UGt;
    case Op::DLt: return IrOp::DGt;
    case Op::Lt16: return IrOp::HGt;
    case Op::ILt16: return IrOp::IGt16;
    case Op::ULt16: return IrOp::UGt16;
    default: return IrOp::None;
  }
}

// The control value says what dividing by zero gives.
IrOp ChooseDivide(u32 control) { return control == 0 ? IrOp::FDivClamp : control == 1 ? IrOp::FDivFf : IrOp::FDiv; }

IrOp ChooseFirstBit(const Context& context) {
  static constexpr IrOp kOps[] = {IrOp::FirstBitLow,   IrOp::FirstBitHigh,   IrOp::FirstBitHighSigned,
                                  IrOp::FirstBitLow64, IrOp::FirstBitHigh64, IrOp::FirstBitHighSigned64};
  if (context.inst.token.Control() >= std::size(kOps)) context.FailUnsupported();
  return kOps[context.inst.token.Control()];
}

// The signs are those of doubles, which a select knows nothing of.
SCIlSource BothHalves(Context& context, const SCIlSource& value) {
  const SCIlSource plain = value.HasModifier() ? context.Compute(IrOp::DMov, kChannelsXY, {value}) : value;
  return plain.Swizzled({kX, kY, kX, kY});
}

void Discard(Context& context, IrOp op, const SCIlSource& condition) {
  if (context.Stage() != SCStage::Pixel) context.FailUnsupported();
  const SCIlSource tested = WithoutModifiers(context, condition).Channel(kX);
  context.Emit(op, {context.Symbol(RegType::Kill), kChannelsX}, {tested, IntLiteral(0)});
}

}  // namespace

il::Category TranslationCategoryOf(const Context& context) {
  const Op opcode = context.inst.Op();
  const il::Category later = il::GetInfo(opcode).category;
  if (!context.compiler.UsesClassicTarget()) return later;
  if (const std::optional<il::Category> earlier = ClassicCategoryOf(opcode)) return *earlier;
  if (!IsArithmetic(later)) return later;
  // The earlier generations' table emits nothing for the rest, which would lose the instruction's result.
  context.compiler.Fail(SCError::Unsupported,
                        std::string(il::GetInfo(opcode).name) + " is no instruction of the earlier generations");
}

namespace {

void EmitArithmeticRow(Context& context, IrOp row) {
  const IrOp op = ChooseAluFloatRules(context, row);
  const SCIlInstOperands operands = DecodeInstOperands(context, op);
  assert(operands.destination);
  SCIlDest dst = *operands.destination;
  AluEmitter alu(context, operands);
  if (SplitsStencilOp(context, op, dst)) SplitOffStencilOp(context, dst, alu.sources[0]);
  alu.Emit(op, dst, operands.Sources());
}

}  // namespace

bool IsArithmeticRow(const Context& context) { return IsArithmetic(TranslationCategoryOf(context)); }

bool IsMoveRow(const Context& context) {
  return IsArithmeticRow(context) && InfoOf(AluOpcodeOf(context)).Has(OpTrait::MoveLike);
}

void TranslateAluInst(Context& context) {
  // The products of 24-bit integers are the later generations' own.
  if (IsOneOf(context.inst.Op(), Op::IMad24, Op::IMul24, Op::IMulHigh24) && !context.StageTarget().HasMul24()) {
    context.FailUnsupported();
  }
  EmitArithmeticRow(context, AluOpcodeOf(context));
}

void TranslateAluExpansion(Context& context) {
  using enum IrOp;
  const Op opcode = context.inst.Op();
  // What the earlier generations expand of the later table's arithmetic rows computes what the row's instruction does.
  if (IsArithmetic(il::GetInfo(opcode).category)) return EmitArithmeticRow(context, GetIrOpcode(opcode));
  AluEmitter alu(context);
  const auto& [a, b, c, d] = alu.sources;
  if (const IrOp greater = GreaterThanFor(opcode); greater != None) return alu.Finish(greater, {b, a});
  // The program's angles are in radians; the sine and cosine of most chips take turns.
  const auto turnsOf = [&](const SCIlSource& radians) {
    if (context.StageTarget().GetAngleUnit() == AngleUnit::Radians) return radians;
    return alu.Step(FMulLegacy, {radians, FloatLiteral(kTurnsPerRadian)});
  };

  switch (opcode) {
    case Op::Nop: return;
    case Op::DiscardZero: return Discard(context, KillZero, a);
    case Op::DiscardNonZero: return Discard(context, KillNonZero, a);

    case Op::Abs: return alu.Finish(ChooseFloatRules(context, FMaxLegacy), {a, a.Negated()});
    case Op::Clamp:
      return alu.Finish(ChooseFloatRules(context, FMinLegacy),
                        {alu.Step(ChooseFloatRules(context, FMaxLegacy), {a, b}), c});
    case Op::Frc: return alu.Finish(Fract, {a});
    case Op::Div: return alu.Finish(ChooseDivide(context.inst.token.Control()), {a, b});
    case Op::Dp2: return alu.Finish(ChooseFloatRules(context, Dot2AddLegacy), {a, b, FloatLiteral(0)});
    case Op::Sin: return alu.Finish(Sin, {turnsOf(a)});
    case Op::Cos:
    case Op::CosScalar: return alu.Finish(Cos, {turnsOf(a)});

    // A select takes its last source where the condition is not zero.
    case Op::MovC: return alu.Finish(Select, {a, c, b});
    case Op::DMovC: return alu.Finish(Select, {a.Channel(kX), BothHalves(context, c), BothHalves(context, b)});

    case Op::INeg: return alu.Finish(ISub, {IntLiteral(0), a});
    case Op::IMad: return alu.Finish(IAdd, {alu.Step(IMul, {a, b}), c});
    case Op::UMad: return alu.Finish(IAdd, {alu.Step(UMul, {a, b}), c});
    case Op::FirstBit: return alu.Finish(ChooseFirstBit(context), {a});
    case Op::IBfe: return alu.Finish(IBitExtract, {c, b, a});
    case Op::UBfe: return alu.Finish(UBitExtract, {c, b, a});
    case Op::Bfi: return alu.Finish(BitSelect, {alu.Step(BitMask, {a, b}), alu.Step(Shl, {c, b}), d});
    case Op::Msad: return alu.Finish(MaskedSadU8, {b, a, c});  // The hardware masks by its second source.

    case Op::DToF: return alu.Finish(DToF, {a});
    case Op::DRcp: return alu.Finish(DRcp, {a});
    default: context.FailUnsupported();
  }
}

}  // namespace qor::sc
