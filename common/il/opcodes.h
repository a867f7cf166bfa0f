// The opcodes of QORIL, the language between the driver's translators and the compiler, and what is known of each.
#pragma once

#include <string_view>

#include "common/types.h"

namespace qor::il {

enum class Opcode : u16 {
#define QOR_IL_OP(name, number, ...) name = number,
#include "common/il/opcodes.def"
#undef QOR_IL_OP
};

inline constexpr u32 kOpcodeCount = 801;

// Opcode::Escape stands for this opcode plus its control value.
inline constexpr Opcode kFirstEscapedOpcode = Opcode::Op794;

// How the compiler turns an instruction into middle IR.
enum class Category : u8 {
  Declaration,
  Compound,    // has a handler of its own
  Ignored,     // produces nothing
  Stream,      // steers the reader, which never hands it on
  Alu,         // one middle-IR instruction
  Expansion,   // a short fixed sequence
  Escape,      // carries the real opcode in its control value
  ChannelAlu,  // one middle-IR instruction for each written channel
  Resource,    // an access to an unordered-access view
};

// Which words lie between the instruction token and the operands, and which control bits add sources.
enum class ControlForm : u8 {
  Plain,  // one word for each of the two top bits of the token
  None,
  OneWord,
  TwoWords,
  Sizes,    // none; the control value counts trailing words
  Payload,  // with the top bit, a count and that many words take the place of the operands
  Uav,
  Buffer,
  ResInfo,
  SampleQuery,
  Texture,
};

struct OpcodeInfo {
  std::string_view name;
  Category category;
  ControlForm form;
  u8 destinations;
  u8 sources;
  u8 trailingWords;
};

constexpr bool IsKnown(Opcode opcode) { return ToUnderlying(opcode) < kOpcodeCount; }

// The opcode must be a known one.
const OpcodeInfo& GetInfo(Opcode opcode);

}  // namespace qor::il
