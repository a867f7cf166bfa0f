// Writes DXBC by hand, for forms that the HLSL compiler seldom or never emits.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "common/dxbc/tokens.h"

namespace qor::test {

struct DxbcArg;

// An immediate, a register, or their sum.
struct DxbcArgIndex {
  DxbcArgIndex(u32 immediate) : words{immediate} {}
  DxbcArgIndex(const DxbcArg& relative, u32 immediate = 0);

  dxbc::IndexForm form = dxbc::IndexForm::Immediate32;
  std::vector<u32> words;
};

// An operand. It starts without components.
struct DxbcArg {
  explicit DxbcArg(dxbc::OperandType type, std::initializer_list<DxbcArgIndex> indices = {});

  DxbcArg Mask(std::string_view channels) const;     // "xz"
  DxbcArg Swizzle(std::string_view channels) const;  // "zyxw", or "y" to select one
  DxbcArg Modified(u32 extendedOperandFields) const;
  DxbcArg Half() const { return Modified(dxbc::extended_operand::kMinPrecision(dxbc::MinPrecision::Float16)); }

  std::vector<u32> words;
};

inline DxbcArg TempArg(u32 number) { return DxbcArg(dxbc::OperandType::Temp, {number}); }
DxbcArg ImmediateArg(std::initializer_list<u32> values, dxbc::OperandType type = dxbc::OperandType::Immediate32);

class DxbcBuilder {
 public:
  explicit DxbcBuilder(dxbc::ProgramType type, u32 minor = 0) : words_{dxbc::VersionToken(type, 5, minor).Word(), 2} {}

  struct Extras {
    u32 controls = 0;  // of the opcode token
    std::vector<u32> trailing;
    u32 extended = 0;  // an extended opcode token
  };
  DxbcBuilder& Add(dxbc::Opcode opcode, const std::vector<DxbcArg>& operands = {}) { return Add(opcode, operands, {}); }
  DxbcBuilder& Add(dxbc::Opcode opcode, const std::vector<DxbcArg>& operands, const Extras& extras);

  // Declares a binding whose range is the one register, and gives the operand that names it.
  DxbcArg Bind(dxbc::Opcode opcode, dxbc::OperandType type, u32 number, Extras extras);

  const std::vector<u32>& Words() const { return words_; }

 private:
  std::vector<u32> words_;
};

// A program that declares what instructions need before them: `temps` temporaries and, for a compute shader, a
// group of one thread.
DxbcBuilder DeclaredProgram(dxbc::ProgramType type, u32 minor = 0, u32 temps = 16);

// A container that holds the program alone, in a SHEX chunk.
std::vector<u8> ContainerOf(std::span<const u32> program);

}  // namespace qor::test
