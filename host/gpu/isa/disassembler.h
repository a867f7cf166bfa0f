// Machine code as text.
#pragma once

#include <span>
#include <string>

#include "host/gpu/generation.h"

namespace qor::gpu {

struct Instruction;

// Such as "v_add_f32 v1, -|v2|, 1.0 clamp".
std::string ToText(const Instruction& inst);

// One line for each instruction: its byte offset, its words and its text. A word that is no instruction gets a line
// that says why.
std::string Disassemble(Generation generation, std::span<const u32> code);

}  // namespace qor::gpu
