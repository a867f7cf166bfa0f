// Vector code that uses parts of registers, late before register allocation: results that are read only in their low
// byte or half go into the free bytes of a register that holds another value, pairs of 16-bit operations become
// packed ones, repeated constants are shared, and a cross-lane read joins its one reader.
#pragma once

namespace qor::sc {

class SCCfg;

// For generations whose sub-dword forms take VGPRs. Runs on virtual registers after exec-mask lowering. True if
// anything changed.
bool PackSubDwords(SCCfg& cfg);

}  // namespace qor::sc
