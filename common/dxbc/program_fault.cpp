/*
 * Steps through a program by the lengths its instructions state and describes the first one that
 * stops the walk; operands are not examined.
 */
#include "common/dxbc/program_fault.h"

#include <algorithm>

#include "common/dxbc/tokens.h"

namespace qor::dxbc {
namespace {

constexpr u32 kCustomDataLengthToken = 1;

std::string Place(size_t instruction, size_t token) {
  return "instruction " + std::to_string(instruction) + " (at token " + std::to_string(token) + ")";
}

}  // namespace

std::string FindProgramFault(std::span<const u32> program) {
  if (program.size() < kHeaderTokens) return "the program has no version and length";
  // The declared length counts the header too and is cut to the tokens given: with 10 declared and
  // 8 given, the walk ends at token 8.
  const std::span<const u32> body = program.first(std::min<size_t>(program[1], program.size()));
  size_t instruction = 0;
  for (size_t token = kHeaderTokens; token < body.size(); ++instruction) {
    const u32 number = opcode_token::kOpcode.Get(body[token]);
    const OpcodeInfo& info = GetInfo(Opcode(number));
    if (info.kind == Kind::Unsupported) {
      return Place(instruction, token) + " has the unknown opcode " + std::to_string(number);
    }
    const bool isData = info.kind == Kind::CustomData;
    if (isData && token + kCustomDataLengthToken >= body.size()) {
      return Place(instruction, token) + " is a block of data without its length";
    }
    // The opcode token's 7 bits reach only 127, so a block of data keeps its length in a whole
    // token, the one just checked to exist.
    const size_t length = isData ? body[token + kCustomDataLengthToken] : opcode_token::kLength.Get(body[token]);
    if (length == 0) return Place(instruction, token) + ", " + std::string(info.name) + ", has a length of 0";
    // Since token is below body.size(), this subtraction cannot wrap, however large a block's
    // length is.
    if (length > body.size() - token) {
      return Place(instruction, token) + ", " + std::string(info.name) + " of " + std::to_string(length) +
             " tokens, runs past the end of the program at token " + std::to_string(body.size());
    }
    token += length;
  }
  return {};
}

}  // namespace qor::dxbc
