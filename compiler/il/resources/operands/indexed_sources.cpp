// Sources that lie in memory: constant buffers, private arrays and the float constants.
#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using il::IndexMode;
using Context = SCIlTranslationContext;

constexpr i32 kBufferSelector = 1;  // The ResourceIndex register that stands for a chosen constant buffer.
constexpr u32 kIndexableBuffers = 15;
constexpr u32 kFloatConstantLimit = 4096;
// Under the option, c0-c7 hold values in [-1, 1] whatever the client stored, as the constant file that the cache
// would have read clamps them.
constexpr u32 kClampedFloatConstants = 8;

void NoteBufferRead(Context& context, u32 buffer) {
  context.compiler.Result().usage.constantBuffers |= 1u << buffer % 32;
}

// Where a read goes.
struct Memory {
  SCIlSymbol* symbol;
  u32 number;
};

// A buffer of a range of the root signature. The operand's number names the range, and its index the register.
Memory LoadCbrSelector(Context& context, const il::Operand& operand) {
  SCIlSymbol* const selector = context.Symbol(RegType::ResourceIndex, kBufferSelector);
  SCIlSymbol* const range = context.Symbol(RegType::ConstBufferRef, i32(operand.first.number));
  context.Emit(IrOp::FetchDescriptor351, selector, {DecodeIndex(context, operand.first), range});
  return {selector, 0};
}

// The offset of the first dimension is added to the index register's value, which then names the buffer itself.
Memory LoadBufferSelector(Context& context, const il::Operand& operand) {
  if (operand.Type() == il::RegType::ConstantBuffer) {
    context.compiler.Result().usage.constantBuffers |= LowMask(kIndexableBuffers);
  }
  const SCIlSource index = DecodeIndex(context, operand.first);
  if (context.compiler.UsesScalarVectorBackend()) {
    context.Emit(IrOp::FetchDescriptor, context.Symbol(RegType::ResourceIndex, kBufferSelector), {index});
  } else {
    const IndexRegisterWrite write = WriteIndexRegister(context.compiler, index, kBufferSelector);
    if (write.addressLoad) context.Append(write.addressLoad);
    context.Append(write.indexLoad);
  }
  return {context.Symbol(RegType::ResourceIndex, kBufferSelector), 0};
}

// The earlier generations have no descriptor tables: each constant buffer is bound to the hardware buffer of its
// register, the index that a read through a range names. A read at a known register is then a plain read of that
// buffer; a register that the program chooses at run time chooses the buffer as any chosen buffer is chosen.
Memory ReadRangeBuffer(Context& context, const il::Operand& operand) {
  if (operand.first.token.Mode() == IndexMode::Relative) {
    context.compiler.Result().usage.constantBuffers |= LowMask(kIndexableBuffers);
    return LoadBufferSelector(context, operand);
  }
  const u32 buffer = operand.first.DirectIndex();
  NoteBufferRead(context, buffer);
  return {context.Symbol(RegType::ConstBuffer, i32(buffer)), buffer};
}

Memory ChooseMemory(Context& context, const il::Operand& operand) {
  const bool hasTwoDimensions = operand.first.token.HasSecondDimension();
  const u32 number = operand.first.number;
  if (operand.Type() == il::RegType::BoundConstantBuffer) {
    if (!hasTwoDimensions) context.compiler.Fail(SCError::InvalidAddressing);
    return context.compiler.UsesClassicTarget() ? ReadRangeBuffer(context, operand) : LoadCbrSelector(context, operand);
  }
  if (hasTwoDimensions && operand.first.token.Mode() == IndexMode::Relative)
    return LoadBufferSelector(context, operand);
  if (operand.Type() == il::RegType::This) {
    return {context.Symbol(RegType::ConstBuffer, SCTarget::kImmConstBuffer), SCTarget::kImmConstBuffer};
  }

  const RegType type = MapIlRegisterType(context, operand.Type());
  if (type == RegType::ConstBuffer) NoteBufferRead(context, number);
  if (type == RegType::Array && !context.unit.IsTempRegister(number)) {
    context.compiler.Fail(SCError::UndeclaredArray, number);
  }
  return {context.Symbol(type, i32(number)), number};
}

SCIlSymbol* ReadConstantData(Context& context, const il::Operand& operand) {
  if (!context.unit.constantData) context.compiler.Fail(SCError::InvalidShader, "no constant data are declared");
  return context.Compute(IrOp::LoadIndexedConstant, kAllChannels,
                         {DecodeIndex(context, operand.first), context.unit.constantData->GetDstSymbol()});
}

// The address register holds a float, which its symbol rounds to the nearest integer or down.
SCIlSource FloatConstantIndex(Context& context, const il::OperandDimension& dimension) {
  if (dimension.token.Mode() == IndexMode::Direct) return IntLiteral(dimension.number);
  if (dimension.token.Mode() != IndexMode::AddressRelative) context.compiler.Fail(SCError::InvalidAddressing);

  const u32 word = dimension.relative[0];
  const u32 channel = il::address::kChannel.Get(word);
  if (channel >= kNumChannels) context.compiler.Fail(SCError::InvalidAddressing);
  SCIlSymbol* const address = context.Symbol(RegType::Address, i32(il::address::kRegister.Get(word)));
  const IrOp conversion = address->roundsIndex ? IrOp::FToIRound : IrOp::FToIFloor;
  const SCIlSource index = context.ComputeScalar(conversion, {{address, Swizzle::Replicate(channel)}});
  return dimension.number == 0 ? index : context.ComputeScalar(IrOp::IAdd, {index, IntLiteral(dimension.number)});
}

}  // namespace

IndexRegisterWrite WriteIndexRegister(SCCompiler& compiler, const SCIlSource& source, u32 index) {
  return WriteIndexRegister(compiler, source, index, !compiler.StageTarget().WritesCfIndexDirectly());
}

IndexRegisterWrite WriteIndexRegister(SCCompiler& compiler, const SCIlSource& source, u32 index,
                                      bool throughAddressRegister) {
  if (compiler.UsesScalarVectorBackend()) return {};
  SCShaderUnit& unit = compiler.Unit();
  IndexRegisterWrite write;
  SCIlSource value = source;
  if (throughAddressRegister) {
    SCIlSymbol* const address = unit.symbols.GetOrCreate(RegType::Ar, 0);
    const SCIlSource sources[] = {source};
    write.addressLoad = NewIlInst(unit, IrOp::SecondaryResult, {address, kChannelsX}, sources);
    write.addressLoad->SecondaryResult().isIntegerIndex = true;
    value = {address, kXXXX};
  }
  SCIlSymbol* const indexRegister = unit.symbols.GetOrCreate(RegType::ResourceIndex, i32(index));
  const SCIlSource sources[] = {value};
  write.indexLoad = NewIlInst(unit, IrOp::FetchDescriptor, {indexRegister, kChannelsX}, sources);
  return write;
}

SCIlSymbol* DecodeIndexedSource(Context& context, const il::Operand& operand, SCIlSymbol* loopIndex) {
  constexpr u32 kDwordsPerVectorLog2 = 2;
  if (operand.Type() == il::RegType::ImmConstantBuffer) return ReadConstantData(context, operand);

  const Memory memory = ChooseMemory(context, operand);
  const RegType type = memory.symbol->Type();
  const il::OperandDimension& element = operand.first.token.HasSecondDimension() ? operand.second : operand.first;
  const u32 shift = operand.Type() == il::RegType::Uav ? kDwordsPerVectorLog2 : 0;
  SCIlSource index = loopIndex ? loopIndex : DecodeIndex(context, element, shift);

  const bool isConstant = type == RegType::ConstBuffer || type == RegType::ResourceIndex;
  if (!index.IsImmediate()) {
    if (type == RegType::Array) context.unit.arrays[memory.number].isIndexed = true;
    if (type == RegType::ResourceIndex) context.unit.flags.Set(UnitFlag::IndexesConstBuffers);
    if (!isConstant && !loopIndex) index = ToPlainTemp(context, index, kChannelsX).Channel(kX);
  }

  SCIlSymbol* const value = context.NewTemp();
  SCInst* const read = context.Emit(isConstant ? IrOp::LoadConstant : IrOp::LoadArray, value, {memory.symbol, index});
  read->Memory().buffer = memory.number;
  return value;
}

SCIlSymbol* LoadFloatConstant(Context& context, const il::Operand& operand) {
  SCIlSymbol* const value = context.NewTemp();
  const u32 number = operand.first.number;
  const SCIlSymbol* const defined = context.unit.symbols.Find(RegType::FloatConst, i32(number));
  if (defined && operand.first.token.Mode() == IndexMode::Direct) {
    SCInst* const move = context.NewInst(IrOp::Mov, value);
    move->SetSrcLiteral(1, defined->GetFirstDef()->Literal().components);
    context.Append(move);
    return value;
  }

  const u32 buffer = context.Target().GetFloatConstBuffer();
  if (buffer >= SCTarget::kConstBufferLimit || number >= kFloatConstantLimit) {
    context.compiler.Fail(SCError::InvalidShader, "a float constant is out of range");
  }
  context.Append(context.NewCbLoadInst(value, buffer, FloatConstantIndex(context, operand.first)));
  context.unit.flags.Set(UnitFlag::ReadsFloatConstants);
  if (operand.first.token.Mode() == IndexMode::Direct && number < kClampedFloatConstants &&
      context.Has(Option::ClampConstregs0To7) && !context.Has(Option::ConstantCache)) {
    context.Emit(IrOp::FMinLegacy, value, {value, FloatLiteral(1.0f)});
    context.Emit(IrOp::FMaxLegacy, value, {value, FloatLiteral(-1.0f)});
  }
  return value;
}

}  // namespace qor::sc
