// The opcodes of DXBC, the bytecode of shader models 4 and 5.
#pragma once

#include <string_view>

#include "common/types.h"

namespace qor::dxbc {

enum class Opcode : u16 {
#define QOR_DXBC_OP(name, number, ...) name = number,
#include "common/dxbc/opcodes.def"
#undef QOR_DXBC_OP
};

inline constexpr u32 kOpcodeCount = 236;

// Families of opcodes that are decoded and translated alike.
enum class Kind : u8 {
  Unsupported,
  Alu,  // also the flow markers without operands
  Conditional,
  Special,  // needs several instructions, or a number outside its operands
  Texture,
  Query,
  Memory,
  Atomic,
  Double,
  Sync,
  Declaration,
  CustomData,
  Interface,  // calls through interfaces, and the declarations of their tables
};

struct OpcodeInfo {
  std::string_view name;
  Kind kind = Kind::Unsupported;
  u8 operands = 0;
  bool admitsSaturate = false;
  std::string_view mnemonic;  // of the assembly text
};

// Takes any number; one that names no instruction is of Kind::Unsupported.
const OpcodeInfo& GetInfo(Opcode opcode);

}  // namespace qor::dxbc
