// Decodes destination operands. An instruction of the middle IR writes a register; for anything more it writes a
// temporary, from which queued instructions carry the value on.
#include <cmath>

#include "common/il/controls.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using il::DstModifier;
using il::IndexMode;
using Context = SCIlTranslationContext;

// The power of two by which a scale code of a destination multiplies the result.
i32 ScaleExponent(Context& context, u32 code) {
  // The index is the code and the value the exponent: code 3 gives 3, a factor of 8, and code 5
  // gives -2, a quarter. A code past the table must fail before the lookup.
  static constexpr i32 kExponents[] = {0, 1, 2, 3, -1, -2, -3};
  if (code >= std::size(kExponents)) context.compiler.Fail(SCError::InvalidShader, "a scale is unknown");
  return kExponents[code];
}

// A channel has one kind of write, so the sets that one modifier gives for result, zero and one
// cannot overlap.
ChannelSet ChannelsWith(DstModifier modifier, il::ChannelWrite write) {
  ChannelSet channels;
  for (const u32 channel : kAllChannels) channels.Set(channel, modifier.Write(channel) == write);
  return channels;
}

// ---- Where the value ends up

SCIlSource StoreIndex(Context& context, const il::OperandDimension& element, u32 shift) {
  if (element.token.Mode() == IndexMode::Direct) return IntLiteral(element.offset << shift);
  // The index arithmetic goes into the current block now, ahead of the instruction, while the
  // store that uses it is queued to follow. The store gets the x channel of an unmodified
  // temporary.
  return ToPlainTemp(context, DecodeIndex(context, element, shift), kChannelsX).Channel(kX);
}

// Returns a fresh temporary for the instruction to write. The queued store then moves the written
// channels from there to memory. For a Uav the index is scaled from vectors to dwords, so element
// 5 becomes 20.
SCIlSymbol* StoreToMemory(Context& context, const il::Operand& operand, ChannelSet written) {
  constexpr u32 kDwordsPerVectorLog2 = 2;
  const u32 number = operand.first.number;
  const bool isIndexed = operand.first.token.Mode() == IndexMode::Relative;
  const SCIlSource index =
      StoreIndex(context, operand.first, operand.Type() == il::RegType::Uav ? kDwordsPerVectorLog2 : 0);

  SCIlSymbol* const memory = context.Symbol(MapIlRegisterType(context, operand.Type()), i32(number));
  SCIlSymbol* const value = context.NewTemp();
  SCInst* const store = context.EmitAfter(IrOp::StoreArray, {memory, written}, {value, index});
  // The record of written channels below is kept for arrays alone. Any other memory symbol has its
  // store registered with the unit, and is done.
  if (memory->Type() != RegType::Array) {
    context.unit.FindOrAddInst(store);
    return value;
  }

  // The number has to pass this check before it indexes the table of arrays. The notes after it
  // accumulate: a later direct store does not take back that the array was indexed.
  if (!context.unit.IsTempRegister(number)) context.compiler.Fail(SCError::UndeclaredArray, number);
  context.unit.arrays[number].writtenChannels |= written;
  context.unit.arrays[number].isIndexed |= isIndexed;
  return value;
}

SCIlSymbol* IndexOutputByLoopCounter(Context& context, const il::Operand& operand) {
  if (context.Stage() != SCStage::Vertex) context.compiler.Fail(SCError::InvalidAddressing);
  context.unit.io.flags.Set(IoRangeFlag::ParamsIndexedByLoop);
  context.unit.io.indexedType = MapIlRegisterType(context, operand.Type());
  // Each access takes the next number of its type and so a symbol of its own, which can hold its
  // own base register.
  SCIlSymbol* const access =
      context.Symbol(RegType::OutputLoopIndexed, context.NextAccessNumber(RegType::OutputLoopIndexed));
  access->indexBase = operand.first.number;
  return access;
}

// An output whose meaning is told by its register type, and not by a declaration.
bool IsFixedFunctionOutput(RegType type) {
  using enum RegType;
  return type == PointSize || type == Position || type == InFog || type == InTexCoord || type == InColor0 ||
         type == InColor1;
}

// The last resort of FinalRegister. It takes direct addressing alone, so a relative write that no
// earlier case has claimed fails here.
SCIlSymbol* NamedRegister(Context& context, const il::Operand& operand) {
  if (operand.first.token.Mode() != IndexMode::Direct) context.compiler.Fail(SCError::InvalidAddressing);
  const RegType type = MapIlRegisterType(context, operand.Type());
  if (InfoOf(type).flags.HasAny(RegTypeFlag::Fixed | RegTypeFlag::Constant) ||
      InfoOf(type).symbolClass == SymbolClass::Memory) {
    context.compiler.Fail(SCError::InvalidShader, "a destination cannot be written");
  }
  // One such write in a vertex shader sets the mode for the whole unit.
  if (context.Stage() == SCStage::Vertex && IsFixedFunctionOutput(type))
    context.unit.io.mode = IoDeclMode::ByRegisterType;
  return context.Symbol(type, i32(operand.first.number));
}

// Vertex and domain outputs are in memory when the index is relative, geometry and hull outputs
// whatever the index. For any other stage the answer is no, and a relative output then fails in
// NamedRegister.
bool OutputLivesInMemory(SCStage stage, IndexMode mode) {
  if (stage == SCStage::Vertex || stage == SCStage::Domain) return mode == IndexMode::Relative;
  return stage == SCStage::Geometry || stage == SCStage::Hull;
}

// The register itself, or the temporary that a queued store reads.
SCIlSymbol* FinalRegister(Context& context, const il::Operand& operand, ChannelSet written) {
  using enum il::RegType;
  const IndexMode mode = operand.first.token.Mode();
  // Decided before the register type is looked at, since the cases below do not handle this mode.
  if (mode == IndexMode::AddressRelative) return IndexOutputByLoopCounter(context, operand);
  switch (operand.Type()) {
    // The instruction still needs a destination, so it writes a temporary that nothing here reads.
    case Null: return context.NewTemp();
    case IndexableTemp:
    case PersistentMemory:
    case Uav: return StoreToMemory(context, operand, written);
    case Output:
    case PatchConstant:
      if (OutputLivesInMemory(context.Stage(), mode)) return LowerStageOutput(context, operand, written);
      break;
    default: break;
  }
  return NamedRegister(context, operand);
}

// ---- What happens to it on the way

// The instructions that work on the result in a temporary. They go before the stores that are queued already.
class ResultChain {
 public:
  ResultChain(Context& context, ChannelSet computed)
      : context_(context),
        value_(context.NewTemp()),
        computed_(computed),
        isDouble_(HasDoubleResult(context.inst.Op())) {}

  // What the instruction itself must write, in place of the final register.
  SCIlDest Start() const { return {value_, computed_}; }

  // Exponent -2 multiplies by 0.25. The product replaces the value in the same temporary, so a
  // clamp or the final move can follow without knowing of it.
  void Scale(i32 exponent) {
    const float factor = std::ldexp(1.0f, exponent);
    if (!isDouble_) {
      Add(New(IrOp::FMulLegacy, {value_, computed_}, {value_, FloatLiteral(factor)}));
      return;
    }
    // A power of two has no low mantissa bits as a double, so the high word is enough: for 2.0 it
    // is 0x40000000 and the low word 0. The literal holds the pair low, high twice.
    const float highWord = FloatFromBits(High32(std::bit_cast<u64>(double{factor})));
    SCInst* const multiply = New(IrOp::DMul, {value_, kChannelsXY}, {TakeDouble()});
    multiply->SetSrcLiteralF32(2, 0, highWord, 0, highWord);
    Add(multiply);
  }

  void Clamp() {
    SCInst* const move = isDouble_ ? New(IrOp::DMov, {value_, kChannelsXY}, {TakeDouble()})
                                   : New(IrOp::Mov, {value_, computed_}, {value_});
    move->Set(InstFlag::Clamp);
    Add(move);
  }

  // The constants are moved after scaling and clamping and straight to the destination, so neither
  // touches them. The three masks are disjoint, which leaves the order of the moves free.
  void Finish(SCIlSymbol* destination, ChannelSet zeros, ChannelSet ones) {
    if (!computed_.Empty()) Add(New(IrOp::Mov, {destination, computed_}, {{value_, swizzle_}}));
    if (!zeros.Empty()) Add(New(IrOp::Mov, {destination, zeros}, {FloatLiteral(0)}));
    if (!ones.Empty()) Add(New(IrOp::Mov, {destination, ones}, {FloatLiteral(1)}));
  }

 private:
  SCInst* New(IrOp op, const SCIlDest& dst, Context::Sources srcs) const { return context_.NewInst(op, dst, srcs); }

  // The halves of a double are precise together.
  void Add(SCInst* inst) {
    const ChannelSet marked = isDouble_ && !context_.preciseChannels.Empty() ? kAllChannels : context_.preciseChannels;
    // A split yields a second instruction, which goes in just ahead of the first. Counting both
    // keeps the next step of the chain behind them and all of the chain ahead of the stores.
    if (SCInst* const copy = context_.SplitByChannelMarks(inst, marked))
      context_.pendingAfter.InsertAt(length_++, copy);
    context_.pendingAfter.InsertAt(length_++, inst);
  }

  // The double as it is now; the instruction that takes it leaves it in x and y.
  SCIlSource TakeDouble() {
    // A double written to zw is first read as zwzw. The instruction that takes it writes xy, so
    // from then on swizzle_ leads z and w back to x and y, for later steps and for the move in
    // Finish.
    const Swizzle inPlace = computed_ == kChannelsZW ? Swizzle(kZ, kW, kZ, kW) : Swizzle::Identity();
    return {value_, ComposeSwizzle(std::exchange(swizzle_, {kX, kY, kX, kY}), inPlace)};
  }

  Context& context_;
  SCIlSymbol* value_;
  ChannelSet computed_;
  bool isDouble_;
  Swizzle swizzle_;
  // How many instructions at the front of the queue belong to the chain, which is also where the
  // next one goes.
  u32 length_ = 0;
};

}  // namespace

// Goes by the result and not by the sources: FToD and IToD are listed, DToF and the comparisons of
// doubles are not. UsesSingleSrcNegate is the counterpart for sources.
bool HasDoubleResult(il::Opcode opcode) {
  using enum il::Opcode;
  // clang-format off
  switch (opcode) {
    case DAdd: case DMul: case FToD: case LdexpF64: case DFma: case DDiv: case DMax: case DMin: case DMov: case DMovC:
    case DRcp: case FrexpMantF64: case IToD: case UToD: case SqrtIeeeF64: case RcpF64: case FmaF64: case TruncF64:
    case CeilF64: case RndneF64: case FloorF64: case TrigPreopF64:
      return true;
    default:
      return false;
  }
  // clang-format on
}

SCIlDest DecodeDstOperand(Context& context, IrOp op) {
  assert(context.inst.destination);
  const il::Operand& operand = *context.inst.destination;
  const DstModifier modifier = operand.AsDestination();
  const ChannelSet computed = ChannelsWith(modifier, il::ChannelWrite::Result);
  const ChannelSet zeros = ChannelsWith(modifier, il::ChannelWrite::Zero);
  const ChannelSet ones = ChannelsWith(modifier, il::ChannelWrite::One);
  // The instruction scales its result on the way out, and clamps it after that, where the target lets it.
  const i32 scale = ScaleExponent(context, DstModifier::kScale.Get(modifier.Word()));
  const SCTargetBase& target = context.StageTarget();
  // Without an opcode nothing is known of what the instruction can do, so only a scale of 0, a
  // factor of 1, counts as folded.
  const bool foldsScale = scale == 0 || (op != IrOp::None && target.SupportsOutputScale(scale, op));
  // The clamp may fold only if the scale does. Otherwise 0.75 times 2 would be clamped first and
  // end as 1.5 instead of 1.
  const bool foldsClamp = foldsScale && op != IrOp::None && target.IsResultClampLegal(op);
  const bool needsScale = !foldsScale, needsClamp = modifier.Saturates() && !foldsClamp;

  // A queued store has to carry the constant channels too, hence the union; the instruction itself
  // writes just the computed ones.
  SCIlDest dst(FinalRegister(context, operand, computed | zeros | ones), computed);
  // Constant channels alone are reason enough for a chain, because the instruction cannot write
  // them.
  if (needsScale || needsClamp || !(zeros | ones).Empty()) {
    ResultChain chain(context, computed);
    if (needsScale) chain.Scale(scale);
    if (needsClamp) chain.Clamp();
    chain.Finish(dst.symbol, zeros, ones);
    dst = chain.Start();
  }
  // The exponent and not the factor: 1 doubles the result. These fields are set after the chain
  // may have replaced dst, which would have discarded them.
  if (foldsScale) dst.outputScale = i8(scale);
  dst.clamp = modifier.Saturates() && foldsClamp;
  dst.modes = {.rounding = u8(il::result::kRounding.Get(modifier.Word())),
               .denormals = u8(il::result::kDenormals.Get(modifier.Word())),
               .halfResult = u8(il::result::kHalf.Get(modifier.Word()))};
  return dst;
}

// Naming Mov lets the move take over the scale and clamp that the target allows it. Other
// follow-ups stay queued until the main loop flushes them.
void EmitMoveToIlDst(Context& context, const SCIlSource& value) {
  context.AppendSplitByPrefix(context.NewInst(IrOp::Mov, DecodeDstOperand(context, IrOp::Mov), {value}));
}

}  // namespace qor::sc
