// The opcode numbers of the middle IR.
#pragma once

#include "common/types.h"

namespace qor::sc {

enum class IrOp : u16 {
  None = 0,  // No instruction has it.
#define QOR_IR_OP(name, number, ...) name = number,
#include "compiler/ir/opcodes.def"
#undef QOR_IR_OP
};

// Includes the few numbers that no opcode has.
inline constexpr u32 kNumIrOps = 904;

}  // namespace qor::sc
