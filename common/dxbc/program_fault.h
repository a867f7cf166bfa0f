// What makes a DXBC program unreadable before its meaning is looked at.
#pragma once

#include <span>
#include <string>

#include "common/types.h"

namespace qor::dxbc {

// The first instruction that no reader can take, said with its place: one of no length, one that runs past the
// program's end, or one of an opcode that DXBC does not have. Empty when there is none.
std::string FindProgramFault(std::span<const u32> program);

}  // namespace qor::dxbc
