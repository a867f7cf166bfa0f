// Decodes DXBC instructions and their operands.
#include "driver/shader/translator_b/dxbc_decoder.h"

#include <cstdio>

#include "common/one_of.h"
#include "common/word_reader.h"

namespace qor::translator {
namespace {

namespace opcode_token = dxbc::opcode_token;
namespace operand_token = dxbc::operand_token;
using dxbc::Kind;

// Custom data begins with its opcode token and a second token for the length, and that length
// counts both of them.
constexpr u32 kCustomDataHeaderTokens = 2;

// Follows the chain of extended tokens behind the opcode token, where the extension bit of one
// token tells whether another comes. The fields are cleared first because an instruction object
// may be decoded into again, and a stride or dimension of the last instruction would pass for one
// of this.
void DecodeExtendedTokens(WordReader& reader, DxbcInst& inst) {
  namespace extended = dxbc::extended_opcode;
  inst.texelOffsets = {};
  inst.hasTexelOffsets = inst.hasDimension = false;
  inst.dimension = dxbc::Dimension::Undefined;
  inst.structureStride = 0;
  inst.returnTypes.reset();
  for (u32 token = inst.token; opcode_token::kIsExtended.Get(token);) {
    token = reader.Next();
    if (extended::kType.Get(token) == extended::kTexelOffsets) {
      inst.hasTexelOffsets = true;
      for (u32 axis = 0; axis < inst.texelOffsets.size(); ++axis) {
        const BitField field = extended::OffsetOf(axis);
        // The offsets are signed: a field of four bits that holds 0xF gives -1, and 0x8 gives -8.
        inst.texelOffsets[axis] = i8(SignExtend(field.Get(token), field.count));
      }
    } else if (extended::kType.Get(token) == extended::kResourceDimension) {
      inst.hasDimension = true;
      inst.dimension = dxbc::Dimension(extended::kDimension.Get(token));
      inst.structureStride = extended::kStructureStride.Get(token);
    } else if (extended::kType.Get(token) == extended::kReturnType) {
      std::array<u8, 4> types;
      for (u32 c = 0; c < types.size(); ++c) types[c] = u8(extended::ReturnTypeOf(c).Get(token));
      inst.returnTypes = types;
    }
  }
}

// Expects an operand with its defaults still in place: the mask stays 0 unless the mode is Mask,
// and the swizzle stays the identity when nothing is selected.
void DecodeSelection(u32 token, DxbcOperand& operand) {
  const auto mode = dxbc::SelectionMode(operand_token::kSelectionMode.Get(token));
  if (mode == dxbc::SelectionMode::Mask) operand.mask = u8(operand_token::kMask.Get(token));
  operand.selects = mode == dxbc::SelectionMode::Swizzle || mode == dxbc::SelectionMode::SelectOne;
  operand.selectsOne = mode == dxbc::SelectionMode::SelectOne;
  if (!operand.selects) return;
  for (u32 i = 0; i < operand.swizzle.size(); ++i) {
    // A single selected component fills all four selectors, so .z becomes {2, 2, 2, 2} and a
    // reader of the swizzle needs no case for it.
    operand.swizzle[i] = u8(operand_token::SelectorOf(mode == dxbc::SelectionMode::Swizzle ? i : 0).Get(token));
  }
}

// Fills all four values whatever the immediate's size. A 32-bit scalar 5 gives {5, 5, 5, 5}, a
// 64-bit scalar of the words a and b gives {a, b, a, b}, and a vector reads four words in either
// width. Other component counts read nothing and leave zeros.
void DecodeValues(WordReader& reader, dxbc::ComponentCount components, DxbcOperand& operand) {
  if (components != dxbc::ComponentCount::One && components != dxbc::ComponentCount::Four) return;
  const u32 words = operand.isVector ? 4 : operand.type == OperandType::Immediate64 ? 2 : 1;
  for (u32 i = 0; i < operand.values.size(); ++i) {
    operand.values[i] = i < words ? reader.Next() : operand.values[i - words];
  }
}

// Constants and vertex attributes are stored in full, and so is whatever passes between stages. One register may hold
// values of both widths, the hardware interpolates a register in one of them, and a stage that is compiled by itself
// cannot know what the next one reads.
bool IsAlways32BitsWide(const DxbcOperand& operand, dxbc::ProgramType stage) {
  switch (operand.type) {
    case OperandType::Input:
    case OperandType::InputControlPoint:
    case OperandType::OutputControlPoint:
    case OperandType::PatchConstant: return true;
    // A pixel shader's outputs go to no further shader stage, so they may keep a reduced
    // precision.
    case OperandType::Output: return stage != dxbc::ProgramType::Pixel;
    default: return operand.IsConstant() || operand.IsImmediate();
  }
}

// How many words follow the operands of a declaration, not counting a register space.
u32 DeclarationWords(DxbcOp opcode, bool hasRanges) {
  using enum dxbc::Opcode;
  switch (opcode) {
    // With ranges the operand's indices describe the range, so the buffer's size needs a word of
    // its own.
    case DclConstantBuffer: return hasRanges ? 1 : 0;
    case DclResource:
    case DclResourceStructured:
    case DclUavTyped:
    case DclUavStructured:
    case DclTgsmRaw:
    case DclIndexRange:
    case DclMaxOut:
    case DclTemps:
    case DclInputSgv:
    case DclInputSiv:
    case DclInputPsSgv:
    case DclInputPsSiv:
    case DclOutputSgv:
    case DclOutputSiv:
    case DclHsMaxTessFactor:
    case DclHsForkPhaseInstanceCount:
    case DclHsJoinPhaseInstanceCount:
    case DclGsInstances: return 1;
    case DclTgsmStructured: return 2;
    case DclIndexableTemp:
    case DclThreadGroup: return 3;
    default: return 0;
  }
}

// Tells which declarations end with a register space when the program has ranges. An opcode
// wrongly added here would make the decoder read one word too many.
bool DeclaresBinding(DxbcOp opcode) {
  using enum dxbc::Opcode;
  return opcode == DclConstantBuffer || opcode == DclSampler || opcode == DclResource || opcode == DclResourceRaw ||
         opcode == DclResourceStructured || opcode == DclUavTyped || opcode == DclUavRaw || opcode == DclUavStructured;
}

}  // namespace

std::optional<ddi::DescriptorRangeType> DxbcOperand::RegisterClass() const {
  switch (type) {
    case OperandType::Resource: return ddi::DescriptorRangeType::Srv;
    case OperandType::Uav: return ddi::DescriptorRangeType::Uav;
    case OperandType::ConstantBuffer: return ddi::DescriptorRangeType::Cbv;
    case OperandType::Sampler: return ddi::DescriptorRangeType::Sampler;
    default: return std::nullopt;
  }
}

// Decodes the instruction at the front of the rest and moves past it. Its length is checked
// against the rest before the body is cut out, which keeps the reader within this instruction.
// After a failure each further call returns false too, so Failed() is what tells a fault from the
// end.
bool DxbcDecoder::Next(DxbcInst& inst) {
  if (rest_.empty() || failed_) return false;
  inst.token = rest_[0];
  inst.number = decoded_++;
  // Two header tokens and ten instruction tokens make end_ 12: the first instruction is at 12 - 10
  // = 2, and one met with seven tokens left is at 5.
  inst.position = end_ - u32(rest_.size());
  inst.opcode = DxbcOp(inst.Get(opcode_token::kOpcode));
  inst.trailing = {};

  const bool isData = inst.opcode == DxbcOp::CustomData;
  const u32 headerTokens = isData ? kCustomDataHeaderTokens : 1;
  const u32 length = isData ? (rest_.size() > 1 ? rest_[1] : 0) : inst.Get(opcode_token::kLength);
  using enum DecodeFault::Kind;
  // The order of these tests decides which fault is told. A lone custom data token has the length
  // 0 from above and would be reported as NoLength if DataWithoutLength were not tested first.
  if (inst.GetKind() == Kind::Unsupported) return Stop(UnknownOpcode, inst, length);
  if (isData && rest_.size() < kCustomDataHeaderTokens) return Stop(DataWithoutLength, inst, length);
  // From here on the length covers at least the header, so the loop over the program makes
  // progress, and the next test keeps first() and subspan() inside the rest.
  if (length < headerTokens) return Stop(NoLength, inst, length);
  if (length > rest_.size()) return Stop(PastEnd, inst, length);

  const std::span<const u32> body = rest_.first(length).subspan(headerTokens);
  // Moves by the length that the instruction states, not by the words its operands use, so words
  // left unread in the body are skipped without a fault.
  rest_ = rest_.subspan(length);
  if (isData) {
    inst.trailing = body;
    return true;
  }
  WordReader reader(body);
  DecodeBody(reader, inst);
  // Failed reads are gathered in the reader and asked for once, after the whole body. The contents
  // of inst mean nothing when this returns false.
  return reader.Failed() ? Stop(MalformedOperands, inst, length) : true;
}

// Returns false so that Next can pass it straight on. The length is kept as the instruction states
// it, even when it is 0 or runs past the end.
bool DxbcDecoder::Stop(DecodeFault::Kind kind, const DxbcInst& inst, u32 length) {
  failed_ = true;
  fault_ = {kind, inst.number, inst.position, ToUnderlying(inst.opcode), length, end_};
  return false;
}

void DxbcDecoder::DecodeBody(WordReader& reader, DxbcInst& inst) const {
  const dxbc::OpcodeInfo& info = dxbc::GetInfo(inst.opcode);
  // Declarations use the upper bits of the opcode token for values of their own, which must not be
  // taken for a precise mask.
  inst.preciseMask = info.kind == Kind::Declaration ? 0 : inst.Get(opcode_token::kPreciseMask);
  inst.saturate = info.admitsSaturate && inst.Get(opcode_token::kSaturate);
  DecodeExtendedTokens(reader, inst);

  inst.operandCount = info.operands;
  // The relative operands of all operands share one pool, which starts empty for each instruction.
  inst.relativeCount = 0;
  // An interface call names its call site before its operand; the declarations of interfaces are words only.
  if (info.kind == Kind::Interface) inst.trailing = inst.opcode == DxbcOp::FCall ? reader.Take(1) : reader.TakeRest();
  for (u32 i = 0; i < inst.operandCount; ++i) DecodeOperand(reader, inst, inst.operands[i]);
  if (info.kind == Kind::Declaration) DecodeDeclarationWords(reader, inst);
}

void DxbcDecoder::DecodeDeclarationWords(WordReader& reader, DxbcInst& inst) const {
  inst.trailing = reader.Take(DeclarationWords(inst.opcode, version_.HasRanges()));
  inst.space = version_.HasRanges() && DeclaresBinding(inst.opcode) ? reader.Next() : 0;
}

// Reads the parts in the order of the token stream: operand token, modifier, immediate values,
// indices. An index may hold a whole operand, so this and DecodeIndex call each other.
void DxbcDecoder::DecodeOperand(WordReader& reader, DxbcInst& inst, DxbcOperand& operand) const {
  const u32 token = reader.Next();
  const auto components = dxbc::ComponentCount(operand_token::kComponentCount.Get(token));
  // Assigning a whole operand gives the fields not named here their defaults, and so drops index
  // pointers and modifiers of an earlier instruction.
  operand = {.type = OperandType(operand_token::kType.Get(token)),
             .components = components,
             .isVector = components == dxbc::ComponentCount::Four,
             .dimensions = u8(operand_token::kDimensions.Get(token))};
  if (operand.type > OperandType::StencilRef) return reader.Fail();

  if (operand.isVector) DecodeSelection(token, operand);
  if (operand_token::kIsExtended.Get(token)) DecodeModifier(reader.Next(), operand);
  if (operand.IsImmediate()) DecodeValues(reader, components, operand);
  for (u32 i = 0; i < operand.dimensions; ++i) {
    DecodeIndex(reader, inst, dxbc::IndexForm(operand_token::IndexFormOf(i).Get(token)), operand.index[i]);
  }

  // Has to follow DecodeModifier, which may have set a reduced precision that a register stored in
  // full does not have.
  if (IsAlways32BitsWide(operand, version_.Type())) operand.precision = dxbc::MinPrecision::Default;
  // Older constant buffers get the shape of model 5.1, as ranges of one register.
  if (operand.type == OperandType::ConstantBuffer && options_.Has(TranslatorOption::ExtendedShaderModel) &&
      !version_.HasRanges()) {
    // The indices {2, 7} become {2, 0, 7}: the exchange leaves a default index, an immediate 0, in
    // the middle and carries a relative element index along unchanged.
    operand.dimensions = 3;
    operand.index[2] = std::exchange(operand.index[1], {});
  }
}

void DxbcDecoder::DecodeIndex(WordReader& reader, DxbcInst& inst, dxbc::IndexForm form, DxbcIndex& index) const {
  using enum dxbc::IndexForm;
  // A form past the last known one would otherwise fall through and be read as an immediate with a
  // relative operand.
  if (ToUnderlying(form) > ToUnderlying(Immediate64PlusRelative)) return reader.Fail();
  index.hasImmediate = form != Relative;
  if (index.hasImmediate) index.immediate = reader.Next();
  // A 64-bit index is its low word and then its high word; one that needs the high word names no register.
  if (IsOneOf(form, Immediate64, Immediate64PlusRelative) && reader.Next() != 0) return reader.Fail();
  if (IsOneOf(form, Immediate32, Immediate64)) return;

  // The fixed pool also bounds the recursion: indices nested in indices take a slot each, and the
  // instruction fails when none is left.
  if (inst.relativeCount == inst.relatives.size()) return reader.Fail();
  // The slot is taken before the recursive call, so a nested relative operand gets the next one
  // and does not overwrite this.
  DxbcOperand& relative = inst.relatives[inst.relativeCount++];
  index.relative = &relative;
  DecodeOperand(reader, inst, relative);
}

void DxbcDecoder::DecodeModifier(u32 token, DxbcOperand& operand) const {
  namespace extended = dxbc::extended_operand;
  if (extended::kType.Get(token) != extended::kModifier) return;
  operand.negate = extended::kNegate.Get(token);
  operand.abs = extended::kAbs.Get(token);
  operand.nonUniform = version_.HasRanges() && extended::kNonUniform.Get(token);
  const auto precision = dxbc::MinPrecision(extended::kMinPrecision.Get(token));
  // Minimum precision permits more bits than it names, so without the option, and for Float10, the
  // operand keeps the full width of Default.
  if (options_.Has(TranslatorOption::MinPrecision) && precision != dxbc::MinPrecision::Float10) {
    operand.precision = precision;
  }
}

namespace {

[[gnu::format(printf, 2, 3)]] void Refusal(RefusalText& text, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatRefusal(text, std::nullopt, format, arguments);
  va_end(arguments);
}

}  // namespace

// Writes the place, if there is one, and the message behind it into one buffer. The printf
// functions return the length that the uncut text would have, or a negative number on an error, so
// their results are clamped before they serve as sizes.
void FormatRefusal(RefusalText& text, const std::optional<RefusalPlace>& place, const char* format, va_list arguments) {
  std::array<char, RefusalText::kCapacity> written;
  int size = 0;
  if (place) {
    const std::string_view name = dxbc::GetInfo(place->opcode).mnemonic;
    // The mnemonic is a string_view and need not end with a zero, hence the explicit size.
    size = std::snprintf(written.data(), written.size(), "instruction %u (at token %u), %.*s: ", place->number,
                         place->position, int(name.size()), name.data());
  }
  // With a capacity of 100, a prefix that wanted 120 characters gives 99, which leaves vsnprintf
  // the one byte for its terminator.
  const size_t used = std::min(size_t(std::max(size, 0)), written.size() - 1);
  size = std::vsnprintf(written.data() + used, written.size() - used, format, arguments) + int(used);
  text.Assign({written.data(), std::min(size_t(std::max(size, 0)), written.size() - 1)});
}

void DescribeDecodeFault(RefusalText& text, const DecodeFault& fault) {
  using enum DecodeFault::Kind;
  const dxbc::OpcodeInfo& info = dxbc::GetInfo(DxbcOp(fault.opcode));
  const int nameSize = int(info.name.size());
  switch (fault.kind) {
    case UnknownOpcode:
      return Refusal(text, "instruction %u (at token %u) has the unknown opcode %u", fault.number, fault.position,
                     fault.opcode);
    case DataWithoutLength:
      return Refusal(text, "instruction %u (at token %u) is a block of data without its length", fault.number,
                     fault.position);
    case NoLength:
      return Refusal(text, "instruction %u (at token %u), %.*s, has a length of %u", fault.number, fault.position,
                     nameSize, info.name.data(), fault.length);
    case PastEnd:
      return Refusal(text,
                     "instruction %u (at token %u), %.*s of %u tokens, runs past the end of the program at token %u",
                     fault.number, fault.position, nameSize, info.name.data(), fault.length, fault.end);
    case MalformedOperands:
      return Refusal(text, "instruction %u (at token %u), %.*s: its operands are malformed or do not fit its %u tokens",
                     fault.number, fault.position, nameSize, info.name.data(), fault.length);
  }
}

}  // namespace qor::translator
