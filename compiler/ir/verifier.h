// Checks the invariants of the middle IR.
#pragma once

#include <string>

namespace qor::sc {

class SCShaderUnit;

// A description of the first fault; empty if there is none. Trusts none of the unit's cached analyses.
std::string VerifyUnit(const SCShaderUnit& unit);

}  // namespace qor::sc
