// Takes one QORIL instruction apart, without ever reading past the tokens that it is given.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "common/il/tokens.h"

namespace qor::il {

struct OperandDimension {
  OperandToken token;
  u32 number = 0;
  std::span<const u32> relative;  // a whole source operand in IndexMode::Relative, one word in AddressRelative
  u32 offset = 0;

  // The index of a dimension that names it directly: its offset word where it has one, else its number.
  constexpr u32 DirectIndex() const { return token.HasOffset() ? offset : number; }
};

struct Operand {
  OperandDimension first;
  OperandDimension second;  // if the first token announces it
  u32 modifier = 0;         // if the first token announces it

  RegType Type() const { return first.token.Type(); }
  DstModifier AsDestination() const { return first.token.HasModifier() ? DstModifier(modifier) : DstModifier(); }
  SrcModifier AsSource() const { return first.token.HasModifier() ? SrcModifier(modifier) : SrcModifier(); }
};

struct Instruction {
  static constexpr u32 kMaxSources = 7;

  InstToken token;  // with the real opcode in place of Opcode::Escape
  std::span<const u32> controls;
  std::optional<Operand> destination;
  std::array<Operand, kMaxSources> sources;
  u32 sourceCount = 0;
  std::span<const u32> trailing;  // also the data of an immediate constant buffer and the text of a comment
  u32 length = 0;                 // in tokens

  Opcode Op() const { return token.Op(); }
  std::span<const Operand> Sources() const { return {sources.data(), sourceCount}; }
};

// The instruction at the start of `tokens`; none if it is cut short or malformed. Opcode::Precise is an instruction.
std::optional<Instruction> ParseInstruction(std::span<const u32> tokens);

// The source operand that OperandDimension::relative holds in IndexMode::Relative.
Operand ParseRelativeIndex(const OperandDimension& dimension);

}  // namespace qor::il
