// QORIL as text, for dumps and tests.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/il/tokens.h"

namespace qor::il {

struct Instruction;

// "pixel", "compute" and so on; "unknown" for any type past the last.
std::string_view ShaderTypeName(ShaderType type);

// Name, control bits in parentheses, control words in braces, operands, trailing words:
//   UavRawLoad(0x1003){0x0} r4096, r0.xxxx, l2
std::string PrintInstruction(const Instruction& inst);

// A line for the header and one for each instruction up to Opcode::End, indented by nesting. A malformed instruction
// ends the listing with a line that says so.
std::string PrintProgram(std::span<const u32> tokens);

}  // namespace qor::il
