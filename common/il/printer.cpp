// QORIL as text.
#include "common/il/printer.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "common/il/instruction.h"

namespace qor::il {
namespace {

// Turns parsed instructions into text. PrintProgram steps from one instruction to the next by the
// parsed length and keeps the nesting depth, while PrintInstruction joins name, controls, operands
// and trailing words into one line. Source printing is recursive: a register's index can hold
// another source, which is parsed again from its words. Bits without a notation of their own
// mostly appear as raw hex, so that they still show in a dump.
std::string Hex(u32 value) {
  char digits[8];
  return "0x" + std::string(digits, std::to_chars(digits, std::end(digits), value, 16).ptr);
}

std::string HexList(std::span<const u32> words) {
  std::string text;
  for (u32 word : words) text += (text.empty() ? "" : ", ") + Hex(word);
  return text;
}

std::string Prefix(RegType type) {
  switch (type) {
#define QOR_IL_REG(name, code, prefix) \
  case RegType::name:                  \
    return prefix;
#include "common/il/register_types.def"
#undef QOR_IL_REG
  }
  // Reached by codes that have no case above, since the type bits of a token can hold values that
  // name no register type.
  return "type" + std::to_string(ToUnderlying(type)) + "_";
}

std::string PrintSource(const Operand& operand);

// What is added to a register number, or nothing.
std::string PrintIndex(const OperandDimension& dimension) {
  std::string text;
  if (dimension.token.Mode() == IndexMode::Relative) text = PrintSource(ParseRelativeIndex(dimension));
  if (dimension.token.Mode() == IndexMode::AddressRelative) text = "address " + HexList(dimension.relative);
  if (dimension.token.HasOffset()) text += (text.empty() ? "" : " + ") + std::to_string(dimension.offset);
  return text;
}

std::string PrintRegister(const Operand& operand) {
  std::string text = Prefix(operand.Type()) + std::to_string(i32(operand.first.number));
  if (const std::string index = PrintIndex(operand.first); !index.empty()) text += "[" + index + "]";
  if (operand.first.token.HasSecondDimension()) {
    const std::string index = PrintIndex(operand.second);
    // Here the index stands in place of the number, as in DirectIndex: number 3 prints [3], but
    // with an offset of 5 it prints [5].
    text += "[" + (index.empty() ? std::to_string(operand.second.number) : index) + "]";
  }
  return text;
}

std::string PrintSource(const Operand& operand) {
  std::string text = PrintRegister(operand);
  if (!operand.first.token.HasModifier()) return text;

  const SrcModifier modifier = operand.AsSource();
  // A full negation prints as one minus in front, a partial one by channel: 0xBA98 gives -r0.xyzw,
  // but 0x3218 gives r0.-xyzw.
  const bool negatesAll = (modifier.Word() & SrcModifier::kNegateAll) == SrcModifier::kNegateAll;
  text += '.';
  for (u32 channel = 0; channel < kChannels; ++channel) {
    if (modifier.Negates(channel) && !negatesAll) text += '-';
    text += "xyzw01??"[ToUnderlying(modifier.Selects(channel))];
  }
  // What the notation does not cover, the bits from kInvert up except kAbs, is shown as it stands:
  // 0x23210 adds (0x20000).
  const u32 others = modifier.Word() & ~(LowMask(SrcModifier::kInvert.first) | SrcModifier::kAbs.Mask());
  if (others != 0) text += "(" + Hex(others) + ")";
  if (modifier.IsAbs()) text = "|" + text + "|";
  return negatesAll ? "-" + text : text;
}

std::string PrintDestination(const Operand& operand) {
  std::string text = PrintRegister(operand);
  if (!operand.first.token.HasModifier()) return text;

  const DstModifier modifier = operand.AsDestination();
  text += '.';
  for (u32 channel = 0; channel < kChannels; ++channel) {
    // In the order of ChannelWrite, whose value is the index: modifier 0x31 prints .x_1_.
    const char letters[] = {'_', "xyzw"[channel], '0', '1'};
    text += letters[ToUnderlying(modifier.Write(channel))];
  }
  if (modifier.Saturates()) text += " sat";
  if (const u32 scale = DstModifier::kScale.Get(modifier.Word())) text += " scale" + std::to_string(scale);
  return text;
}

bool OpensScope(Opcode opcode) {
  using enum Opcode;
  constexpr Opcode kOpeners[] = {IfZero, IfNonZero, IfCompare, IfBool, Else, Loop, CountedLoop, Switch};
  return std::ranges::count(kOpeners, opcode) != 0;
}

// Else is in both lists, so it steps back out to the level of its If and indents what follows.
bool ClosesScope(Opcode opcode) {
  using enum Opcode;
  return opcode == Else || opcode == EndIf || opcode == EndLoop || opcode == EndSwitch;
}

}  // namespace

std::string PrintInstruction(const Instruction& inst) {
  std::string text(GetInfo(inst.Op()).name);
  // Shifts the whole word instead of using Control(), so the two flag bits at the top show too:
  // kHasFlags alone prints (0x8000).
  if (const u32 control = inst.token.Word() >> InstToken::kOpcode.count) text += "(" + Hex(control) + ")";
  if (!inst.controls.empty()) text += "{" + HexList(inst.controls) + "}";

  const char* separator = " ";
  const auto append = [&](const std::string& item) {
    text += separator + item;
    separator = ", ";
  };
  if (inst.destination) append(PrintDestination(*inst.destination));
  for (const Operand& source : inst.Sources()) append(PrintSource(source));
  if (inst.Op() == Opcode::Comment) {
    const std::string_view bytes(reinterpret_cast<const char*>(inst.trailing.data()), inst.trailing.size_bytes());
    // The text ends at the first zero byte; if there is none, find returns npos and substr keeps
    // all of it.
    append(std::string(bytes.substr(0, bytes.find('\0'))));
  } else if (!inst.trailing.empty()) {
    append(HexList(inst.trailing));
  }
  return text;
}

std::string_view ShaderTypeName(ShaderType type) {
  constexpr std::string_view kNames[] = {"vertex", "pixel", "geometry", "compute", "hull", "domain", "unknown"};
  return kNames[ToUnderlying(std::min(type, ShaderType::Unknown))];
}

std::string PrintProgram(std::span<const u32> tokens) {
  constexpr u32 kDeepestIndent = 32;
  if (tokens.size() < kHeaderTokens) return "malformed header\n";

  std::string text(ShaderTypeName(ShaderTypeOf(tokens[1])));
  text += " shader\n";
  u32 depth = 0;
  // Needs no end condition: if the tokens run out before Opcode::End, the subspan is empty,
  // parsing fails and the listing ends with the malformed line. A parsed length is at least 1, so
  // the loop always advances.
  for (size_t position = kHeaderTokens;;) {
    const std::optional<Instruction> inst = ParseInstruction(tokens.subspan(position));
    if (!inst) return text + "malformed instruction at token " + std::to_string(position) + "\n";
    // The guard keeps a closer without an opener from wrapping the unsigned depth.
    if (ClosesScope(inst->Op()) && depth > 0) --depth;
    // Indentation stops at 64 spaces, which limits the size of deeply nested dumps, while `depth`
    // itself counts on so that closers still match.
    text += std::string(2 * std::min(depth, kDeepestIndent), ' ') + PrintInstruction(*inst) + "\n";
    if (inst->Op() == Opcode::End) return text;
    if (OpensScope(inst->Op())) ++depth;
    position += inst->length;
  }
}

}  // namespace qor::il
