// The middle IR as text.
#pragma once

#include <string>

namespace qor::sc {

class SCShaderUnit;

std::string PrintUnit(const SCShaderUnit& unit);

}  // namespace qor::sc
