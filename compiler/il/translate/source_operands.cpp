// Decodes source operands: first the register, wherever it lives, then the modifier.
#include "common/il/controls.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/translators.h"
#include "compiler/ir/target_base.h"

namespace qor::sc {
namespace {

using il::IndexMode;
using il::SrcModifier;
using Context = SCIlTranslationContext;

// ---- Registers

SCIlSource NamedRegister(Context& context, const il::Operand& operand) {
  const il::OperandToken token = operand.first.token;
  // Callers come here when no other path fits, so an index or a second dimension that is still
  // there has no meaning for the register.
  if (token.Mode() != IndexMode::Direct || token.HasSecondDimension())
    context.compiler.Fail(SCError::InvalidAddressing);
  return {MapIlRegisterType(context, operand.Type()), i32(operand.first.number)};
}

// The type of the symbol that stands for a read of `indexed` through the loop counter.
RegType NoteLoopIndexing(Context& context, RegType indexed) {
  // Besides choosing the type, this records in the unit which inputs are reached by index. Types
  // outside the list fail the compile.
  IoRanges& io = context.unit.io;
  switch (indexed) {
    case RegType::FloatConst: return RegType::ConstLoopIndexed;
    case RegType::VertexInput: io.flags.Set(IoRangeFlag::VertexInputsIndexedByLoop); return RegType::InputLoopIndexed;
    case RegType::StageIo:
    case RegType::In:
    case RegType::InTexCoord:
      io.indexedType = indexed;
      io.flags.Set(IoRangeFlag::ParamsIndexedByLoop);
      return RegType::InputLoopIndexed;
    case RegType::Array: io.flags.Set(IoRangeFlag::GeometryInputsIndexed); return RegType::TempLoopIndexed;
    default: context.FailUnsupported();
  }
}

SCIlSymbol* IndexByLoopCounter(Context& context, const il::Operand& operand) {
  const RegType named = MapIlRegisterType(context, operand);
  // Called for its notes as well, even where the type it returns is not the one used below.
  const RegType indexed = NoteLoopIndexing(context, MapIlRegisterType(context, operand.Type()));
  // The stage's inputs are indexed by the type they map to, whichever register type of the program names them.
  const RegType type = InfoOf(named).symbolClass == SymbolClass::LoopIndexed ? named : indexed;
  SCIlSymbol* const access = context.Symbol(type, context.NextAccessNumber(type));
  access->indexBase = operand.first.DirectIndex();

  // Inside a loop the read is placed in the loop's header, and the loop is marked as using its
  // counter. Outside any loop it goes to the current block, and the unit is flagged instead.
  SCInst* const read = context.NewInst(IrOp::LoopIndexedRead, access, {context.Symbol(RegType::Loop)});
  if (SCLoopHeaderBlock* const loop = context.InnermostLoop()) {
    loop->usesLoopCounter = true;
    context.AppendTo(loop, read);
  } else {
    context.unit.flags.Set(UnitFlag::LoopCounterReadOutsideLoop);
    context.Append(read);
  }
  return access;
}

// Where the float constants stay in the constant file, the address register loads an index register, through which
// the read goes: the access names the first register, and the index load the address channel and that register.
SCIlSymbol* IndexFloatConstByAddress(Context& context, const il::Operand& operand) {
  const u32 word = operand.first.relative[0];
  const u32 channel = il::address::kChannel.Get(word);
  // The channel comes straight from the program's word, so it is checked before a swizzle is built
  // from it.
  if (channel >= kNumChannels) context.compiler.Fail(SCError::InvalidAddressing);
  SCIlSymbol* const access = context.Symbol(RegType::ConstIndexed, context.NextAccessNumber(RegType::ConstIndexed));
  access->indexBase = operand.first.number;
  SCIlSymbol* const address = context.Symbol(RegType::Address, i32(il::address::kRegister.Get(word)));
  const SCIlSource first(MapIlRegisterType(context, il::RegType::FloatConst), i32(operand.first.number));
  SCInst* const load = context.Emit(IrOp::SecondaryResult, access, {{address, Swizzle::Replicate(channel)}, first});
  // The load takes over the rounding of the address register that it reads.
  load->SecondaryResult().roundsIndex = address->roundsIndex;
  return access;
}

// The word of the index tells whether the loop counter or an address register supplies it. An
// address register can reach float constants alone; they are read through an index register if the
// target maps them so, and are loaded otherwise.
SCIlSource ReadAddressRelative(Context& context, const il::Operand& operand) {
  if (il::address::kByLoopCounter.Get(operand.first.relative[0])) {
    SCIlSymbol* const access = IndexByLoopCounter(context, operand);
    // For an indexable temporary the access is merely the index of an array read; for other types
    // it is the value itself.
    return operand.Type() == il::RegType::IndexableTemp ? DecodeIndexedSource(context, operand, access) : access;
  }
  if (operand.Type() != il::RegType::FloatConst) context.compiler.Fail(SCError::InvalidAddressing);
  if (MapIlRegisterType(context, operand) == RegType::ConstIndexed) return IndexFloatConstByAddress(context, operand);
  return LoadFloatConstant(context, operand);
}

SCIlSource ReadInput(Context& context, const il::Operand& operand) {
  // Comes first because in the control point phase every input read is a patch read, whatever its
  // dimensions.
  if (context.stage.phase == HullPhase::ControlPoint) return ReadPatchInput(context, operand);
  if (operand.first.token.HasSecondDimension()) {
    const il::InputPrimitive primitive = context.unit.geometry.inputPrimitive;
    // The test takes Patch1 to Patch32 as consecutive values. With any other primitive, a second
    // dimension goes to ReadVertexInput.
    const bool isPatch = primitive >= il::InputPrimitive::Patch1 && primitive <= il::InputPrimitive::Patch32;
    return isPatch ? ReadVertexArrayInput(context, operand) : ReadVertexInput(context, operand);
  }
  if (operand.first.token.Mode() == IndexMode::Direct) return NamedRegister(context, operand);

  const bool isVertex = context.Stage() == SCStage::Vertex;
  // Loop counter and address register reads have been handled in ReadRegister, so what is left
  // here is a relative index.
  context.unit.io.flags.Set(isVertex ? IoRangeFlag::VertexInputsIndexed : IoRangeFlag::ParamsIndexed);
  return ReadRelativeInput(context, operand);
}

// The earlier generations' arithmetic reads the timer as an operand of its own, for which the scalar/vector
// generations have no register; there, and for a move of it or any other instruction, it is read in a block of its
// own.
bool ReadsTimerInPlace(const Context& context, const il::Operand& operand) {
  if (context.compiler.UsesScalarVectorBackend() || !IsArithmeticRow(context)) return false;
  // Compares addresses and not contents, so the operand must be passed down by reference from the
  // instruction. A copy of a move's source 0 would be taken for another source and read in place.
  return &operand != &context.inst.sources[0] || !IsMoveRow(context);
}

// In a block of its own, so that no code moves across it.
SCIlSource ReadTimer(Context& context, const SCIlSource& timer) {
  SCIlSymbol* const time = context.NewTemp();
  // Register number 0 reads the clock and any other number the real time. Both write x and y.
  SCInst* const read =
      context.NewInst(timer.regNum == 0 ? IrOp::ReadClock : IrOp::ReadRealTime, {time, kChannelsXY}, {timer});
  read->Set(InstFlag::Held);
  context.PlaceBarrier(read);
  return time;
}

SCIlSource ReadRegister(Context& context, const il::Operand& operand) {
  using enum il::RegType;
  const IndexMode mode = operand.first.token.Mode();
  const bool keepsFloatConstRegisters = context.StageTarget().KeepsFloatConstRegisters();
  // Noted ahead of the address-relative exit below, so that those reads count as well.
  if (operand.Type() == FloatConst && !keepsFloatConstRegisters) context.Target().NoteFloatConstRead();
  if (mode == IndexMode::AddressRelative) return ReadAddressRelative(context, operand);

  switch (operand.Type()) {
    case FloatConst:
      // The constant stays a register here, and NamedRegister then insists on direct addressing.
      if (keepsFloatConstRegisters) break;
      return LoadFloatConstant(context, operand);
    case Input: return ReadInput(context, operand);
    case InputControlPoint:
    case OutputControlPoint: return ReadPatchInput(context, operand);
    case PatchConstant: return ReadPatchConstantInput(context, operand);
    case CycleCounter: {
      const SCIlSource timer = NamedRegister(context, operand);
      return ReadsTimerInPlace(context, operand) ? timer : ReadTimer(context, timer);
    }
    case Output:
      // They are no registers but writes to the ring, made where the program writes them.
      if (context.Stage() == SCStage::Geometry)
        context.compiler.Fail(SCError::InvalidShader, "a geometry output is read");
      break;
    case ImmConstantBuffer:
      // A direct read names its register; an indexed one goes the way of the other buffers.
      if (mode == IndexMode::Direct) break;
      [[fallthrough]];
    case IndexableTemp:
    case PersistentMemory:
    case Uav:
    case ConstantBuffer:
    case BoundConstantBuffer:
    case This: return DecodeIndexedSource(context, operand, nullptr);
    default: break;
  }
  return NamedRegister(context, operand);
}

// ---- Modifiers

enum class Negation : u8 { Float, Double, Integer, Integer16 };

// LdexpF64 shows why the source matters: its source 0 is negated as a double, its source 1 as an
// integer. The 16-bit test relies on the order of the opcodes.
Negation NegationOf(il::Opcode op, u32 source) {
  if (UsesSingleSrcNegate(op, source)) return Negation::Double;
  if (NegatesAsInteger(op, source)) return op >= il::Opcode::IToF16 ? Negation::Integer16 : Negation::Integer;
  return Negation::Float;
}

// A group id has three channels; w reads what the nearest position before it does.
Swizzle WithoutW(Swizzle swizzle) {
  // The selection xyzw becomes xyzz, and x0ww becomes x0xx, since a constant does not count as a
  // position to copy. A leading w reads x, the starting value.
  u32 previous = kX;
  for (const u32 position : kAllChannels) {
    if (swizzle[position] == kW) swizzle.Set(position, previous);
    if (swizzle[position] < kW) previous = swizzle[position];
  }
  return swizzle;
}

// Without constant selectors the result is the register with a swizzle, and no instruction is
// emitted. Otherwise a temporary is put together from a move of the register's channels and a move
// of a literal.
SCIlSource ApplySelectors(Context& context, const SCIlSource& reg, const il::Operand& operand) {
  const Swizzle swizzle =
      operand.Type() == il::RegType::ThreadGroupId ? WithoutW(SwizzleOf(operand)) : SwizzleOf(operand);
  ChannelSet constant;
  LiteralVector values;
  for (const u32 position : kAllChannels) {
    // SwizzleOf passes unknown selectors on as values above kOne, and they are caught here.
    if (swizzle[position] > Swizzle::kOne) context.compiler.Fail(SCError::InvalidShader, "a selector is unknown");
    constant.Set(position, swizzle[position] >= kNumChannels);
    values[position] = FloatLiteral(swizzle[position] == Swizzle::kOne ? 1.0f : 0.0f);
  }
  if (constant.Empty()) return reg.Swizzled(swizzle);
  // Once the selectors are written by a move, the group id's missing w is the move's constant.
  if (operand.Type() == il::RegType::ThreadGroupId) constant.Set(kW);

  // The copy reads only what a selector names: a group id has no w to read.
  SCIlSymbol* const value = context.NewTemp();
  // For the selectors x, 0, y, 1 this move writes x and z from the register, and the fill writes 0
  // to y and 1 to w. If all four are constants the register is not copied at all.
  if (constant != kAllChannels) {
    context.Emit(IrOp::Mov, {value, ~constant}, {reg.Swizzled(swizzle.RestrictedTo(~constant).WithUnusedFilled())});
  }
  SCInst* const fill = context.NewInst(IrOp::Mov, {value, constant});
  // The literal has a 0 in the register's positions too; the mask of the move keeps it from
  // landing there.
  fill->SetSrcLiteral(1, values);
  context.Append(fill);
  return value;
}

// The steps apply in a fixed order: 1 - value, then bias and doubling, then sign. Each one reads
// the result of the step before, because compute replaces value.
SCIlSource Rescale(Context& context, SCIlSource value, u32 modifier) {
  const auto compute = [&](IrOp op, Context::Sources srcs) { value = context.Compute(op, kAllChannels, srcs); };
  const SCIlSource one = FloatLiteral(1), two = FloatLiteral(2), half = FloatLiteral(0.5f);
  const bool biases = SrcModifier::kBias.Get(modifier), doubles = SrcModifier::kTimesTwo.Get(modifier);

  if (SrcModifier::kInvert.Get(modifier)) compute(IrOp::FAdd, {value.Negated(), one});
  if (biases && doubles) {
    // Subtracting a half and then doubling equals value * 2 - 1, so one instruction does both:
    // 0.75 gives 0.5.
    compute(IrOp::FMadLegacy, {value, two, one.Negated()});
  } else if (biases) {
    compute(IrOp::FAdd, {value, half.Negated()});
  } else if (doubles) {
    compute(IrOp::FMulLegacy, {value, two});
  }
  if (SrcModifier::kSign.Get(modifier)) {
    // The first select turns positive values into 1, the second turns negative ones into -1. So 3
    // becomes 1 and stays 1, -2 passes the first and becomes -1, and 0 passes both.
    compute(IrOp::FSelectGt, {value, one, value});
    compute(IrOp::FSelectGe, {value, value, one.Negated()});
  }
  return value;
}

// Divides the channels before `divisor` by that one.
SCIlSource Project(Context& context, const SCIlSource& value, u32 divisor) {
  // The divisor is a channel number and thus also the count of channels before it. With w, the
  // channels x, y and z are divided; with y, x alone. The divisor and the channels after it are
  // copied unchanged.
  const ChannelSet divided = ChannelSet::FirstN(divisor);
  const SCIlSource reciprocal = context.ComputeScalar(IrOp::Rcp, {value.Channel(divisor)});
  SCIlSymbol* const result = context.Compute(IrOp::FMulLegacy, divided, {value, reciprocal});
  context.Emit(IrOp::Mov, {result, ~divided}, {value});
  return result;
}

// An operand of the middle IR negates as a float, and all its channels or none.
SCIlSource Negate(Context& context, const SCIlSource& value, SrcModifier modifier, Negation negation) {
  ChannelSet negated;
  for (const u32 channel : kAllChannels) {
    // For a double the flag of y speaks for every channel, so the set comes out full or empty and
    // a double never reaches the split below.
    negated.Set(channel, modifier.Negates(negation == Negation::Double ? kY : channel));
  }
  const bool isInteger = negation == Negation::Integer || negation == Negation::Integer16;
  if (negated.Empty()) return value;
  // The usual case costs no instruction: the operand carries the negate itself.
  if (negated == kAllChannels && !isInteger) return value.Negated();

  SCIlSymbol* const result = context.NewTemp();
  // With some channels negated, two moves with complementary masks build the value in one
  // temporary.
  if (negated != kAllChannels) context.Emit(IrOp::Mov, {result, ~negated}, {value});
  if (isInteger) {
    const IrOp subtract = negation == Negation::Integer ? IrOp::ISub : IrOp::USub16;
    // The subtraction works on integers, so a modifier that value already carries, such as abs, is
    // first applied by a move.
    context.Emit(subtract, {result, negated}, {IntLiteral(0), WithoutModifiers(context, value)});
  } else {
    context.Emit(IrOp::Mov, {result, negated}, {value.Negated()});
  }
  return result;
}

// The order is part of the meaning: rescale, divide, absolute value, negate, clamp. Abs comes
// before negate, so both together give -|value|: 3 and -3 both become -3.
SCIlSource ApplyModifier(Context& context, SCIlSource value, SrcModifier modifier, Negation negation) {
  value = Rescale(context, value, modifier.Word());
  // Any other value of the field means no division here; x has no channels before it to divide.
  if (const u32 divisor = SrcModifier::kDivideBy.Get(modifier.Word()); divisor >= kY && divisor <= kW) {
    value = Project(context, value, divisor);
  }
  value.abs = modifier.IsAbs();
  value = Negate(context, value, modifier, negation);
  if (!SrcModifier::kClamp.Get(modifier.Word())) return value;

  SCIlSymbol* const clamped = context.NewTemp();
  // The clamp sits on a move of its own, as the last step, so it sees the negated value.
  context.Emit(IrOp::Mov, clamped, {value})->Set(InstFlag::Clamp);
  return clamped;
}

SCIlSource DecodeSource(Context& context, const il::Operand& operand, Negation negation) {
  const SCIlSource value = ApplySelectors(context, ReadRegister(context, operand), operand);
  return ApplyModifier(context, value, operand.AsSource(), negation);
}

}  // namespace

bool UsesSingleSrcNegate(il::Opcode op, u32 source) {
  using enum il::Opcode;
  // Source 1 is an integer exponent, which NegatesAsInteger claims.
  if (op == LdexpF64) return source == 0;
  // clang-format off
  switch (op) {
    // What counts is the type of the sources: conversions from double and comparisons of doubles
    // are here, while FToD and IToD are not.
    case Op191: case DAdd: case DMul: case DToF: case Op197: case DFma: case DNe: case DEq: case DGe: case DLt:
    case DDiv: case DMax: case DMin: case DMov: case DMovC: case Op342: case DRcp: case Op344: case FrexpExpI32F64:
    case FrexpMantF64: case DToI: case DToU: case Op459: case Op553: case Op568: case Op569: case SqrtIeeeF64:
    case RcpF64:
      return true;
    default:
      return false;
  }
  // clang-format on
}

bool NegatesAsInteger(il::Opcode op, u32 source) {
  using enum il::Opcode;
  if (op == LdexpF64) return source == 1;
  // Both ranges depend on the order of the opcode enumeration. An opcode added inside one of them
  // is negated as an integer from then on.
  if ((op >= Not && op <= UMulHigh) || (op >= IToF16 && op <= IMad16)) return true;
  // clang-format off
  switch (op) {
    case IToF: case UToF: case UAddCarry: case USubBorrow: case UMad24: case UMul24: case IMad24: case IMul24:
    case IMulHigh24: case UMulHigh24: case IToD: case UToD: case Op570: case Op571:
      return true;
    default:
      return false;
  }
  // clang-format on
}

RegType MapIlRegisterType(Context& context, il::RegType type) {
  // The table depends on the stage, so the same register type can map in one stage and fail in
  // another.
  const std::optional<RegType> mapped = QorilStageRegTypeMap::Of(context.compiler.Stage()).Map(type);
  if (!mapped) context.compiler.Fail(SCError::Unsupported, "the stage has no such register type");
  context.compiler.StageTarget().CheckOpcodeSupported(*mapped);
  return *mapped;
}

RegType MapIlRegisterType(Context& context, const il::Operand& operand) {
  using enum il::RegType;
  const il::RegType type = operand.Type();
  // Only address-relative operands can differ from the plain mapping. Types that the loop counter
  // switch does not list fall back to it as well.
  if (operand.first.token.Mode() != IndexMode::AddressRelative) return MapIlRegisterType(context, type);
  if (il::address::kByLoopCounter.Get(operand.first.relative[0])) {
    switch (type) {
      case FloatConst: return RegType::ConstLoopIndexed;
      case VertexInput:
      case StageInput:
      case InputRegister:
      case TexCoordInput: return RegType::InputLoopIndexed;
      case IndexableTemp: return RegType::TempLoopIndexed;
      default: break;
    }
  } else if (context.StageTarget().UsesLoopCounterIndex() && type != Temp) {
    // ReadAddressRelative tests for this type to choose between an index register and a load.
    return RegType::ConstIndexed;
  }
  return MapIlRegisterType(context, type);
}

Swizzle SwizzleOf(const il::Operand& source) {
  Swizzle swizzle;
  for (const u32 position : kAllChannels) {
    const u32 selector = ToUnderlying(source.AsSource().Selects(position));
    // Selectors past the channels are moved so that il::Select::Zero lands on Swizzle::kZero, and
    // the one after it on kOne. Unknown ones stay above kOne, where ApplySelectors finds them.
    swizzle.Set(position,
                selector < kNumChannels ? selector : selector - ToUnderlying(il::Select::Zero) + Swizzle::kZero);
  }
  return swizzle;
}

SCIlSource DecodeSrcOperand(Context& context, u32 index) {
  assert(index < context.inst.sourceCount);
  return DecodeSource(context, context.inst.sources[index], NegationOf(context.inst.Op(), index));
}

// The opcode is not asked, so a negated index of a float instruction still becomes 0 - value, in
// the full-width form and not the 16-bit one.
SCIlSource DecodeIntegerSrcOperand(Context& context, u32 index) {
  assert(index < context.inst.sourceCount);
  return DecodeSource(context, context.inst.sources[index], Negation::Integer);
}

SCIlInstOperands DecodeInstOperands(Context& context, IrOp op) {
  // The array of sources has room for this many; instructions with more need a translator of their
  // own.
  assert(context.inst.sourceCount <= SCIlInstOperands::kMaxSources);
  SCIlInstOperands operands;
  // Left empty for an instruction without a destination, because DecodeDstOperand requires one.
  if (context.inst.destination) operands.destination = DecodeDstOperand(context, op);
  for (u32 i = 0; i < context.inst.sourceCount; ++i) operands.sources[i] = DecodeSrcOperand(context, i);
  operands.numSources = context.inst.sourceCount;
  return operands;
}

SCIlSource DecodeIndex(Context& context, const il::OperandDimension& dimension, u32 shift) {
  if (dimension.token.Mode() != IndexMode::Relative) {
    return IntLiteral(dimension.DirectIndex() << shift);
  }
  // The index register is decoded like any other source, with its own selectors and modifiers, and
  // x of the result is the index.
  SCIlSource index = DecodeSource(context, il::ParseRelativeIndex(dimension), Negation::Integer).Channel(kX);
  // The shift and the addition below work on integers, so modifiers that are still on the operand
  // are applied first.
  index = WithoutModifiers(context, index);
  if (shift != 0) index = context.ComputeScalar(IrOp::Shl, {index, IntLiteral(shift)});
  // The offset is shifted as well, since the register already is: with shift 2 and offset 3, (r +
  // 3) << 2 is computed as (r << 2) + 12.
  if (dimension.offset != 0) index = context.ComputeScalar(IrOp::IAdd, {index, IntLiteral(dimension.offset << shift)});
  return index;
}

SCIlSource WithoutModifiers(Context& context, const SCIlSource& source) {
  return source.HasModifier() ? context.Compute(IrOp::Mov, kAllChannels, {source}) : source;
}

// Channels outside the positions may read anything: xxxx passes for x but not for y.
bool IsPlainTempRead(const SCIlSource& source, ChannelSet positions) {
  return source.regType == RegType::Temp && !source.HasModifier() &&
         source.swizzle.RestrictedTo(positions).IsIdentity();
}

SCIlSource ToPlainTemp(Context& context, const SCIlSource& source, ChannelSet positions) {
  // The copy fills just the given positions, so the caller must not read others from it.
  if (!IsPlainTempRead(source, positions)) return context.Compute(IrOp::Mov, positions, {source});
  SCIlSource plain = source;
  // A source such as xxxx that passed for x now reads in place everywhere. That changes nothing
  // for the positions asked for.
  plain.swizzle = Swizzle::Identity();
  return plain;
}

}  // namespace qor::sc
