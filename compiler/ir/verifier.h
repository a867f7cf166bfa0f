// Checks the invariants that middle-end passes rely on.
#pragma once

#include <string>

namespace qor::sc {

class SCShaderUnit;

// The first fault found, with the instruction or block that has it; empty when there is none. Changes nothing.
std::string VerifyUnit(const SCShaderUnit& unit);

}  // namespace qor::sc
