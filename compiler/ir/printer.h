// The middle IR as text.
#pragma once

#include <string>

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// "%12 R3.xy__ = FMad_sat %4.xxxx, -|%7.zw__|, {0.5f} keeps %9". An operand in symbol form is its register.
std::string PrintInst(const SCInst* inst);

std::string PrintUnit(const SCShaderUnit& unit);

}  // namespace qor::sc
