// The machine IR as text.
#pragma once

#include <string>

namespace qor::sc {

class SCCfg;
class SCMachineInst;

// One line, without its end: "%v3 = v_add_f32 -%v1, |s[4:5]<4,4>| clamp". Virtual registers carry a percent sign;
// <offset,size> marks a part of an operand.
std::string PrintMachineInst(const SCMachineInst* inst);

std::string PrintMachineIr(const SCCfg& cfg);

}  // namespace qor::sc
