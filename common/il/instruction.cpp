// The length rules of QORIL instructions and operands.
#include "common/il/instruction.h"

#include "common/il/controls.h"
#include "common/word_reader.h"

namespace qor::il {
namespace {

// Splits one instruction into operands and spans of words, front to back through a single
// WordReader, since the length of each part decides where the next one starts. ParseInstruction
// settles the opcode, then ReadBody walks controls, destination, sources and trailing words by the
// counts from GetInfo. Operands are read recursively, because an index can itself be an operand.
// The helpers return no errors: the reader holds the failure, and ParseInstruction asks for it
// once at the end.
constexpr u32 kMaxIndexNesting = 8;

Operand ReadOperand(WordReader& reader, u32 depth);

void ReadNumber(WordReader& reader, OperandDimension& dimension) {
  const OperandToken token(reader.Next());
  dimension.token = token;
  // A long number has its high half in the next word: a low half of 1 followed by the word 2 gives
  // 0x20001.
  dimension.number =
      token.HasLongNumber() ? reader.Next() << 16 | OperandToken::kNumber.Get(token.Word()) : token.ShortNumber();
}

void ReadIndex(WordReader& reader, OperandDimension& dimension, u32 depth) {
  const size_t start = reader.Position();
  const IndexMode mode = dimension.token.Mode();
  // At depth 8 a further relative index falls through to Fail, as does the mode value 3, which has
  // no enumerator. This bounds the recursion whatever the tokens say.
  if (mode == IndexMode::AddressRelative) {
    reader.Next();
  } else if (mode == IndexMode::Relative && depth < kMaxIndexNesting) {
    ReadOperand(reader, depth + 1);
  } else if (mode != IndexMode::Direct) {
    reader.Fail();
  }
  // Taken before the offset is read, so that in Relative mode the span is exactly one operand,
  // which ParseRelativeIndex can read again.
  dimension.relative = reader.Since(start);
  if (dimension.token.HasOffset()) dimension.offset = reader.Next();
}

Operand ReadOperand(WordReader& reader, u32 depth) {
  Operand operand;
  ReadNumber(reader, operand.first);
  if (operand.first.token.HasModifier()) operand.modifier = reader.Next();
  ReadIndex(reader, operand.first, depth);
  if (operand.first.token.HasSecondDimension()) {
    ReadNumber(reader, operand.second);
    ReadIndex(reader, operand.second, depth);
  }
  return operand;
}

// Steps over the control words, and tells how many sources the control bits add.
u32 ReadControls(WordReader& reader, InstToken token, ControlForm form) {
  const auto readFlags = [&] { return token.Has(InstToken::kHasFlags) ? reader.Next() : 0; };
  const u32 secondFlags = token.Get(InstToken::kHasSecondFlags);
  switch (form) {
    case ControlForm::None:
    case ControlForm::Sizes:
    case ControlForm::Payload: return 0;
    case ControlForm::OneWord: reader.Take(1); return 0;
    case ControlForm::TwoWords: reader.Take(2); return 0;
    case ControlForm::Plain: reader.Take(token.Get(InstToken::kHasFlags) + secondFlags); return 0;
    case ControlForm::Uav: {
      const u32 flags = readFlags();
      const u32 bound = token.Get(uav::kBound);
      // Joined with an or, not a sum: one shape word serves however many of the three bits are
      // set.
      const u32 hasShape = bound | uav::kOwnDescriptor.Get(flags) | uav::kStaticDescriptor.Get(flags);
      reader.Take(hasShape + uav::kHasViewNumber.Get(flags));
      return bound;
    }
    case ControlForm::Buffer: {
      const u32 bound = token.Get(buffer::kBound);
      reader.Take(buffer::kHasResourceNumber.Get(readFlags()) + secondFlags + bound);
      return bound;
    }
    case ControlForm::ResInfo:
    case ControlForm::SampleQuery: {
      const u32 bound = token.Get(form == ControlForm::ResInfo ? query::kBound : query::kSampleBound);
      reader.Take(query::kHasResourceNumber.Get(readFlags()) + secondFlags + bound);
      return 2 * bound;
    }
    case ControlForm::Texture: {
      const u32 flags = readFlags();
      const u32 bound = token.Get(texture::kBound);
      const u32 hasDimension = bound && token.Op() != Opcode::BufInfo;
      reader.Take(secondFlags + hasDimension + token.Get(texture::kHasOffsets) +
                  texture::kHasResourceNumber.Get(flags) + texture::kHasSamplerNumber.Get(flags));
      return 2 * bound;
    }
  }
  return 0;
}

// An image's descriptor is twice as long as the others.
bool DefinesImageDescriptor(const Instruction& inst) {
  // The opcode is tested first because the destination is empty for opcodes that have none.
  return inst.Op() == Opcode::DclStaticSampler &&
         (inst.destination->Type() == RegType::StaticResource || inst.destination->Type() == RegType::StaticImageUav);
}

void ReadBody(WordReader& reader, Instruction& inst) {
  const OpcodeInfo& info = GetInfo(inst.Op());
  if (info.form == ControlForm::Payload && inst.token.Has(InstToken::kHasFlags)) {
    inst.trailing = reader.Take(reader.Next());
    return;
  }
  // The total must fit Instruction::kMaxSources, so a table row whose form can add sources has to
  // leave room for them.
  inst.sourceCount = info.sources + ReadControls(reader, inst.token, info.form);
  inst.controls = reader.Since(1);
  if (info.destinations != 0) inst.destination = ReadOperand(reader, 0);
  if (DefinesImageDescriptor(inst)) ++inst.sourceCount;
  for (u32 i = 0; i < inst.sourceCount; ++i) inst.sources[i] = ReadOperand(reader, 0);
  if (inst.Op() == Opcode::Comment) {
    inst.trailing = reader.Take(comment::kWordCount.Get(reader.Next()));
  } else if (inst.Op() == Opcode::DclFunctionTable || inst.Op() == Opcode::DclInterface) {
    const size_t start = reader.Position();
    const std::span<const u32> fixed = reader.Take(info.trailingWords);
    // With the fixed words 9 and 3, three more are taken and `trailing` spans all five. An empty
    // span has no back() to read.
    if (!fixed.empty()) reader.Take(fixed.back());
    inst.trailing = reader.Since(start);
  } else {
    inst.trailing = reader.Take(info.form == ControlForm::Sizes ? inst.token.Control() : info.trailingWords);
  }
}

}  // namespace

// The spans in the result point into `tokens`, which must outlive it.
std::optional<Instruction> ParseInstruction(std::span<const u32> tokens) {
  if (tokens.empty()) return std::nullopt;
  WordReader reader(tokens);
  u32 word = reader.Next();
  if (InstToken(word).Op() == Opcode::Escape) {
    // Only the opcode bits change, so the control value stays in the token. A value of 3 gives the
    // opcode three past kFirstEscapedOpcode.
    InstToken::kOpcode.Set(word, ToUnderlying(kFirstEscapedOpcode) + InstToken(word).Control());
  }
  Instruction inst{.token = InstToken(word)};
  // Has to come before ReadBody, as GetInfo indexes its table with the opcode.
  if (!IsKnown(inst.Op())) return std::nullopt;
  ReadBody(reader, inst);
  if (reader.Failed()) return std::nullopt;
  inst.length = u32(reader.Position());
  return inst;
}

// Reports no failure, so the dimension must come from a parsed instruction and be in
// IndexMode::Relative.
Operand ParseRelativeIndex(const OperandDimension& dimension) {
  WordReader reader(dimension.relative);
  return ReadOperand(reader, 0);
}

}  // namespace qor::il
