// Checks the form of a QORIL program.
#include "tests/support/il_check.h"

#include <algorithm>

#include "common/il/instruction.h"
#include "common/il/printer.h"

namespace qor::test {
namespace {

bool HasPlainIndex(const il::OperandDimension& dimension) {
  if (dimension.token.Mode() != il::IndexMode::Relative) return true;
  const il::OperandToken index = il::ParseRelativeIndex(dimension).first.token;
  return index.HasModifier() && index.Mode() == il::IndexMode::Direct && !index.HasOffset() &&
         !index.HasSecondDimension();
}

}  // namespace

std::string FindIlFault(std::span<const u32> tokens) {
  if (tokens.size() < il::kHeaderTokens) return "no header";
  u32 literals = 0;
  const auto isSound = [&](const il::Operand& operand) {
    return (operand.Type() != il::RegType::Literal || operand.first.number < literals) &&
           HasPlainIndex(operand.first) && HasPlainIndex(operand.second);
  };
  for (tokens = tokens.subspan(il::kHeaderTokens);;) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(tokens);
    if (!inst) return "malformed instruction " + std::to_string(tokens.size()) + " tokens before the end";
    tokens = tokens.subspan(inst->length);
    if (inst->Op() == il::Opcode::End) return tokens.empty() ? "" : "tokens after the end";
    if (inst->Op() == il::Opcode::DclLiteral) ++literals;
    if (!std::ranges::all_of(inst->Sources(), isSound) || (inst->destination && !isSound(*inst->destination))) {
      return "bad operand in " + il::PrintInstruction(*inst);
    }
  }
}

}  // namespace qor::test
