// Checks the form of a QORIL program.
#pragma once

#include <span>
#include <string>

#include "common/types.h"

namespace qor::test {

// Empty if the program parses exactly up to its end instruction, every literal is defined before it is read, and every
// relative index is one plain register; else the first fault.
std::string FindIlFault(std::span<const u32> tokens);

}  // namespace qor::test
