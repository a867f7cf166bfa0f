// Reads DXBC operands, and writes them as QORIL operand tokens.
#include "common/il/controls.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

using Token = il::OperandToken;

constexpr u32 kSaturateBit = 0x100;
constexpr u32 kAbsBit = 0x100000;

constexpr auto kRegisterTypes = [] {
  std::array<std::optional<RegType>, u32(OperandType::CycleCounter) + 1> types{};
  const auto map = [&](OperandType from, RegType to) { types[u32(from)] = to; };
  map(OperandType::Temp, RegType::Temp);
  map(OperandType::Input, RegType::Input);
  map(OperandType::Output, RegType::Output);
  map(OperandType::IndexableTemp, RegType::IndexableTemp);
  map(OperandType::Immediate32, RegType::Literal);
  map(OperandType::Immediate64, RegType::Literal);
  map(OperandType::ConstantBuffer, RegType::ConstantBuffer);
  map(OperandType::ImmConstantBuffer, RegType::ImmConstantBuffer);
  map(OperandType::PrimitiveId, RegType::PrimitiveId);
  map(OperandType::Depth, RegType::Depth);
  map(OperandType::OutputCoverage, RegType::OutputCoverage);
  map(OperandType::OutputControlPointId, RegType::OutputControlPointId);
  map(OperandType::ForkInstanceId, RegType::InstanceId);
  map(OperandType::JoinInstanceId, RegType::InstanceId);
  map(OperandType::InputControlPoint, RegType::InputControlPoint);
  map(OperandType::OutputControlPoint, RegType::OutputControlPoint);
  map(OperandType::PatchConstant, RegType::PatchConstant);
  map(OperandType::DomainPoint, RegType::DomainPoint);
  map(OperandType::This, RegType::This);
  map(OperandType::Uav, RegType::Uav);
  map(OperandType::SharedMemory, RegType::Memory);
  map(OperandType::ThreadId, RegType::ThreadId);
  map(OperandType::ThreadGroupId, RegType::ThreadGroupId);
  map(OperandType::ThreadIdInGroup, RegType::ThreadIdInGroup);
  map(OperandType::InputCoverage, RegType::InputCoverage);
  map(OperandType::FlatThreadIdInGroup, RegType::FlatThreadIdInGroup);
  map(OperandType::GsInstanceId, RegType::InstanceId);
  map(OperandType::DepthGreaterEqual, RegType::DepthGreaterEqual);
  map(OperandType::DepthLessEqual, RegType::DepthLessEqual);
  map(OperandType::CycleCounter, RegType::CycleCounter);
  return types;
}();

// Operands whose two indices are both written as register numbers, the second in a token of its own.
bool IsTwoDimensional(const Operand& operand) {
  if (operand.dimensions != 2) return false;
  switch (operand.type) {
    case OperandType::Input:
    case OperandType::InputControlPoint:
    case OperandType::OutputControlPoint: return true;
    case OperandType::ConstantBuffer: return operand.index[0].IsRelative();
    default: return false;
  }
}

// The reader takes a relative index only as one register without indices of its own.
bool IsPlainRegister(const translator::DxbcOperand& operand) {
  if (operand.type == OperandType::IndexableTemp || operand.type == OperandType::ConstantBuffer) return false;
  return operand.dimensions == 0 || (operand.dimensions == 1 && !operand.index[0].relative);
}

bool NamesRange(OperandType type) {
  return type == OperandType::Resource || type == OperandType::Uav || type == OperandType::Sampler ||
         type == OperandType::ConstantBuffer;
}

u32 FirstComponent(const translator::DxbcOperand& operand) {
  if (operand.selects) return operand.swizzle[0];
  return operand.mask == 0 ? 0 : u32(std::countr_zero(u32(operand.mask)));
}

u32 SourceModifier(const Operand& operand) {
  u32 bits = operand.IsVector() && operand.selects ? PackSwizzle(operand.swizzle) : kIdentitySwizzle;
  if (operand.negate) bits |= il::SrcModifier::kNegateAll;
  if (operand.abs) bits |= kAbsBit;
  return bits;
}

Token WithModifier(Token token, bool hasModifier) { return Token(token.Word() | Token::kHasModifier(hasModifier)); }

}  // namespace

std::optional<RegType> MapOperandType(OperandType type) {
  return u32(type) < kRegisterTypes.size() ? kRegisterTypes[u32(type)] : std::nullopt;
}

u32 ComposeSwizzledMask(u32 destinationMask, const Operand& source) {
  u32 mask = 0;
  for (const u32 c : SetBits(destinationMask)) mask |= 1u << (source.selects ? source.swizzle[c] : c);
  return mask;
}

Operand DxbcToIlTranslator::ReadBase(const translator::DxbcOperand& decoded) {
  Operand operand{.type = decoded.type,
                  .components = decoded.components,
                  .selects = decoded.selects,
                  .mask = decoded.mask,
                  .swizzle = decoded.swizzle,
                  .negate = decoded.negate,
                  .abs = decoded.abs,
                  .precision = decoded.precision,
                  .nonUniform = decoded.nonUniform,
                  .dimensions = decoded.dimensions};
  if (operand.type == OperandType::InputCoverage) info_->flags.Set(ShaderInfoFlag::InputCoverage);
  for (u32 i = 0; i < operand.dimensions; ++i) {
    const translator::DxbcIndex& from = decoded.index[i];
    OperandIndex& to = operand.index[i];
    to.immediate = from.immediate;
    if (!from.relative) continue;
    const translator::DxbcOperand& relative = *from.relative;
    to.form = from.hasImmediate ? IndexForm::Immediate32PlusRelative : IndexForm::Relative;
    to.source = &relative;
    to.relative = {.type = relative.type,
                   .number = relative.dimensions > 0 ? relative.index[0].immediate : 0,
                   .element = relative.dimensions > 1 ? std::optional(relative.index[1].immediate) : std::nullopt,
                   .component = FirstComponent(relative)};
  }
  // From model 5.1 on a binding is named by its range and then its register. This road binds registers only.
  if (version_.HasRanges() && NamesRange(operand.type) && operand.dimensions >= 2) {
    std::shift_left(operand.index.begin(), operand.index.end(), 1);
    --operand.dimensions;
  }
  return operand;
}

Operand DxbcToIlTranslator::Read(const translator::DxbcOperand& decoded) {
  Operand operand = ReadBase(decoded);
  if (operand.IsImmediate()) {
    const bool hasValues = decoded.components == dxbc::ComponentCount::One || operand.IsVector();
    const std::array<u32, 4> values = hasValues ? decoded.values : std::array<u32, 4>{};
    operand.literal = DeclareLiteral(values[0], values[1], values[2], values[3]);
  }
  for (u32 i = 0; i < operand.dimensions; ++i) {
    const OperandIndex& index = operand.index[i];
    const bool throughTemp = index.IsRelative() && !IsPlainRegister(*index.source);
    const bool isInterfaceArray = operand.type == OperandType::Interface && i == 1;
    // A computed register of a range of constant buffers is kept in the range; other bindings are indexed by the
    // instructions that take them.
    const bool isBufferOfRange =
        operand.type == OperandType::ConstantBuffer && i == 0 && index.IsRelative() && version_.HasRanges();
    if (throughTemp || isInterfaceArray || isBufferOfRange) MaterializeRelativeIndex(operand, i);
  }
  if (operand.type == OperandType::IndexableTemp && operand.dimensions == 2) BoundArrayIndex(operand);
  if (operand.type == OperandType::Resource && operand.IsIndexed()) info_->dynamicResourceIndexing = true;
  if (operand.IsHalf() && !HoldsHalves(operand)) operand.precision = dxbc::MinPrecision::Default;
  return operand;
}

// Only registers of the program's own keep 16-bit floats: temporaries, and the pixel outputs declared so, which the
// copy-out widens. Inputs, constants, literals and the outputs of the other stages are 32 bits wide whatever an operand
// says of its precision.
bool DxbcToIlTranslator::HoldsHalves(const Operand& operand) const {
  switch (operand.type) {
    case OperandType::Temp:
    case OperandType::IndexableTemp: return true;
    case OperandType::Output:
      return IsPixel() && operand.dimensions > 0 && operand.Number() < kPixelOutputs &&
             (info_->halfPixelOutputs >> operand.Number() & 1);
    default: return false;
  }
}

// The source, with its selection and modifiers, converted into all four components of a fresh temporary.
Operand DxbcToIlTranslator::ConvertedToTemp(const Operand& source, IlOp conversion) {
  const u32 temp = FreshTemp();
  EmitPreciseAny();
  Emit(conversion);
  EmitTempDst(temp);
  EmitSrc(source);
  Operand converted = TempOperand(temp, il::kMaskAll);
  converted.precision = conversion == IlOp::F32ToF16 ? dxbc::MinPrecision::Float16 : dxbc::MinPrecision::Default;
  return converted;
}

// A 16-bit value that memory takes at 32 bits: widened as it stands in its register, and read with its own selection.
Operand DxbcToIlTranslator::WidenedForStore(const Operand& value) {
  if (!options_.minPrecision || !value.IsHalf()) return value;
  Operand plain = value;
  plain.selects = false;
  plain.negate = plain.abs = false;
  const u32 widened = FreshTemp();
  EmitPrecise();
  Emit(IlOp::F16ToF32);
  EmitTempDst(widened);
  EmitSrc(plain);
  Operand stored = TempOperand(widened, il::kMaskAll);
  stored.selects = value.selects;
  stored.swizzle = value.swizzle;
  stored.negate = value.negate;
  stored.abs = value.abs;
  return stored;
}

void DxbcToIlTranslator::MaterializeRelativeIndex(Operand& operand, u32 i) {
  OperandIndex& index = operand.index[i];
  const u32 base = index.immediate;
  // An index moved into a temporary before has its range's bound already, and no base any more.
  const bool isRegisterOfRange = i == 0 && NamesRange(operand.type) && index.IsRelative() && index.source;
  std::optional<Operand> relative;
  if (index.IsRelative()) {
    // The register is read first, so that whatever its own indices need comes before the move.
    Operand value = index.source ? Read(*index.source) : TempOperand(index.relative.number, 1);
    value.components = dxbc::ComponentCount::Four;
    value.selects = true;
    value.swizzle.fill(u8(index.relative.component));
    relative = value;
  }
  const std::optional<u32> offset =
      index.form == IndexForm::Relative ? std::nullopt : std::optional(DeclareLiteral(index.immediate, 0, 0, 0));
  const u32 temp = FreshTemp();
  EmitPreciseAny();
  if (relative && offset) {
    Emit(IlOp::IAdd);
    EmitTempDst(temp, WriteMaskOf(il::kMaskX));
    EmitSrc(*relative);
    EmitLiteralSrc(*offset);
  } else if (relative || offset) {
    Emit(IlOp::Mov);
    EmitTempDst(temp, WriteMaskOf(il::kMaskX));
    relative ? EmitSrc(*relative) : EmitLiteralSrc(*offset);
  } else {
    return Refuse("an index of no register and no offset");
  }
  index = {.form = IndexForm::Relative, .relative = {.type = OperandType::Temp, .number = temp}};
  if (isRegisterOfRange) ClampIntoDeclaredRange(operand.type, base, temp);
}

// Direct3D leaves an index past the range to the application, but the descriptors past a table are other memory than
// the program was given: a computed register (in x of `temp`) takes the nearest one of the range that holds its base.
// Before model 5.1 each register is declared alone, and an array is a run of them: the range is the run that holds
// the base.
void DxbcToIlTranslator::ClampIntoDeclaredRange(OperandType type, u32 base, u32 temp) {
  const auto holding = [&](u32 number) {
    return std::ranges::find_if(declaredRanges_, [&](const DeclaredRange& range) {
      return range.type == type && range.first <= number && number <= range.last;
    });
  };
  const auto range = holding(base);
  if (range == declaredRanges_.end()) return;
  u32 lowest = range->first, highest = range->last;
  while (!version_.HasRanges() && lowest > 0 && holding(lowest - 1) != declaredRanges_.end()) --lowest;
  while (!version_.HasRanges() && highest < kResourceRegisters && holding(highest + 1) != declaredRanges_.end()) {
    ++highest;
  }
  constexpr u32 kReplicateX = 0x0000;
  const u32 below = DeclareLiteral(0u - lowest), width = DeclareLiteral(highest - lowest),
            first = DeclareLiteral(lowest);
  Emit(IlOp::IAdd);
  EmitTempDst(temp, WriteMaskOf(il::kMaskX));
  EmitTempSrc(temp, kReplicateX);
  EmitLiteralSrc(below);
  Emit(IlOp::UMin);
  EmitTempDst(temp, WriteMaskOf(il::kMaskX));
  EmitTempSrc(temp, kReplicateX);
  EmitLiteralSrc(width);
  Emit(IlOp::IAdd);
  EmitTempDst(temp, WriteMaskOf(il::kMaskX));
  EmitTempSrc(temp, kReplicateX);
  EmitLiteralSrc(first);
}

// x <= limit, in the x of a fresh temporary that every channel of the answer selects.
Operand DxbcToIlTranslator::ClampedTo(const Operand& value, u32 limit) {
  const u32 clamped = FreshTemp(), most = DeclareLiteral(limit);
  Emit(IlOp::UMin);
  EmitTempDst(clamped, WriteMaskOf(il::kMaskX));
  EmitSrc(value);
  EmitLiteralSrc(most);
  return ChannelOf(TempOperand(clamped, il::kMaskX), 0);
}

// The one component of a source that its channel `channel` reads, in every channel.
Operand DxbcToIlTranslator::ChannelOf(const Operand& value, u32 channel) const {
  Operand component = value;
  const u8 selected = value.selects && value.IsVector() ? value.swizzle[channel] : u8(channel);
  component.components = dxbc::ComponentCount::Four;
  component.selects = true;
  component.swizzle.fill(selected);
  return component;
}

// A computed index of an indexable temporary, kept inside its array: Direct3D leaves an access past the array to the
// program's arrays, but an array in scratch memory has other waves' memory around it. A constant index past it is no
// valid program's.
void DxbcToIlTranslator::BoundArrayIndex(Operand& operand) {
  const translator::DeclaredStorage::Array* array = storage_.FindArray(operand.Number());
  OperandIndex& element = operand.index[1];
  if (!array) return;
  if (!element.IsRelative()) {
    if (element.immediate >= array->elements) {
      Refuse("x%u[%u], past the %u elements that it declares", operand.Number(), element.immediate, array->elements);
    }
    return;
  }
  // An index that the reading of its operand has already moved into a temporary of its own is not moved again.
  if (element.source || element.form != IndexForm::Relative) MaterializeRelativeIndex(operand, 1);
  constexpr u32 kReplicateX = 0x0000;
  const u32 index = element.relative.number, last = DeclareLiteral(array->elements - 1);
  Emit(IlOp::UMin);
  EmitTempDst(index, WriteMaskOf(il::kMaskX));
  EmitTempSrc(index, kReplicateX);
  EmitLiteralSrc(last);
}

void DxbcToIlTranslator::MoveImmediateToTemp(Operand& operand) {
  if (!operand.IsImmediate()) return;
  const u32 temp = FreshTemp();
  Emit(IlOp::Mov);
  EmitTempDst(temp);
  if (!operand.literal) return Refuse("an immediate that has no literal");
  EmitLiteralSrc(*operand.literal);
  const std::array<u8, 4> swizzle = operand.swizzle;
  const bool selects = operand.selects;
  operand = TempOperand(temp, 0xF);
  operand.selects = selects;
  operand.swizzle = swizzle;
}

Operand DxbcToIlTranslator::TempOperand(u32 temp, u32 mask) const {
  Operand operand{.type = OperandType::Temp, .components = dxbc::ComponentCount::Four, .mask = mask, .dimensions = 1};
  operand.index[0].immediate = temp;
  return operand;
}

bool DxbcToIlTranslator::IsDebugRedirected(RegType type, u32 number) const {
  const bool mirrored = type == RegType::Temp || type == RegType::FlatThreadIdInGroup || type == RegType::ThreadGroupId;
  return options_.debugArrayMode && mirrored && number < kFirstOutputTemp;
}

// Writes the register with its indices, and `modifier` when there is one.
void DxbcToIlTranslator::EmitIndexed(RegType type, u32 number, const Operand& operand, std::optional<u32> modifier) {
  const auto open = [&](u32 extra) {
    Emit(WithModifier(Token(Token(type, number).Word() | extra), modifier.has_value()).Word());
    if (modifier) Emit(*modifier);
  };
  const auto relative = [&](const OperandIndex& index) {
    EmitRelativeRegister(index);
    if (index.form == IndexForm::Immediate32PlusRelative) Emit(index.immediate);
  };
  const auto relativeBits = [](const OperandIndex& index) {
    return Token::kIndexMode(il::IndexMode::Relative) |
           Token::kHasOffset(index.form == IndexForm::Immediate32PlusRelative);
  };
  if (operand.dimensions == 0 || (operand.dimensions == 1 && !operand.index[0].IsRelative())) return open(0);
  if (operand.dimensions == 1) {
    number = 0;
    open(relativeBits(operand.index[0]));
    return relative(operand.index[0]);
  }
  if (operand.dimensions > 2 || operand.index[0].IsRelative()) {
    return Refuse("an operand of type %u with %u indices, or a computed first of two", u32(operand.type),
                  operand.dimensions);
  }
  const OperandIndex& element = operand.index[1];
  if (!element.IsRelative()) {
    open(Token::kHasOffset(1));
    return Emit(element.immediate);
  }
  open(relativeBits(element));
  relative(element);
}

void DxbcToIlTranslator::EmitTwoDimensional(RegType type, const Operand& operand, std::optional<u32> modifier,
                                            bool destination) {
  for (u32 i = 0; i < 2; ++i) {
    const OperandIndex& index = operand.index[i];
    u32 word = Token(type, index.IsRelative() ? 0 : index.immediate).Word();
    if (index.IsRelative()) {
      word |= Token::kIndexMode(il::IndexMode::Relative) |
              Token::kHasOffset(index.form == IndexForm::Immediate32PlusRelative);
    }
    if (i == 0) word |= Token::kHasSecondDimension(1);
    if (i == 0 || destination) word |= Token::kHasModifier(modifier.has_value());
    Emit(word);
    if (i == 0 && modifier) Emit(*modifier);
    if (!index.IsRelative()) continue;
    EmitRelativeRegister(index);
    if (index.form == IndexForm::Immediate32PlusRelative) Emit(index.immediate);
  }
}

void DxbcToIlTranslator::EmitDst(Operand& operand, bool saturate, bool declaration) {
  u32 writeMask = 0;
  if (operand.IsVector() && !operand.selects) writeMask = WriteMaskOf(operand.mask);
  if (operand.components == dxbc::ComponentCount::One) writeMask = WriteMaskOf(il::kMaskX);
  // An immediate is written as the literal register with nothing written, which the compiler refuses as a destination.
  if (operand.IsImmediate()) writeMask = 0;

  std::optional<RegType> type = MapOperandType(operand.type);
  // The table has no register for the stencil reference output, which only a destination names. The stream names it
  // as it names depth, so a pixel shader that writes it is translated.
  if (operand.type == OperandType::StencilRef) type = RegType::StencilRef;
  u32 number = operand.Number();
  Operand plain = operand;
  if (operand.IsImmediate()) {
    if (!operand.literal) return Refuse("an immediate that has no literal");
    number = *operand.literal;
    plain.dimensions = 0;
  }
  if (IsPixel() && operand.type == OperandType::Output && !declaration) {
    if (number >= kPixelOutputs) return Refuse("o%u, where a pixel has outputs below %u", number, kPixelOutputs);
    outputMasks_[number] |= writeMask;
    number += kFirstOutputTemp;
    type = RegType::Temp;
  }
  if (!type) return Refuse("a destination of operand type %u, which QORIL has no register for", u32(operand.type));
  const u32 modifierWord = writeMask | (saturate ? kSaturateBit : 0);
  const std::optional<u32> modifier = modifierWord != kAllWritten ? std::optional(modifierWord) : std::nullopt;

  if (!declaration && plain.dimensions <= 1 && !plain.IsIndexed() && IsDebugRedirected(*type, number)) {
    const u32 slot = DebugSlotOf(*type, number);
    Emit(WithModifier(Token(Token(RegType::IndexableTemp, debugArrayRegister_).Word() | Token::kHasOffset(1)),
                      modifier.has_value())
             .Word());
    if (modifier) Emit(*modifier);
    return Emit(slot);
  }
  if (IsTwoDimensional(plain)) return EmitTwoDimensional(*type, plain, modifier, true);
  EmitIndexed(*type, number, plain, modifier);
}

void DxbcToIlTranslator::EmitSrc(const Operand& operand) {
  std::optional<RegType> type = MapOperandType(operand.type);
  u32 number = operand.Number();
  Operand plain = operand;
  if (operand.IsImmediate()) {
    if (!operand.literal) return Refuse("an immediate that has no literal");
    number = *operand.literal;
    plain.dimensions = 0;
  } else if (operand.type == OperandType::InputCoverage) {
    info_->flags.Set(ShaderInfoFlag::InputCoverage);
    // Before the first instruction that copies it, the coverage is read where it arrives.
    if (coverageTemp_ != 0) {
      type = RegType::Temp;
      number = coverageTemp_;
      plain.dimensions = 0;
    }
  }
  if (!type) return Refuse("a source of operand type %u, which QORIL has no register for", u32(operand.type));
  const u32 modifierWord = SourceModifier(operand);
  const std::optional<u32> modifier = modifierWord != kIdentitySwizzle ? std::optional(modifierWord) : std::nullopt;

  if (plain.dimensions <= 1 && !plain.IsIndexed() && IsDebugRedirected(*type, number)) {
    const u32 slot = DebugSlotOf(*type, number);
    Emit(Token(RegType::IndexableTemp, debugArrayRegister_).Word() | Token::kHasOffset(1) | Token::kHasModifier(1));
    Emit(modifierWord);
    return Emit(slot);
  }
  if (IsTwoDimensional(plain)) return EmitTwoDimensional(*type, plain, modifier);
  EmitIndexed(*type, number, plain, modifier);
}

void DxbcToIlTranslator::EmitRelativeRegister(const OperandIndex& index) {
  const std::optional<RegType> type = MapOperandType(index.relative.type);
  if (!type || index.relative.element) {
    return Refuse("an index in a register of operand type %u, or in an element of one", u32(index.relative.type));
  }
  if (*type == RegType::Temp && options_.debugArrayMode) InsertDebugIndexLoad(index);
  Emit(Token(*type, index.relative.number).Word() | Token::kHasModifier(1));
  Emit(ReplicateComponent(index.relative.component));
}

void DxbcToIlTranslator::EmitIndexTempSrc(const Operand& operand, u32 i) {
  Emit(Token(RegType::Temp, operand.index[i].relative.number).Word());
}

void DxbcToIlTranslator::EmitMemoryMaskDst(u32 mask) {
  Emit(Token(RegType::Memory, 0).Word() | Token::kHasModifier(1));
  Emit(WriteMaskOf(mask));
}

void DxbcToIlTranslator::EmitPreciseMark(u32 mask) {
  if (mask == 0 || options_.precisionMode == 2) return;
  Emit(IlOp::Precise, mask);
}

u32 DxbcToIlTranslator::DeclareLiteral(u32 x, u32 y, u32 z, u32 w) {
  const u32 literal = info_->nextLiteral++;
  Emit(IlOp::DclLiteral);
  Emit(Token(RegType::Literal, literal).Word());
  for (const u32 value : {x, y, z, w}) Emit(value);
  return literal;
}

void DxbcToIlTranslator::EmitLiteralSrc(u32 literal, u32 swizzle) {
  Emit(WithModifier(Token(RegType::Literal, literal), swizzle != kIdentitySwizzle).Word());
  if (swizzle != kIdentitySwizzle) Emit(swizzle);
}

void DxbcToIlTranslator::EmitTempDst(u32 temp, u32 writeMask, bool saturate, bool spelledOut) {
  const u32 modifier = writeMask | (saturate ? kSaturateBit : 0);
  const bool hasModifier = spelledOut || modifier != kAllWritten;
  Emit(WithModifier(Token(RegType::Temp, temp), hasModifier).Word());
  if (hasModifier) Emit(modifier);
}

void DxbcToIlTranslator::EmitTempSrc(u32 temp, u32 swizzle) {
  Emit(WithModifier(Token(RegType::Temp, temp), swizzle != kIdentitySwizzle).Word());
  if (swizzle != kIdentitySwizzle) Emit(swizzle);
}

}  // namespace qor::translator_a
